/*
 * Converts hatch patterns between text and line records, and finds a named pattern's text in a
 * pattern file. Reading decodes the file into line pieces, looks for the matching header and
 * collects what follows, in the form ParsePatternLines takes; PatternLinesToText goes the other
 * way. The folder and default file callbacks, the current file and the code page sit in one shared
 * state. A folder provider has to be registered before bare file names can resolve to the engine's
 * folder.
 */
#include "engine/kernel/hatch_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

struct PatternFileState {
  GxHatchFileProvider folder = nullptr;
  GxHatchFileProvider defaultFile = nullptr;
  std::optional<std::u16string> current;
  std::string codePage = "CP936";
};

// Built on first use, so providers can be registered even while other files' static objects are
// being constructed.
PatternFileState& FileState() {
  static PatternFileState state;
  return state;
}

// A field as wcstod reads it: leading blanks, then the longest number; 0 when the
// field does not begin with one.
double FieldNumber(std::u16string_view field) {
  std::string ascii;
  ascii.reserve(field.size());
  for (char16_t c : field) {
    if (c > 127) break;  // no number continues with a non-ASCII character
    ascii.push_back(static_cast<char>(c));
  }
  return platform::ParseRealPrefix(ascii);
}

// Fields between commas; runs of commas are one separator and leading or
// trailing commas make no field.
std::vector<std::u16string_view> CommaFields(std::u16string_view text) {
  std::vector<std::u16string_view> fields;
  std::size_t at = 0;
  while (at < text.size()) {
    // An omitted value does not hold its place: "45,,7" gives two fields, and 7 becomes originX.
    if (text[at] == u',') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(text.find(u',', at), text.size());
    fields.push_back(text.substr(at, end - at));
    at = end;
  }
  return fields;
}

// Fields count by position: "45, 0,0, 0,0.125, 0.25,-0.125" gives an angle of π/4, a spacing of
// 0.125, two dashes and a pattern length of 0.375. Missing fields keep the record's defaults.
GxHatchPatLine ParseFamily(std::u16string_view line) {
  GxHatchPatLine f;
  line = line.substr(0, std::min(line.find(u'\r'), line.size()));
  const std::vector<std::u16string_view> fields = CommaFields(line);
  // This bound is what limits writes to the dash array, so the array needs room for kMaxTextDashes
  // values.
  for (std::size_t i = 0; i < fields.size() && i < 5 + kMaxTextDashes; ++i) {
    const double v = FieldNumber(fields[i]);
    switch (i) {
      case 0: f.angle = v * M_PI / 180.0; break;
      case 1: f.originX = v; break;
      case 2: f.originY = v; break;
      case 3: f.shift = v; break;
      case 4: f.spacing = v; break;
      default:
        f.dashes[f.dashCount++] = v;
        // Negative entries add their size too, so the length covers one whole repeat.
        f.patternLength += std::fabs(v);
        break;
    }
  }
  return f;
}

// Widens byte by byte, which is right only for ASCII; the caller passes formatted numbers.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The path of a pattern file: a bare name lies in the engine's folder.
std::u16string PatternFilePath(std::u16string_view file) {
  const bool bare = file.size() <= 1 || file.find_first_of(u"\\/") == std::u16string_view::npos;
  if (!bare) return std::u16string(file);
  std::u16string path = HatchPatternFolder();
  if (!path.empty() && path.back() != u'/' && path.back() != u'\\') path.push_back(u'/');
  return path.append(file);
}

// The file's lines as a reader in text mode hands them out: CR LF becomes LF and
// a line longer than 254 characters arrives in pieces.
std::vector<std::u16string> TextPieces(const std::string& bytes, const std::string& codePage) {
  constexpr std::size_t kPiece = 254;
  std::vector<std::u16string> pieces;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    // The line feed stays with its line, so a blank line arrives as a piece of its own and can end
    // a definition.
    end = end == std::string::npos ? bytes.size() : end + 1;
    std::string line = bytes.substr(at, end - at);
    at = end;
    if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n') line.erase(line.size() - 2, 1);
    const std::u16string wide = platform::CodePageToUtf16Lossy(line, codePage.c_str());
    // Cutting after decoding keeps multi-byte characters whole; 600 characters arrive as pieces of
    // 254, 254 and 92.
    for (std::size_t p = 0; p < wide.size(); p += kPiece) pieces.push_back(wide.substr(p, kPiece));
  }
  return pieces;
}

// Whether a header line ("*NAME,description") names the pattern. The pattern name
// counts up to its own first comma; a header without a comma never matches.
bool HeaderMatches(std::u16string header, std::u16string_view name) {
  if (!header.empty() && header.back() == u'\n') header.pop_back();
  const std::size_t comma = header.find(u',');
  if (comma == std::u16string::npos) return false;
  // The comparison is exact, including case and blanks: "*GRID,squares" yields "GRID", which
  // matches the names "GRID" and "GRID,other".
  const std::u16string_view key = name.substr(0, std::min(name.find(u','), name.size()));
  return std::u16string_view(header).substr(1, comma - 1) == key;
}

}  // namespace

std::vector<GxHatchPatLine> ParsePatternLines(std::u16string_view text) {
  std::vector<GxHatchPatLine> lines;
  std::size_t at = 0;
  while (at <= text.size() && lines.size() < kMaxTextPatternLines) {
    const std::size_t end = std::min(text.find(u'\n', at), text.size());
    const std::u16string_view line = text.substr(at, end - at);
    // Lines of three characters or fewer, a carriage return included, are skipped and do not count
    // towards the limit.
    if (line.size() > 3) lines.push_back(ParseFamily(line));
    if (end == text.size()) break;
    at = end + 1;
  }
  return lines;
}

double LargestPatternDimension(const std::vector<GxHatchPatLine>& lines) {
  double largest = 0.0;
  for (const GxHatchPatLine& l : lines) {
    largest = std::max({largest, std::fabs(l.shift), std::fabs(l.spacing)});
    // The second bound keeps the loop inside the array even when dashCount is larger.
    for (int i = 0; i < l.dashCount && i < GxHatchPatLine::kMaxDashes; ++i)
      largest = std::max(largest, std::fabs(l.dashes[i]));
  }
  return largest;
}

std::u16string PatternNumberText(double value) {
  std::string s = platform::FormatC("%.8f", value);
  // A locale may write a decimal comma, which would read back as a field separator.
  std::replace(s.begin(), s.end(), ',', '.');
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    // One decimal stays, so 45 becomes "45.0" and 0.125 becomes "0.125"; 1e-9 rounds to "0.0".
    if (!s.empty() && s.back() == '.') s.push_back('0');
  }
  return Ascii(s);
}

bool PatternLinesToText(const std::vector<GxHatchPatLine>& lines, std::u16string& out, std::size_t limit) {
  out.clear();
  std::size_t total = 0;
  for (const GxHatchPatLine& l : lines) {
    // Degrees in the text, radians in the record: the reverse of ParseFamily.
    std::u16string family = PatternNumberText(l.angle * 57.29577951308232) + u", " + PatternNumberText(l.originX) +
                            u"," + PatternNumberText(l.originY) + u", " + PatternNumberText(l.shift) + u"," +
                            PatternNumberText(l.spacing);
    const int dashes = std::min<int>(l.dashCount, GxHatchPatLine::kMaxDashes);
    for (int i = 0; i < dashes; ++i) family += (i == 0 ? u",  " : u",") + PatternNumberText(l.dashes[i]);
    if (!out.empty()) family.insert(family.begin(), u'\n');
    total += family.size();
    // The total includes line feeds and must stay below the limit, so a limit of 100 allows 99
    // characters. On failure, out keeps the families that fitted.
    if (total >= limit) return false;
    out += family;
  }
  return true;
}

bool ReadHatchPatternFile(std::u16string_view file, std::u16string_view name, std::u16string& out) {
  constexpr std::size_t kMaxFileName = 255;
  out.clear();
  if (file.empty() || file.size() > kMaxFileName) return false;
  const std::u16string path = PatternFilePath(file);
  // Opened as binary because TextPieces handles the line ends itself, the same way on every
  // platform.
  std::ifstream in(platform::MapPath(platform::Utf16ToUtf8Lossy(path)), std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool collecting = false;
  for (const std::u16string& line : TextPieces(bytes, FileState().codePage)) {
    // TextPieces hands out no empty piece, so there is a first character to read.
    const char16_t first = line.front();
    // Comment lines are dropped even inside a definition and do not end it.
    if (first == u';') continue;
    if (first == u'\n' || first == u'\r' || first == u'*') {
      if (collecting) break;  // a blank line or the next header ends the definition
      if (first == u'*' && HeaderMatches(line, name)) collecting = true;
      continue;
    }
    if (!collecting) continue;
    // The collection buffer keeps its size: a longer definition is cut there.
    const std::size_t room = kPatternCollectLimit - 1 - out.size();
    // The loop stops once the buffer is full, so room cannot wrap below zero.
    out.append(line, 0, std::min(room, line.size()));
    if (out.size() == kPatternCollectLimit - 1) break;
  }
  // Three characters or fewer could not give a line in ParsePatternLines, so they count as not
  // found, though out still holds them.
  return out.size() > 3;
}

// ---- Pattern files of the engine ---------------------------------------------------

void RegisterHatchFolderProvider(GxHatchFileProvider folder) { FileState().folder = folder; }
void RegisterDefaultHatchFileProvider(GxHatchFileProvider file) { FileState().defaultFile = file; }

std::u16string HatchPatternFolder() { return FileState().folder ? FileState().folder() : std::u16string(); }
std::u16string DefaultHatchFile() { return FileState().defaultFile ? FileState().defaultFile() : std::u16string(); }

// Null means no file is set, which differs from an empty name. The pointer leads into the shared
// state, so copy the text before the current file is changed or reset.
const std::u16string* CurrentHatchFile() {
  const auto& current = FileState().current;
  return current ? &*current : nullptr;
}

void SetCurrentHatchFile(const std::u16string* file) {
  if (file)
    FileState().current = *file;
  else
    FileState().current.reset();
}

// Stores the name as it is now; a provider registered later has no effect on it. Without a
// provider the current file becomes an empty name, not unset.
void PointCurrentHatchFileAtDefault() { FileState().current = DefaultHatchFile(); }

void SetHatchFileCodePage(std::string codePage) {
  // An empty name restores the default. The code page is looked up at each read, so a change
  // applies from the next file read.
  FileState().codePage = codePage.empty() ? std::string("CP936") : std::move(codePage);
}
