#pragma once
// The locate modules of a job as a module command finds and leaves them: the job's
// module list in order and each contour's module and colour.
// Kept before and after each module command, so that its undo and redo give the
// modules back exactly, one command a step.
// A contour's colour is shared with the cut marks and the runs (to cut, cut), which
// are no steps: undo and redo give a colour back only while the contour still shows
// the colour the step left, so a contour marked after the step stays drawn as marked.

#include <vector>

#include "app/cam/block_data.h"
#include "app/cam/drill.h"
#include "app/cam/shared_ptr_s.h"
#include "app/params/job_companion_data.h"

class DVJobData;

class TLocateModuleState {
 public:
  static TLocateModuleState Of(DVJobData& job);
  /// Puts the module list back as this state holds it and gives each contour it holds
  /// its module again, and its colour where the contour still shows its colour and
  /// cut mark as `left` (the state the step being undone or redone left) holds them;
  /// restyles each.
  void ApplyTo(DVJobData& job, const TLocateModuleState& left) const;
  /// Forgets, in both states, the contours the command left as they were; false when
  /// the command changed nothing at all.
  static bool KeepWhatChanged(TLocateModuleState& before, TLocateModuleState& after);

  /// The locator's module table beside the job (null: none) and its entries as this
  /// state holds them: given back with the state, and a change of it alone (a mark
  /// point added) is a step too.
  std::vector<TLocateModuleMarks>* pTable = nullptr;
  std::vector<TLocateModuleMarks> heldTable;

 private:
  struct TModule {
    shared_ptr_s<DVLocateModule> module;
    DVLocateModule held;
  };
  struct TContour {
    Handle(DVDrill) drill;
    int nModule = 0;
    int nColor = 0;
    int bMarked = 0;
  };
  std::vector<TModule> m_modules;
  std::vector<TContour> m_contours;
};
