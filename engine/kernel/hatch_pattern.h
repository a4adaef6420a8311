#pragma once
// Hatch patterns as text: one family of parallel lines per text line, the named
// definitions of pattern files (*.pat) and the text form a hatch reports back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// One family of parallel, equally spaced lines with an optional dash sequence;
/// lengths at hatch scale 1, the angle relative to the hatch angle.
struct GxHatchPatLine {
  static constexpr int kMaxDashes = 8;
  double angle = 0.0;  // radians
  double originX = 0.0;
  double originY = 0.0;
  double shift = 0.0;  // along the lines from one line to the next
  double spacing = 0.0;  // between neighbouring lines
  std::uint16_t dashCount = 0;  // 0: continuous lines
  double dashes[kMaxDashes] = {};  // > 0 dash, < 0 gap, 0 dot
  double patternLength = 0.0;  // sum of the absolute dash values
};

// A pattern text keeps at most this many families and dashes per family.
inline constexpr std::size_t kMaxTextPatternLines = 300;
inline constexpr int kMaxTextDashes = 6;
// The shared string register that pattern text is reported through.
inline constexpr std::size_t kPatternTextLimit = 8000;
// A definition is collected into a buffer of this many characters, terminator included.
inline constexpr std::size_t kPatternCollectLimit = 32000;

/// Parses pattern-line text: every line of more than 3 characters is a family of
/// comma-separated fields (angle in degrees, origin x, origin y, shift, spacing,
/// up to six dashes); a field that is no number reads 0. At most 300 families.
std::vector<GxHatchPatLine> ParsePatternLines(std::u16string_view text);
/// The largest absolute value among the shifts, spacings and dashes; 0 for none.
double LargestPatternDimension(const std::vector<GxHatchPatLine>& lines);
/// The families as text ("45.0, 0.0,0.0, 0.0,0.125" per line). False when the
/// text would reach `limit` characters; `out` then holds the families that fit.
bool PatternLinesToText(const std::vector<GxHatchPatLine>& lines, std::u16string& out,
                        std::size_t limit = kPatternTextLimit);
/// One number as pattern text writes it: eight decimals with the trailing zeros
/// dropped, but one zero kept after the point.
std::u16string PatternNumberText(double value);

/// Collects the lines of the first definition named `name` in a pattern file; a
/// file name without a folder part is taken from the engine's folder. True when
/// more than 3 characters were collected.
bool ReadHatchPatternFile(std::u16string_view file, std::u16string_view name, std::u16string& out);

// ---- Pattern files of the engine ---------------------------------------------------
/// Where the engine's folder and its default pattern file come from (the library
/// start-up registers them; without them there is no folder and no default file).
using GxHatchFileProvider = std::u16string (*)();
void RegisterHatchFolderProvider(GxHatchFileProvider folder);
void RegisterDefaultHatchFileProvider(GxHatchFileProvider file);
std::u16string HatchPatternFolder();
/// "hatches.pat" of the engine's folder when it exists, else empty.
std::u16string DefaultHatchFile();
/// The pattern file that pattern names given as properties are loaded from: none
/// until a hatch dialog has pointed it at the default file.
const std::u16string* CurrentHatchFile();
void SetCurrentHatchFile(const std::u16string* file);
/// The hatch dialogs' step when they close.
void PointCurrentHatchFileAtDefault();
/// Code page of 8-bit pattern files ("CP936" unless set).
void SetHatchFileCodePage(std::string codePage);
