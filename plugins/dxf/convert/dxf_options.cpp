/*
 * Keeps the DXF options in step with a small text file. Loading remembers the path first and then
 * takes over just the values it accepts; setting an option changes the struct and writes the file
 * again through DxfSaveOptions. DxfPluginOptions holds the shared struct, while the other option
 * functions work on the one they are given. A load has to set the path before a save can write.
 */
#include "plugins/dxf/convert/dxf_options.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "shared/util/file_replacer.h"
#include "shared/util/qv_str.h"

namespace {

constexpr size_t kOptMaxPairs = 1000;
// Bytes past this length are dropped up to the next line feed, so a long line is cut and does not
// spill into a second pair.
constexpr size_t kOptMaxLine = 309;

struct OptPair {
  std::string key, value;
};

// Key-and-value lines; a line without a line feed (the last one) is not a pair.
bool ReadOptionPairs(const std::u16string& path, std::vector<OptPair>& out) {
  std::ifstream in(CQvStr::ToUtf8(path), std::ios::binary);
  if (!in) return false;
  std::string line;
  char c;
  bool lineFeed = false;
  auto finish = [&]() {
    if (lineFeed && out.size() < kOptMaxPairs) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t eq = line.find('=');
      if (eq != std::string::npos) out.push_back({line.substr(0, eq), line.substr(eq + 1)});
    }
    line.clear();
    lineFeed = false;
  };
  while (in.get(c)) {
    if (c == '\n') {
      lineFeed = true;
      finish();
      continue;
    }
    if (line.size() < kOptMaxLine) line.push_back(c);
  }
  return true;
}

int LeadingInt(const std::string& text) {
  return CQvStr::ToInt(CQvStr::FromUtf8(text.substr(0, 29)));
}

bool EqualsNoCaseAscii(const std::string& a, const char* b) {
  return CQvStr::EqualsNoCase(CQvStr::FromUtf8(a), CQvStr::FromAscii(b));
}

}  // namespace

DxfOptions& DxfPluginOptions() {
  static DxfOptions options;
  return options;
}

void DxfLoadOptions(DxfOptions& o, const std::u16string& folder) {
  // Set before the file is read, so that a missing file still leaves a path to save to.
  o.cfgPath = folder + u"/dxf.cfg";
  std::vector<OptPair> pairs;
  if (!ReadOptionPairs(o.cfgPath, pairs)) return;
  auto find = [&](const char* key, int& value) {
    // An empty value does not count as a match: "EXP_DXFPREC=" followed by "EXP_DXFPREC=5" gives
    // 5.
    for (const OptPair& p : pairs)
      if (EqualsNoCaseAscii(p.key, key) && !p.value.empty()) {
        value = LeadingInt(p.value);
        return true;
      }
    return false;
  };
  int v = 0;
  if (find("EXP_FILEVER", v) && v == 1) o.fileVersion = v;
  if (find("EXP_DXFPREC", v) && v >= 0 && v <= 16) o.precision = v;
  if (find("IMP_DIMBLOCK", v)) o.dimBlock = v != 0;
  if (find("IMP_HATCHBLOCK", v)) o.hatchBlock = v != 0;
  if (find("IMP_PLINECIRCLE", v)) o.plineCircle = v != 0;
}

bool DxfSaveOptions(const DxfOptions& o) {
  if (o.cfgPath.empty()) return false;
  char text[160];
  const int n = std::snprintf(text, sizeof text,
                              "EXP_FILEVER=%d\nEXP_DXFPREC=%d\nIMP_DIMBLOCK=%d\nIMP_HATCHBLOCK=%d\nIMP_PLINECIRCLE=%d\n",
                              o.fileVersion, o.precision, o.dimBlock ? 1 : 0, o.hatchBlock ? 1 : 0, o.plineCircle ? 1 : 0);
  // snprintf returns the length the full text would need; a cut text is refused, so no partial
  // option line reaches the file.
  if (n < 0 || n >= static_cast<int>(sizeof text)) return false;
  return WriteWholeFile(CQvStr::ToUtf8(o.cfgPath), std::string_view(text, static_cast<std::size_t>(n)));
}

bool DxfSetOption(DxfOptions& o, const std::u16string& key, const std::u16string& value, bool save) {
  if (key == u"EXP_FILEVER") {
    if (value != u"AC12") return false;
    o.fileVersion = 1;
  } else if (key == u"EXP_DXFPREC") {
    const int n = CQvStr::ToInt(value);
    if (n < 0 || n > 16) return false;
    o.precision = n;
  } else if (key == u"IMP_DIMBLOCK") {
    // Here a letter decides, while the file holds a number: "1" turns the option off in this call,
    // but IMP_DIMBLOCK=1 in the file turns it on.
    o.dimBlock = value == u"T" || value == u"t";
  } else if (key == u"IMP_HATCHBLOCK") {
    o.hatchBlock = value == u"T" || value == u"t";
  } else if (key == u"IMP_PLINECIRCLE") {
    o.plineCircle = CQvStr::ToInt(value) != 0;
  } else {
    return false;
  }
  DxfSaveOptions(o);
  if (save) DxfSaveOptions(o);
  return true;
}
