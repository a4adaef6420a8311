/*
 * Maps module numbers to engine colours, decides how a number and colour may enter a module list,
 * and adds or removes mark points by position. RegisterModule acts on the verdict of
 * ClassifyModule, so the two cannot disagree on what is refused. Both mark functions share
 * SameMarkCentre as their test of identity.
 */
#include "app/vision/module_colours.h"

#include <algorithm>
#include <cmath>

// Each later run of numbers restarts at position 2, so the added constant grows by one per branch:
// 40 gives 40 - 40 + 2 = 2, while 78 gives 78 - 60 + 3 = 21 and falls outside.
int ModuleColourPosition(int number) {
  int k = 0;
  if (number >= 1 && number <= 20) k = number;
  else if (number < 40) k = number - 20 * (number / 20) + 1;
  else if (number < 59) k = number - 20 * (number / 20) + 2;
  else k = number - 20 * ((number + 1) / 20) + 3;
  return k >= 0 && k <= 20 ? k : -1;
}

int ModuleColourOf(int number) {
  const int k = ModuleColourPosition(number);
  return k >= 0 ? ModuleColorTable[k] : ModuleColorTable[20];
}

TModuleProposal ProposeModule(const std::vector<DVLocateModule>& modules) {
  TModuleProposal p;
  if (!modules.empty()) {
    p.number = 1 + std::max_element(modules.begin(), modules.end(), [](const DVLocateModule& a, const DVLocateModule& b) {
                     return a.nNumber < b.nNumber;
                   })->nNumber;
  }
  // Past 20 the proposal is a fixed colour, not the one ModuleColourOf gives.
  p.colour = p.number >= 0 && p.number <= 20 ? ModuleColorTable[p.number] : 225;
  return p;
}

EModuleRegistration ClassifyModule(const std::vector<DVLocateModule>& modules, int number, int colour) {
  if (number < 2) return EModuleRegistration::kRefusedNumber;
  // The list is searched before the colour is judged, so a listed module is accepted even in a
  // colour refused to new ones.
  for (const DVLocateModule& m : modules)
    if (m.nNumber == number) return m.nColor == colour ? EModuleRegistration::kExisting : EModuleRegistration::kAskJoinExisting;
  if (colour == 0 || colour == 7 || colour == 256) return EModuleRegistration::kRefusedColour;
  return EModuleRegistration::kNew;
}

bool RegisterModule(std::vector<DVLocateModule>& modules, int number, int& colour, bool joinExisting) {
  switch (ClassifyModule(modules, number, colour)) {
    case EModuleRegistration::kRefusedNumber:
    case EModuleRegistration::kRefusedColour:
      return false;
    case EModuleRegistration::kExisting:
      return true;
    case EModuleRegistration::kAskJoinExisting:
      if (!joinExisting) return false;
      for (const DVLocateModule& m : modules)
        if (m.nNumber == number) colour = m.nColor;
      return true;
    case EModuleRegistration::kNew:
      modules.push_back({number, colour});
      return true;
  }
  return false;
}

bool SameMarkCentre(double x1, double y1, double x2, double y2) {
  return std::fabs(x1 - x2) < 0.001 && std::fabs(y1 - y2) < 0.001;
}

int AddModuleMarkPoints(std::vector<TMark>& marks, const std::vector<TPoint2d>& centres, int module) {
  int added = 0;
  for (const TPoint2d& c : centres) {
    // Marks appended earlier in this loop count too, so a centre repeated in the input is added
    // once.
    if (std::any_of(marks.begin(), marks.end(), [&c](const TMark& m) { return SameMarkCentre(m.x, m.y, c.x, c.y); }))
      continue;
    marks.push_back({c.x, c.y, "默认", module});
    ++added;
  }
  return added;
}

int DeleteModuleMarkPoints(std::vector<TMark>& marks, const std::vector<TPoint2d>& centres) {
  int removed = 0;
  for (const TPoint2d& c : centres) {
    auto it = std::find_if(marks.begin(), marks.end(), [&c](const TMark& m) { return SameMarkCentre(m.x, m.y, c.x, c.y); });
    // A centre that matches nothing is skipped and not counted.
    if (it == marks.end()) continue;
    marks.erase(it);
    ++removed;
  }
  return removed;
}
