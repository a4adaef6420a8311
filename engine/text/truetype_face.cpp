/*
 * Finds outline font files through fontconfig, opens them with FreeType and turns their glyphs
 * into the engine's own font characters. Open settles on a file, opens the face and measures the
 * capital I; the other members then read that face in unscaled font units. Two measures are in
 * play: em_ is the height of the capital I, while the methods ending in Em divide by the font's em
 * square. FreeType keeps one glyph slot per face, so each load overwrites the glyph before it. The
 * system font listing opens no face.
 */
#include "engine/text/truetype_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/text/font.h"
#include "engine/text/font_char.h"
#include "platform/core/text.h"

namespace {

FT_Library FreeType() {
  // One library for the process; the engine is single-threaded.
  static FT_Library library = [] {
    // A failed start leaves null, which is kept for the whole run; OpenFace then returns null for
    // each font.
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

bool g_fontConfigUp = false;

bool FontConfigReady() {
  // Just a success is remembered, so a failed start is tried again on the next call.
  if (!g_fontConfigUp) g_fontConfigUp = FcInit() == FcTrue;
  return g_fontConfigUp;
}

// Changes A to Z alone, so the bytes of other UTF-8 characters in a path stay intact.
std::string FaceLowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Goes by the extension alone and does not open the file: "A.TTF" passes, "a.pfb" does not.
bool IsOutlineFontFile(const std::string& path) {
  const std::string ext = FaceLowerAscii(std::filesystem::path(path).extension().string());
  return ext == ".ttf" || ext == ".ttc" || ext == ".otf";
}

// The file and face index that fontconfig chooses for a family.
bool MatchFamily(const std::string& family, bool bold, bool italic, std::string& path, int& index) {
  if (!FontConfigReady()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  // Both substitutions have to run before FcFontMatch, which expects a pattern completed by the
  // configuration and the defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // fontconfig answers with the nearest font it has, so an unknown family usually still yields a
  // file.
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (found) {
    // The string belongs to the match, so it is copied before the match is destroyed.
    path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  }
  FcPatternDestroy(match);
  return found;
}

// The caller owns the face returned and must release it with FT_Done_Face. Null means that the
// library, the file or a scalable outline is missing.
FT_Face OpenFace(const std::string& path, int index) {
  FT_Library lib = FreeType();
  if (!lib) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), index, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  // Characters are looked up by Unicode code point further down, so that map is selected here.
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  return face;
}

// Without scaling, coordinates and advances come in font units and no character size has to be set
// first.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING;

}  // namespace

GxTrueTypeFace::~GxTrueTypeFace() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

std::unique_ptr<GxTrueTypeFace> GxTrueTypeFace::Open(std::u16string_view family, std::u16string_view file, bool bold,
                                                     bool italic) {
  // An absolute path to an existing file wins, with face index 0 and without regard to bold or
  // italic. Otherwise fontconfig picks the file and index by family, weight and slant.
  std::string path;
  int index = 0;
  const std::string fileUtf8 = platform::Utf16ToUtf8Lossy(file);
  std::error_code ec;
  if (!fileUtf8.empty() && std::filesystem::path(fileUtf8).is_absolute() &&
      std::filesystem::is_regular_file(fileUtf8, ec)) {
    path = fileUtf8;
  } else if (!MatchFamily(platform::Utf16ToUtf8Lossy(family), bold, italic, path, index)) {
    return nullptr;
  }
  FT_Face face = OpenFace(path, index);
  if (!face) return nullptr;
  std::unique_ptr<GxTrueTypeFace> t(new GxTrueTypeFace);
  // From here the object owns the face and its destructor releases it.
  t->face_ = face;
  t->path_ = path;
  // The nominal height is the top of the capital I, as the stroke fonts have it.
  if (FT_Load_Char(face, 'I', kLoadFlags) == 0) {
    const FT_Outline& o = face->glyph->outline;
    double top = 0.0;
    for (int i = 0; i < o.n_points; ++i) top = std::max(top, static_cast<double>(o.points[i].y));
    // em_ keeps its initial value when the glyph has no point above the base line.
    if (top > 0.0) t->em_ = top;
  }
  return t;
}

bool GxTrueTypeFace::HasChar(std::uint32_t code) const {
  return face_ && FT_Get_Char_Index(static_cast<FT_Face>(face_), code) != 0;
}

// Returns null for a character the face lacks, for a glyph that is not an outline and for one
// beyond the size limits. Code 0 is let through and gives the font's missing-character glyph. A
// space has no contours but still carries its advance.
std::unique_ptr<CQvFontChar> GxTrueTypeFace::Glyph(std::uint32_t code) const {
  auto* face = static_cast<FT_Face>(face_);
  if (!face) return nullptr;
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0 && code != 0) return nullptr;
  if (FT_Load_Glyph(face, index, kLoadFlags) != 0) return nullptr;
  const FT_GlyphSlot g = face->glyph;
  if (g->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
  const FT_Outline& o = g->outline;
  std::vector<CGePoint> points;
  std::vector<std::uint8_t> flags;
  std::vector<std::uint32_t> contours;
  int first = 0;
  for (int c = 0; c < o.n_contours; ++c) {
    // FreeType stores the index of each contour's last point. With ends 3 and 7, the first contour
    // is points 0 to 3 and the second 4 to 7.
    const int last = o.contours[c];
    const int n = last - first + 1;
    if (n <= 0 || last >= o.n_points) return nullptr;
    auto on = [&](int i) { return FT_CURVE_TAG(o.tags[first + i]) != FT_CURVE_TAG_CONIC; };
    auto at = [&](int i) { return CGePoint{static_cast<double>(o.points[first + i].x), static_cast<double>(o.points[first + i].y)}; };
    // Each contour starts on the outline; one of nothing but control points starts
    // at the implied point between its last and first.
    int start = -1;  // first point on the outline
    for (int i = 0; i < n; ++i)
      if (on(i)) {
        start = i;
        break;
      }
    const std::size_t begin = points.size();
    // Drops a point that repeats the one before it in both place and flag. The check stays within
    // the contour, so a contour may start where the previous one ended.
    auto add = [&](const CGePoint& p, std::uint8_t f) {
      if (points.size() > begin && points.back().x == p.x && points.back().y == p.y && flags.back() == f) return;
      points.push_back(p);
      flags.push_back(f);
    };
    CGePoint startPoint;
    if (start < 0) {
      const CGePoint a = at(n - 1), b = at(0);
      // With a last point of (10, 0) and a first of (0, 10), the contour starts at (5, 5).
      startPoint = {(a.x + b.x) / 2, (a.y + b.y) / 2};
      start = 0;
      add(startPoint, 1);
      for (int k = 0; k < n; ++k) add(at(k), 0);
    } else {
      startPoint = at(start);
      add(startPoint, 1);
      for (int k = 1; k < n; ++k) {
        // Wraps round the contour: with four points and a start of 1, the order is 2, 3, 0.
        const int i = (start + k) % n;
        add(at(i), on(i) ? 1 : 0);
      }
    }
    // Back to the start, so a closing curve is drawn as a curve.
    points.push_back(startPoint);
    flags.push_back(1);
    // The closing point is counted, so a contour of a single point comes to 2 and is removed from
    // both lists, which must stay equally long.
    const std::size_t count = points.size() - begin;
    if (count < 3) {
      points.resize(begin);
      flags.resize(begin);
    } else {
      contours.push_back(static_cast<std::uint32_t>(count));
    }
    // A glyph over a limit is refused whole rather than cut short.
    if (points.size() > kMaxPoints || contours.size() > kMaxContours) return nullptr;
    first = last + 1;
  }
  // The right edge of the ink measured from the glyph's origin: a bearing of 100 and a width of
  // 900 give 1000.
  const double width = static_cast<double>(g->metrics.horiBearingX + g->metrics.width);
  const double advance = static_cast<double>(std::abs(g->metrics.horiAdvance));
  return CQvFontChar::FromOutline(points, flags, contours, em_, width, advance);
}

// The advance as a share of the em square: 1024 units in a font of 2048 give 0.5. A character the
// face lacks is measured as the missing-character glyph, where Glyph would return null.
double GxTrueTypeFace::AdvanceEm(std::uint32_t code) const {
  auto* face = static_cast<FT_Face>(face_);
  if (!face || face->units_per_EM == 0) return 0.0;
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (FT_Load_Glyph(face, index, kLoadFlags) != 0) return 0.0;
  return static_cast<double>(std::abs(face->glyph->metrics.horiAdvance)) / face->units_per_EM;
}

double GxTrueTypeFace::NominalHeightEm() const {
  auto* face = static_cast<FT_Face>(face_);
  if (!face || face->units_per_EM == 0) return 0.0;
  return em_ / face->units_per_EM;
}

double GxTrueTypeFace::AverageWidthEm() const {
  auto* face = static_cast<FT_Face>(face_);
  if (!face || face->units_per_EM == 0) return 0.0;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xFFFF. In that case, or without a positive
  // average, the advance of the letter x is used.
  if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
    return static_cast<double>(os2->xAvgCharWidth) / face->units_per_EM;
  return AdvanceEm('x');
}

void ReleaseSystemFontList() {
  // fontconfig's default configuration belongs to the process: the host's toolkit
  // (Qt in Corvane) still draws with it after the engine stops, and finalising it
  // under the host's feet aborts or leaves the toolkit on freed memory. The next
  // start finds it ready.
  g_fontConfigUp = false;
}

std::vector<GxSystemFontFile> ListSystemFontFiles() {
  std::vector<GxSystemFontFile> out;
  if (!FontConfigReady()) return out;
  // An empty pattern matches all fonts; the object set limits what is returned for each.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_OUTLINE, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (!set) return out;
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    FcBool outline = FcFalse;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    // An entry that does not state the property stays in; an explicit false removes it.
    if (FcPatternGetBool(set->fonts[i], FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) continue;
    GxSystemFontFile f;
    f.path = reinterpret_cast<const char*>(file);
    if (!IsOutlineFontFile(f.path)) continue;
    f.family = platform::Utf8ToUtf16Lossy(reinterpret_cast<const char*>(family));
    std::error_code ec;
    const auto size = std::filesystem::file_size(f.path, ec);
    // An unreadable size becomes 0 and the font is still listed.
    f.size = ec ? 0 : size;
    out.push_back(std::move(f));
  }
  FcFontSetDestroy(set);
  // The order of the system's font list is not stable; file paths are.
  std::sort(out.begin(), out.end(), [](const GxSystemFontFile& a, const GxSystemFontFile& b) {
    // A collection file can appear under several families, so the family name settles equal paths.
    return a.path != b.path ? a.path < b.path : a.family < b.family;
  });
  return out;
}
