#pragma once
// The document and view half of the process controller's host: what the cycle asks of
// the job data and the canvas. Queries read the document where they are called; the
// calls that change the canvas run on the user-interface thread, and a worker that
// makes one waits for it (it must not hold the drawing lock then, which the canvas
// commands take themselves).

#include <functional>
#include <string>
#include <vector>

#include "app/process/process_host.h"

class CCorvaneView;
class TJobContext;

class CViewProcessHost : public IProcessHost {
 public:
  explicit CViewProcessHost(CCorvaneView& view);

  /// How a job file is opened through the application (null: not opened).
  void SetOpenJob(std::function<void(const std::string& path)> open) { m_openJob = std::move(open); }
  /// Where a job's production record begins (the production log; null: nowhere).
  using TProductionRecordStart = std::function<void(const std::string& name, const std::string& count,
                                                    const std::string& size, const std::string& area)>;
  void SetProductionRecordStart(TProductionRecordStart start) { m_startProductionRecord = std::move(start); }
  /// How the cutting-done notice is shown (null: not shown).
  using TFinishTip = std::function<void(const std::string& name, const std::string& elapsed)>;
  void SetFinishTip(TFinishTip show) { m_showFinishTip = std::move(show); }

  bool HasJobData() override;
  bool IsBlockMode() override;
  bool IsScanProgram() override;
  std::vector<TScanProgBlock> ScanProgramBlocks() override;
  std::vector<shared_ptr_s<DVBlock>> JobBlocks() override;
  std::vector<int> JobLocateModules() override;
  bool IsEntityErased(const DVDrill& drill) override;
  bool IsEntityHidden(const DVDrill& drill) override;
  bool HasDrawing() override;
  std::string DocumentName() override;
  double TotalCutLength() override;
  bool JobBounds(TBoundRect& box) override;
  /// The view's work range of the platform; false while no job is shown.
  bool WorkRange(int platform, TBoundRect& box) override;
  int SelectAllForCut() override;
  int SelectCutFromSelection() override;
  int MarkNoneForCut() override;
  int MarkSelectionForCut() override;
  int UnmarkSelectionForCut() override;
  void SelectCutDrills() override;
  void RedrawAfterZero() override;
  void RedrawAfterMarkReset() override;
  void OpenJobFile(const std::string& path) override;
  void SetReelAutoSplit(int value) override;
  /// The outside vision program is not part of this system: its stand-in is the mark
  /// locator (CCorvaneView::PostVisionCommand), there whenever the view has one, with
  /// no window of its own to show.
  bool VisionWindowExists() override;
  bool VisionWindowVisible() override { return VisionWindowExists(); }
  void SendVisionCommand(int code) override;
  void StartProductionRecord(const std::string& name, const std::string& count, const std::string& size,
                             const std::string& area) override {
    if (m_startProductionRecord) m_startProductionRecord(name, count, size, area);
  }
  void ShowFinishTip(const std::string& name, const std::string& elapsed) override {
    if (m_showFinishTip) m_showFinishTip(name, elapsed);
  }

 private:
  /// Runs the call on the view's thread and answers its result.
  int OnViewThread(const std::function<int()>& call);
  TJobContext& Job();

  CCorvaneView& m_view;
  std::function<void(const std::string& path)> m_openJob;
  TProductionRecordStart m_startProductionRecord;
  TFinishTip m_showFinishTip;
};
