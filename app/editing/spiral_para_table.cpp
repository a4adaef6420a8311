/*
 * Loads and saves a fixed set of spiral records in SpiralPara.ini, one numbered section per
 * record. Loading reads the keys of each section in turn and stores each value straight into the
 * table, cutting circle counts that are too large. Saving builds the text of all sections first
 * and then replaces the file in one step. Both directions must use the same section and key names.
 */
#include "app/editing/spiral_para_table.h"

#include <cstdlib>
#include <string>

#include "app/params/para_file.h"
#include "app/shell/core/logger.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "app/res/string_table.h"

namespace {

// The reading buffer of one value.
constexpr size_t kValueBuffer = 50;
// A circle count beyond the bound is cut to it, and the log says which.
int BoundCircles(int n, const std::string& section, const char* key) {
  // Only the upper bound is applied; zero and negative counts pass unchanged.
  if (n <= kMaxSpiralCircles) return n;
  const std::string text = platform::FormatC(
      res::SelectLangText(res::InterfaceLanguage(), "SpiralPara.ini [%s] %s=%d 超过%d圈，只取%d圈。",
                          "SpiralPara.ini [%s] %s=%d is more than %d circles; %d are cut.",
                          "SpiralPara.ini [%s] %s=%d 超過%d圈，只取%d圈。"),
      section.c_str(), key, n, kMaxSpiralCircles, kMaxSpiralCircles);
  CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", text.c_str());
  return kMaxSpiralCircles;
}

// Records count from 0 but sections from 1, so record 0 is "SpiralPara1".
std::string Section(size_t index) { return "SpiralPara" + std::to_string(index + 1); }

}  // namespace

CSpiralParaTable::CSpiralParaTable(const std::filesystem::path& programDir)
    : m_path(programDir / "SpiralPara.ini") {}

bool CSpiralParaTable::Load() {
  platform::profile::IniDocument doc;
  doc.LoadFile(m_path);
  for (size_t i = 0; i < m_records.size(); ++i) {
    TSpiralPara& r = m_records[i];
    const std::string section = Section(i);
    const auto read = [&](const char* key, auto store) {
      const std::string text = doc.GetString(section, key, "0", kValueBuffer);
      // An empty value ends the chain of reads below, so the keys after it are not read.
      if (text.empty()) return false;
      store(text);
      return true;
    };
    const bool whole =
        read("UseSpiralCut", [&r](const std::string& t) { r.UseSpiralCut = static_cast<int>(std::atol(t.c_str())); }) &&
        read("TargetRadius", [&r](const std::string& t) { r.TargetRadius = std::atof(t.c_str()); }) &&
        read("SpiralDistance", [&r](const std::string& t) { r.SpiralDistance = std::atof(t.c_str()); }) &&
        read("InitRadius", [&r](const std::string& t) { r.InitRadius = std::atof(t.c_str()); }) &&
        read("SpiralOutCircle",
             [&](const std::string& t) {
               r.SpiralOutCircle = BoundCircles(std::atoi(t.c_str()), section, "SpiralOutCircle");
             }) &&
        read("SpiralInCircle", [&](const std::string& t) {
          r.SpiralInCircle = BoundCircles(std::atoi(t.c_str()), section, "SpiralInCircle");
        });
    // The load stops at the first incomplete record. Values stored up to then stay in the table,
    // and later records keep what they held.
    if (!whole) return false;
  }
  return true;
}

bool CSpiralParaTable::Save() const {
  std::string text;
  for (size_t i = 0; i < m_records.size(); ++i) {
    const TSpiralPara& r = m_records[i];
    text += "[" + Section(i) + "]\n";
    text += platform::FormatC("UseSpiralCut=%d\n", r.UseSpiralCut);
    // Lengths are written with four decimals, so finer digits are lost on the next load.
    text += platform::FormatC("TargetRadius=%.4f\n", r.TargetRadius);
    text += platform::FormatC("SpiralDistance=%.4f\n", r.SpiralDistance);
    text += platform::FormatC("InitRadius=%.4f\n", r.InitRadius);
    text += platform::FormatC("SpiralOutCircle=%d\n", r.SpiralOutCircle);
    text += platform::FormatC("SpiralInCircle=%d\n", r.SpiralInCircle);
  }
  return params::WriteFileAtomically(m_path, params::ToFileText(text));
}
