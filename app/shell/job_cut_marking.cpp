#include "app/shell/job_cut_marking.h"

int MarkAllForCut(TJobContext&) { return 0; }
int MarkNoneForCut(TJobContext&) { return 0; }
int MarkSelectionForCut(TJobContext&) { return 0; }
int SelectCutFromSelection(TJobContext&) { return 0; }
int UnmarkSelection(TJobContext&) { return 0; }
bool CollectLayerDrills(TJobContext&, int, std::vector<Handle(DVDrill)>&, int& count, int& flag) {
  count = 0;
  flag = 0;
  return false;
}
bool HasSectionedDrills(const TJobContext&) { return false; }
bool AnyDrillMarked(const TJobContext&) { return false; }
std::uint64_t LowMemoryThreshold(std::uint64_t) { return 0; }
bool IsMemoryLow(std::uint64_t, std::uint64_t) { return false; }
bool ReadPhysicalMemory(std::uint64_t&, std::uint64_t&) { return false; }
