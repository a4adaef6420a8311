// The pattern of a hatch: solid, named (read from a pattern file), custom (built
// from pattern-line text or family by family) or empty.
#include <algorithm>
#include <cmath>

#include "engine/entities/hatch.h"
#include "platform/core/text.h"
#include "shared/geometry/ge_point.h"

namespace {
// Decides what fills a hatch: solid colour, families parsed from text or from a pattern file, or
// families added one by one between BeginPatternLines and EndPatternLines. SetSolid resets the
// name and the families together, while parsed text or a finished build turns the solid flag off
// and recomputes largestDim_. The selected line lives in one static shared by all hatches, so a
// selection in one hatch replaces that of another.
GxHatchPatLine& PatternLineRegister() {
  static GxHatchPatLine line;
  return line;
}
}  // namespace

const GxHatchPatLine& SelectedPatternLine() { return PatternLineRegister(); }

bool GxDbHatch::SetPatternDef(const char16_t* text) {
  patLines_.clear();
  buildingPattern_ = false;
  const std::u16string_view t = text ? std::u16string_view(text) : std::u16string_view();
  // Two characters or fewer count as no pattern: "45" makes the hatch solid and returns false,
  // while "00," reaches the parser and gives a hatch that is neither solid nor has families.
  if (!text || t.size() <= 2) {
    SetSolid();
    return false;
  }
  solid_ = false;
  patLines_ = ParsePatternLines(t);
  largestDim_ = ::LargestPatternDimension(patLines_);
  return true;
}

void GxDbHatch::SetPatternName(std::u16string_view name) {
  name_.clear();
  if (name.empty() || platform::EqualsNoCase(name, u"SOLID")) {
    SetSolid();
    return;
  }
  name_ = name.substr(0, kMaxNameLength);
}

std::u16string GxDbHatch::GetPatternName() const { return IsCustomPattern() ? u"CUSTOM" : name_; }

bool GxDbHatch::IsCustomPattern() const { return !solid_ && name_.empty() && !patLines_.empty(); }

void GxDbHatch::SetSolid() {
  solid_ = true;
  name_.clear();
  patLines_.clear();
  buildingPattern_ = false;
}

bool GxDbHatch::LoadPattern(std::u16string_view file, std::u16string_view name, bool makeSolidOnFailure) {
  if (name.empty()) {
    SetSolid();
    return true;
  }
  std::u16string text;
  if (file.empty() || !ReadHatchPatternFile(file, name, text)) {
    if (makeSolidOnFailure) SetSolid();
    return false;
  }
  SetPatternDef(text.c_str());
  // The name goes last because SetPatternDef can end in SetSolid, which would clear it.
  SetPatternName(name);
  return true;
}

bool GxDbHatch::PatternToText(std::u16string& out) const { return PatternLinesToText(patLines_, out); }

bool GxDbHatch::SelectPatternLine(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= patLines_.size()) return false;
  PatternLineRegister() = patLines_[static_cast<std::size_t>(index)];
  return true;
}

void GxDbHatch::BeginPatternLines() {
  patLines_.clear();
  patLines_.reserve(kMaxBuiltPatternLines);
  buildingPattern_ = true;
}

bool GxDbHatch::AddPatternLine(double angle, double originX, double originY, double shift, double spacing,
                               int dashCount, const double* dashes) {
  // Only the room that BeginPatternLines made: 100 families of at most 8 dashes.
  if (!buildingPattern_ || patLines_.size() >= kMaxBuiltPatternLines) return false;
  if (dashCount < 0 || dashCount > GxHatchPatLine::kMaxDashes || (dashCount > 0 && !dashes)) return false;
  GxHatchPatLine l;
  l.angle = angle;
  l.originX = originX;
  l.originY = originY;
  l.shift = shift;
  l.spacing = spacing;
  l.dashCount = static_cast<std::uint16_t>(dashCount);
  for (int i = 0; i < dashCount; ++i) {
    l.dashes[i] = dashes[i];
    // Gaps are negative, so the period sums absolute values: 1,-1 repeated four times gives 8.
    l.patternLength += std::fabs(dashes[i]);
  }
  patLines_.push_back(l);
  return true;
}

void GxDbHatch::EndPatternLines() {
  buildingPattern_ = false;
  // A build without families leaves the solid flag as it was, so a solid hatch stays solid.
  if (patLines_.empty()) return;
  solid_ = false;
  patLines_.shrink_to_fit();
  largestDim_ = ::LargestPatternDimension(patLines_);
}

// With both strings empty the pattern stays and only scale and angle change; a scale of 0 or less
// keeps the old one.
bool GxDbHatch::SetPattern(std::u16string_view file, std::u16string_view nameOrText, double scale, double angle) {
  if (!file.empty()) {
    if (!LoadPattern(file, nameOrText, false)) return false;
  } else if (!nameOrText.empty()) {
    if (platform::EqualsNoCase(nameOrText, u"SOLID")) {
      SetSolid();
      return true;
    }
    if (!SetPatternDef(nameOrText)) return false;
  }
  if (scale > 0.0) SetScale(scale);
  angle_ = NormalizeAngle(angle);
  UpdateExtents();
  return true;
}
