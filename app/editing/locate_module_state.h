#pragma once
// The locate modules of a job as a module command finds and leaves them: the job's
// module list in order and each contour's module and colour.
// Kept before and after each module command, so that its undo and redo give the
// modules back exactly, one command a step.

#include <functional>
#include <vector>

#include "app/cam/block_data.h"
#include "app/cam/drill.h"
#include "app/cam/shared_ptr_s.h"

class DVJobData;

class TLocateModuleState {
 public:
  static TLocateModuleState Of(DVJobData& job);
  /// Puts the module list back as this state holds it and gives each contour it holds
  /// its module and colour again, restyling its entity.
  void ApplyTo(DVJobData& job) const;
  /// Forgets, in both states, the contours the command left as they were; false when
  /// the command changed nothing at all.
  static bool KeepWhatChanged(TLocateModuleState& before, TLocateModuleState& after);

  /// What the command's caller keeps beside the job (the locator's mark lists): given
  /// back with the state (null: nothing).
  std::function<void()> giveBackBeside;

 private:
  struct TModule {
    shared_ptr_s<DVLocateModule> module;
    DVLocateModule held;
  };
  struct TContour {
    Handle(DVDrill) drill;
    int nModule = 0;
    int nColor = 0;
  };
  std::vector<TModule> m_modules;
  std::vector<TContour> m_contours;
};
