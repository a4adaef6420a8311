#pragma once
// Marking contours for the next run: all, none, the canvas selection, removing the
// selection; the collector of a layer's contours for fly scanning, and small queries
// over the document's blocks.

#include <cstdint>
#include <vector>

#include "app/cam/drill.h"
#include "app/shell/job_context.h"

/// "Select all" of the panel (1046): marks every usable contour of the shown block but
/// Mark and border contours; then unselects and regenerates (with the low-memory
/// flag). The number marked.
int MarkAllForCut(TJobContext& context);
/// "Select none" (1054): unmarks every usable contour but Mark and border contours.
int MarkNoneForCut(TJobContext& context);
/// "Add" (1048): marks the selected contours, then unselects and redraws.
int MarkSelectionForCut(TJobContext& context);
/// Marks the selected usable contours that are not Mark or border contours; the
/// number marked (the panel's selected count). Takes the lock.
int SelectCutFromSelection(TJobContext& context);
/// "Remove" (1052): unmarks the selected usable contours but Mark contours.
int UnmarkSelection(TJobContext& context);

/// Fills the fly-scan list with the contours of a layer that the next run cuts.
/// count: contours taken; flag: set to 0 (not written in the mixed mode). True when
/// any was taken. Takes the lock.
bool CollectLayerDrills(TJobContext& context, int layerId, std::vector<Handle(DVDrill)>& list, int& count,
                        int& flag);
/// Any contour of any block has a section number above 1.
bool HasSectionedDrills(const TJobContext& context);
/// Any contour of any block is marked to be cut.
bool AnyDrillMarked(const TJobContext& context);

/// The free-memory threshold below which the engine regenerates sparingly: a third of
/// the physical memory, at least 200 MiB and at most 500 MiB.
std::uint64_t LowMemoryThreshold(std::uint64_t totalPhysical);
/// Available physical memory is below the threshold of the total.
bool IsMemoryLow(std::uint64_t totalPhysical, std::uint64_t availablePhysical);
/// The machine's own figures (/proc/meminfo); false when they cannot be read.
bool ReadPhysicalMemory(std::uint64_t& total, std::uint64_t& available);
