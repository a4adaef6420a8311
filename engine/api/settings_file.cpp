/*
 * Converts between settings text and the live settings through one table of rows, each pairing a
 * key with a typed pointer into the library settings or the engine context's selection options.
 * Loading reads the whole file, splits it into key and value pairs and looks up each known key;
 * saving walks the same table in order. Folder, raster and clipboard keys are handled outside the
 * table because they have their own fallbacks. The configuration folder must be set before
 * settings are applied, since the default raster file path is built from it.
 */
#include "engine/api/settings_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "engine/api/library_settings.h"
#include "engine/database/engine_context.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/util/file_replacer.h"

namespace gx {
namespace {

// The longest line written is PRNRAS_FILENAME with 254 bytes of text: 15 + 1 + 254 + 1 = 271
// bytes, so saved text lines stay within this limit.
constexpr std::size_t kMaxLineBytes = 309;  // line end included
constexpr std::size_t kMaxPairs = 999;
constexpr std::size_t kMaxNumberChars = 29;
constexpr std::size_t kMaxTextUnits = 254;
constexpr std::size_t kMaxTextBytes = 254;

// The limit is in UTF-16 units and applies on reading; 63 units encode to at most 189 bytes, so a
// sample of that length is saved uncut.
struct TextField {
  std::u16string* value;
  std::size_t maxUnits;
};
using Field = std::variant<TextField, bool*, std::uint8_t*, std::int32_t*>;

// The field points into the live settings, so a row holds no value of its own and the same table
// serves both reading and writing.
struct Row {
  std::string key;
  Field field;
};

void AddDialog(std::vector<Row>& rows, const std::string& prefix, std::int32_t& x, std::int32_t& y, std::int32_t& w,
               std::int32_t& h) {
  rows.push_back({prefix + "_X", &x});
  rows.push_back({prefix + "_Y", &y});
  rows.push_back({prefix + "_W", &w});
  rows.push_back({prefix + "_H", &h});
}

template <std::size_t N>
void AddColumns(std::vector<Row>& rows, const std::string& prefix, std::array<std::int32_t, N>& columns) {
  for (std::size_t i = 0; i < N; ++i) rows.push_back({prefix + std::to_string(i), &columns[i]});
}

// The rows after the clipboard keys, in file order; the clipboard and ORDSEQ_AUTO
// rows have rules of their own.
std::vector<Row> PlainRows() {
  LibrarySettings& s = Library();
  GxSelOptions& sel = EngineCtx().selOptions;
  // The first two entries must stay the linetype limits: SettingsText writes them by index and
  // puts ORDSEQ_AUTO after them.
  std::vector<Row> rows = {
      {"LTYPEVIEWMIN", &s.linetypeViewMin},
      {"LTYPEVIEWMAX", &s.linetypeViewMax},
      {"SEL_PICKBOXSIZE", &sel.pickBoxSize},
      {"SEL_PICKBYRECT", &sel.pickByRect},
      {"SEL_PICKDRAG", &sel.pickDrag},
      {"SEL_PICKADD", &sel.pickAdd},
      {"SEL_PICKBYLAYER", &sel.pickByLayer},
      {"SEL_PICKINPGON", &sel.pickInPolygon},
      {"SEL_PICKINPGONF", &sel.pickInPolygonFilled},
      {"SEL_PICKINIMG", &sel.pickInImage},
      {"SEL_COLORL1", &sel.colorLine1},
      {"SEL_COLORL2", &sel.colorLine2},
      {"SEL_COLORF", &sel.colorFill},
      {"SEL_HATCHFILL", &sel.hatchFill},
      {"SEL_ENABLEGRIPS", &sel.enableGrips},
      {"SEL_GRIPSIZE", &sel.gripSize},
      {"SEL_GRIPCOLORF", &sel.gripColorFill},
      {"SEL_GRIPCOLORB", &sel.gripColorBorder},
      {"SEL_GRIPENTLIM", &sel.gripEntityLimit},
      {"SEL_GRIPNUM", &sel.gripNumbers},
  };
  AddDialog(rows, "DGLAY", s.layersDialog.x, s.layersDialog.y, s.layersDialog.w, s.layersDialog.h);
  AddColumns(rows, "DGLAY_COLW", s.layersDialog.columns);
  AddDialog(rows, "LAYORD", s.layerWindowX, s.layerWindowY, s.layerWindowW, s.layerWindowH);
  AddDialog(rows, "DGIMG", s.imagesDialog.x, s.imagesDialog.y, s.imagesDialog.w, s.imagesDialog.h);
  AddColumns(rows, "DGIMG_COLW", s.imagesDialog.columns);
  AddDialog(rows, "DGTS", s.textStylesDialog.x, s.textStylesDialog.y, s.textStylesDialog.w, s.textStylesDialog.h);
  AddColumns(rows, "DGTS_COLW", s.textStylesDialog.columns);
  rows.push_back({"DGTS_TEXT", TextField{&s.textStylesSample, 63}});
  AddDialog(rows, "DGPS", s.pointStylesDialog.x, s.pointStylesDialog.y, s.pointStylesDialog.w, s.pointStylesDialog.h);
  AddColumns(rows, "DGPS_COLW", s.pointStylesDialog.columns);
  rows.push_back({"DGPS_TEXT", TextField{&s.pointStylesSample, 63}});
  AddDialog(rows, "DGDPR", s.drawingPropsDialog.x, s.drawingPropsDialog.y, s.drawingPropsDialog.w,
            s.drawingPropsDialog.h);
  rows.push_back({"DGDPR_FW", &s.drawingPropsNameWidth});
  AddColumns(rows, "DGDPR_COLW", s.drawingPropsDialog.columns);
  AddColumns(rows, "DGPLUG_COLW", s.pluginColumns);
  return rows;
}

// ---- Reading ---------------------------------------------------------------------------

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Lines that end with a line end, hold "=" and fit the reader's line buffer.
Pairs SplitPairs(std::string_view bytes) {
  Pairs pairs;
  std::size_t pos = 0;
  // The cap counts pairs kept, not lines read, so skipped lines do not use it up.
  while (pos < bytes.size() && pairs.size() < kMaxPairs) {
    const std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) break;  // last line without a line end
    std::string_view line = bytes.substr(pos, end - pos);
    // Moves on before the checks, since a skipped line would otherwise be read again forever.
    pos = end + 1;
    // The 1 is the line feed already cut off; a carriage return still counts, so 308 bytes before
    // the line feed pass and 309 do not.
    if (line.size() + 1 > kMaxLineBytes) continue;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The first = splits the line, so a value may hold more of them: A=b=c gives A and b=c. Spaces
    // are kept.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    pairs.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
  }
  return pairs;
}

// When a key is repeated, the first line wins. The pointer leads into the pairs and lasts only as
// long as they do.
const std::string* Find(const Pairs& pairs, std::string_view key) {
  for (const auto& [k, v] : pairs) {
    if (platform::EqualsNoCase(k, key)) return &v;
  }
  return nullptr;
}

std::int32_t ReadNumber(const std::string& value) {
  return platform::ParseIntPrefix(std::string_view(value).substr(0, kMaxNumberChars));
}

// UTF-8 of one to three bytes a character; a byte that starts no valid sequence
// is dropped.
std::u16string DecodeText(std::string_view bytes, std::size_t maxUnits) {
  std::u16string out;
  auto cont = [&](std::size_t i) { return i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80; };
  for (std::size_t i = 0; i < bytes.size() && out.size() < maxUnits;) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
    } else if ((b & 0xE0) == 0xC0 && cont(i + 1)) {
      const char16_t c = static_cast<char16_t>(((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
      // Overlong forms are consumed but give nothing: C1 81 would decode to 0x41, which is below
      // 0x80.
      if (c >= 0x80) out.push_back(c);
      i += 2;
    } else if ((b & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
      const char16_t c =
          static_cast<char16_t>(((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F));
      if (c >= 0x800) out.push_back(c);
      i += 3;
    } else {
      // One byte is dropped and decoding tries again at the next; a four-byte sequence such as F0
      // 9F 98 80 thus vanishes byte by byte.
      ++i;
    }
  }
  return out;
}

void ApplyField(const Field& field, const std::string& value) {
  if (const auto* text = std::get_if<TextField>(&field)) {
    *text->value = DecodeText(value, text->maxUnits);
  } else if (auto* flag = std::get_if<bool*>(&field)) {
    **flag = ReadNumber(value) != 0;
  } else if (auto* flag8 = std::get_if<std::uint8_t*>(&field)) {
    **flag8 = ReadNumber(value) != 0 ? 1 : 0;
  } else if (auto* number = std::get_if<std::int32_t*>(&field)) {
    **number = ReadNumber(value);
  }
}

bool IsExistingFile(const std::u16string& path) {
  std::error_code ec;
  // With the error code overload, a path that cannot be examined counts as missing instead of
  // throwing.
  return std::filesystem::is_regular_file(platform::MapPath(platform::Utf16ToUtf8Lossy(path)), ec);
}

// ---- Writing ---------------------------------------------------------------------------

// UTF-8, cut at 254 bytes without splitting a character.
std::string EncodeText(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each UTF-16 unit is encoded alone, so a surrogate pair becomes two three-byte groups, which
    // DecodeText turns back into the same two units.
    char16_t c = text[i];
    std::string one;
    if (c < 0x80) {
      one += static_cast<char>(c);
    } else if (c < 0x800) {
      one += static_cast<char>(0xC0 | (c >> 6));
      one += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      one += static_cast<char>(0xE0 | (c >> 12));
      one += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      one += static_cast<char>(0x80 | (c & 0x3F));
    }
    // Only whole groups are added: 84 three-byte ones make 252 bytes, and the next would reach
    // 255.
    if (out.size() + one.size() > kMaxTextBytes) break;
    out += one;
  }
  return out;
}

std::string FieldText(const Field& field) {
  if (const auto* text = std::get_if<TextField>(&field)) return EncodeText(*text->value);
  if (const auto* flag = std::get_if<bool*>(&field)) return **flag ? "1" : "0";
  if (const auto* flag8 = std::get_if<std::uint8_t*>(&field)) return **flag8 ? "1" : "0";
  return std::to_string(*std::get<std::int32_t*>(field));
}

}  // namespace

void ApplySettingsText(std::string_view bytes) {
  LibrarySettings& s = Library();
  const Pairs pairs = SplitPairs(bytes);
  auto text = [&](std::string_view key) -> std::optional<std::u16string> {
    const std::string* v = Find(pairs, key);
    if (!v) return std::nullopt;
    return DecodeText(*v, kMaxTextUnits);
  };
  // A missing flag reads as off, so the two raster switches are reset when absent, unlike the
  // plain rows, which keep their value.
  auto flag = [&](std::string_view key) {
    const std::string* v = Find(pairs, key);
    return v != nullptr && ReadNumber(*v) != 0;
  };

  if (auto v = text("LASTDIR"); v && !v->empty()) s.lastFolder = *v;
  if (auto v = text("PNTSDIR"); v && !v->empty()) s.pointsFolder = *v;
  s.rasterPrint = flag("PRNRAS_ON");
  s.rasterToFile = flag("PRNRAS_SAVEFILE");
  auto rasterFile = text("PRNRAS_FILENAME");
  // A stored raster file that does not exist is replaced by Printer.bmp in the configuration
  // folder.
  s.rasterFile = rasterFile && IsExistingFile(*rasterFile) ? *rasterFile : JoinPath(s.configFolder, u"Printer.bmp");

  // The number falls back to 0 unless base, extension and number are all given; base and extension
  // change only as a pair.
  s.clipboardPictureNumber = 0;
  auto base = text("CBDIBFIL");
  auto ext = text("CBDIBEXT");
  if (base && ext && !base->empty() && !ext->empty()) {
    s.clipboardPictureBase = *base;
    s.clipboardPictureExt = ext->substr(0, 6);
    if (const std::string* n = Find(pairs, "CBDIBNUM")) s.clipboardPictureNumber = ReadNumber(*n);
  }

  for (const Row& row : PlainRows()) {
    if (const std::string* v = Find(pairs, row.key)) ApplyField(row.field, *v);
  }
}

std::string SettingsText() {
  const LibrarySettings& s = Library();
  std::string out;
  auto line = [&](std::string_view key, const std::string& value) {
    out.append(key).append("=").append(value).append("\n");
  };
  line("LASTDIR", EncodeText(s.lastFolder));
  line("PNTSDIR", EncodeText(s.pointsFolder));
  line("PRNRAS_ON", s.rasterPrint ? "1" : "0");
  line("PRNRAS_SAVEFILE", s.rasterToFile ? "1" : "0");
  line("PRNRAS_FILENAME", EncodeText(s.rasterFile));
  // A number of 0 leaves out all three keys; ApplySettingsText then sets 0 again and keeps the
  // current base and extension.
  if (s.clipboardPictureNumber > 0) {
    line("CBDIBFIL", EncodeText(s.clipboardPictureBase));
    line("CBDIBNUM", std::to_string(s.clipboardPictureNumber));
    line("CBDIBEXT", EncodeText(s.clipboardPictureExt.substr(0, 6)));
  }
  const std::vector<Row> rows = PlainRows();
  // LTYPEVIEWMIN and LTYPEVIEWMAX come before ORDSEQ_AUTO, the selection rows after it.
  line(rows[0].key, FieldText(rows[0].field));
  line(rows[1].key, FieldText(rows[1].field));
  // Written as a constant; ApplySettingsText looks up no such key.
  line("ORDSEQ_AUTO", "0");
  for (std::size_t i = 2; i < rows.size(); ++i) line(rows[i].key, FieldText(rows[i].field));
  return out;
}

bool LoadSettingsFile(const std::u16string& path) {
  // Binary mode keeps the line ends as stored; SplitPairs removes carriage returns itself.
  std::ifstream in(platform::MapPath(platform::Utf16ToUtf8Lossy(path)), std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ApplySettingsText(bytes);
  return true;
}

bool SaveSettingsFile(const std::u16string& path) {
  // The text is built completely before WriteWholeFile is called.
  return WriteWholeFile(platform::MapPath(platform::Utf16ToUtf8Lossy(path)), SettingsText());
}

}  // namespace gx
