#pragma once
// One character of a font and its placement: outline polylines in font units (a
// capital letter is 1.0 high), placed at a position with height, width factor,
// rotation, slant and mirroring, with quadratic curves flattened at a detail level.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/geometry/ge_point.h"

class CGePolyline;
class GxPaintBuf;
struct GxPaintSubBuf;

/// Where and how one character is drawn.
struct CQvGlyphPlace {
  CGePoint origin;        // left end of the base line of a forward character
  double height = 1.0;    // drawing units per font unit along the vertical
  double widthFactor = 1.0;
  double rotation = 0.0;  // base line angle, radians
  double oblique = 0.0;   // slant, radians
  bool upsideDown = false;
  bool backwards = false;
  double charSpacing = 0.0;  // extra advance after the character, font units
  // Turned once more about a centre and then moved (characters along an arc).
  bool afterRotation = false;
  CGePoint afterCentre;
  double afterAngle = 0.0;
  CGePoint offset;

  void Set(const CGePoint& at, double h, double w, double rot, double obl, bool upside, bool back, double spacing);
};

/// The most points a flattened polyline has.
inline constexpr int kMaxFlatPoints = 2048;
/// Detail 0 draws the cell box; 1 chords through curves; n >= 2 samples each
/// quadratic span n times.
inline constexpr int kDetailBox = 0;

class CQvFontChar {
 public:
  CQvFontChar() = default;
  CQvFontChar(const CQvFontChar&) = delete;
  CQvFontChar& operator=(const CQvFontChar&) = delete;

  /// A vector record: point coordinates as stored (divided by `divisor`), the
  /// polyline point counts and, with `flags`, one on-curve byte per point.
  static std::unique_ptr<CQvFontChar> FromRecord(const std::int16_t* xy, const std::uint8_t* flags,
                                                 const std::vector<std::uint32_t>& counts, double width,
                                                 double advance, double divisor, std::u16string name);
  /// An outline record: every value divided by the em unit; `onCurve` per point.
  static std::unique_ptr<CQvFontChar> FromOutline(const std::vector<CGePoint>& points,
                                                  const std::vector<std::uint8_t>& onCurve,
                                                  const std::vector<std::uint32_t>& contours, double emUnit,
                                                  double width, double advance);

  /// The missing-character box: a rectangle 0.8 wide (vector style) or a double
  /// outline (TrueType style); width 0.8, advance 0.9.
  void MakeBox(bool trueTypeStyle);
  void CopyFrom(const CQvFontChar& other);
  void Clear();
  /// Centres the glyph in its advance (mono-width fonts).
  void FitMonoWidth();
  /// Accepted from 0.1 to 3.
  bool SetAdvance(double value);

  std::uint32_t PolylineCount() const { return static_cast<std::uint32_t>(counts.size()); }
  std::uint32_t GetPolylinePointCount(std::uint32_t index) const;
  std::size_t GetPointCount() const { return points.size(); }
  bool HasFlags() const { return !onCurve.empty(); }

  // ---- Placement -------------------------------------------------------------------
  /// One point placed, with its on-curve flag (1 without flags).
  bool TransformPoint(const CQvGlyphPlace& place, std::size_t index, CGePoint& out, int& flag) const;
  /// Polyline `index` flattened and placed into a vertex list (closed when a curve
  /// outline holds more than 2 points); at detail 0 the cell box (index 0 only).
  bool GetPolyline(const CQvGlyphPlace& place, int index, CGePolyline& out, int detail) const;
  /// The same into a point array of kMaxFlatPoints; `count` 0 on failure.
  bool GetPoints(const CQvGlyphPlace& place, int index, CGePoint* out, int& count, int detail) const;
  /// One polyline placed point by point without flattening; each vertex's flags
  /// hold the on-curve flag; the list is marked closed.
  bool GetContour(const CQvGlyphPlace& place, int index, CGePolyline& out) const;
  /// Appends every polyline as a run (of the sub-buffer when given, else of the
  /// buffer) with run flags from `runFlags` (1 closed, 2/4 fill group, 16 filled).
  /// Returns the number of runs added.
  int Paint(const CQvGlyphPlace& place, GxPaintBuf& buf, GxPaintSubBuf* sub, int runFlags, int detail) const;

  /// The next character's origin and this glyph's end along the base line.
  void NextOrigin(const CQvGlyphPlace& place, CGePoint& next, CGePoint* glyphEnd) const;
  void GetUnderline(const CQvGlyphPlace& place, CGePoint& start, CGePoint& end) const;
  void GetOverline(const CQvGlyphPlace& place, CGePoint& start, CGePoint& end) const;

  std::vector<CGePoint> points;       // font units, the polylines one after another
  std::vector<std::uint8_t> onCurve;  // empty: every point lies on the polyline
  std::vector<std::uint32_t> counts;  // points of each polyline
  double width = 0.0;                 // right edge of the glyph
  double advance = 0.0;               // to the next character's origin
  std::u16string name;

 private:
  std::size_t FirstPointOf(std::uint32_t index) const;
  int BoxPoints(const CQvGlyphPlace& place, CGePoint* out) const;
  // Flattened, unplaced points of a polyline with on-curve flags.
  int Flatten(std::size_t first, std::uint32_t n, int detail, CGePoint* out) const;
  CGePoint Place(const CQvGlyphPlace& place, double x, double y, double c, double s) const;
};
