#pragma once
// Locate-module numbers and colours: the colour a module number proposes, the module
// proposed when the add-to-module dialog opens, and whether a number and colour may be
// registered in the job's module list.

#include <vector>

#include "app/cam/block_data.h"
#include "app/cam/cam_types.h"
#include "app/params/job_companion_data.h"

/// The engine colours of locate modules, positions 0 to 20.
inline constexpr int ModuleColorTable[21] = {7, 1, 2, 3, 4, 8, 11, 33, 44, 55, 64, 70, 101, 136, 153, 183, 192, 203, 221, 225, 236};

/// The table position a module number takes; -1 for numbers the rule leaves outside
/// the table (below -1, and 78, 98, 118, ...).
int ModuleColourPosition(int number);
/// The colour of a module number; numbers outside the table take the last colour.
int ModuleColourOf(int number);

/// The module proposed when the dialog opens: one more than the largest listed
/// number (2 for an empty list), in its table colour up to 20, else 225.
struct TModuleProposal {
  int number = 2;
  int colour = 2;
};
TModuleProposal ProposeModule(const std::vector<DVLocateModule>& modules);

/// How a number and colour register in the job's module list.
enum class EModuleRegistration {
  kRefusedNumber,       ///< below 2 (message 33035)
  kRefusedColour,       ///< a new module in colour 0, 7 or 256 (message 33036)
  kExisting,            ///< listed with the same colour
  kAskJoinExisting,     ///< listed with another colour (question 33038)
  kNew,                 ///< appended
};
EModuleRegistration ClassifyModule(const std::vector<DVLocateModule>& modules, int number, int colour);
/// Registers after the answer to 33038 (yes joins and takes the listed colour); false
/// when nothing may change. colour is updated to the module's colour.
bool RegisterModule(std::vector<DVLocateModule>& modules, int number, int& colour, bool joinExisting);

/// Two mark centres within 0.001 in X and Y are one mark.
bool SameMarkCentre(double x1, double y1, double x2, double y2);

/// Appends a mark of the module at each centre the list does not hold yet (within
/// 0.001); the number of marks added.
int AddModuleMarkPoints(std::vector<TMark>& marks, const std::vector<TPoint2d>& centres, int module);
/// Removes, per centre, the first mark within 0.001 of it, keeping the order of the
/// rest; the number of marks removed.
int DeleteModuleMarkPoints(std::vector<TMark>& marks, const std::vector<TPoint2d>& centres);
