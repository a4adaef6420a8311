#include "engine/text/style_font.h"

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/database/drawing.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/label_font.h"
#include "engine/text/font.h"
#include "engine/text/font_registry.h"
#include "engine/text/text_win.h"
#include "engine/view/glyph_provider.h"
#include "platform/core/text.h"
#include "shared/geometry/ge_polyline.h"

namespace gx::text {
namespace {

// One font object per loaded font, kind and weight: the styles on the same font draw
// with the same object, so a monospace width set on it reaches all of them.
struct SharedFont {
  std::uint64_t generation = 0;
  std::unique_ptr<CQvFont> font;
};

struct BoundFont {
  std::u16string file;
  bool trueType = false;
  bool bold = false;
  std::uint64_t generation = 0;
  CQvFont* font = nullptr;
};

// What the registry loaded for one name, kind and weight.
struct ResolvedName {
  std::uint64_t generation = 0;
  std::u16string fontKey;
};

struct FontBindings {
  std::unordered_map<std::u16string, SharedFont> fonts;
  std::unordered_map<std::u16string, ResolvedName> names;
  std::unordered_map<const GxDbTextStyle*, BoundFont> styles;
  // Objects replaced after the registry changed stay alive: styles not yet asked
  // again still point at them.
  std::vector<std::unique_ptr<CQvFont>> retired;
};

// Kept alive to the very end: the library's unload step releases the fonts after
// function-local statics may already be gone.
FontBindings& Bindings() {
  static auto* bindings = new FontBindings;
  return *bindings;
}

std::u16string KindKey(bool trueType, bool bold) {
  std::u16string key = trueType ? u"|t" : u"|s";
  key += bold ? u"b" : u"r";
  return key;
}

// The shared object goes by the font the registry loaded, not by how the style
// spells it: one file named in several ways is one font, while names the registry
// tells apart ("name" and "name.shx") stay apart. A font missing here goes by what
// the registry looked up for the name (a file without its folder, in any case), so
// styles on different missing fonts do not share the stand-in. Bold makes another
// object only for a TrueType font: a stroke font draws the same either way.
std::u16string FontKey(const GxFontSource& source, std::u16string_view asked, const CQvFont& loaded) {
  std::u16string key;
  switch (source.kind) {
    case GxFontSource::kBuiltIn:
      key = u"b" + platform::Utf8ToUtf16Lossy(std::to_string(source.index));
      break;
    case GxFontSource::kFound:
      key = u"f" + platform::Utf8ToUtf16Lossy(std::to_string(source.index));
      break;
    case GxFontSource::kFallback:
      // A listed font that did not open stands in for every name that finds it.
      if (source.index >= 0) {
        key = u"u" + platform::Utf8ToUtf16Lossy(std::to_string(source.index));
        break;
      }
      [[fallthrough]];
    case GxFontSource::kNothing:
      key = u"m";
      for (char16_t c : GxFontReg::LookupKey(asked))
        key += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
      break;
  }
  return key + KindKey(loaded.trueType, loaded.trueType && loaded.bold);
}

// A style names its stroke fonts as "name", "name.shx" or the file "name.vxg";
// the registry finds the file under the shape-file name.
std::u16string RegistryName(const std::u16string& file) {
  if (file.size() > 4) {
    std::u16string ext = file.substr(file.size() - 4);
    for (char16_t& c : ext)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (ext == u".vxg") return file.substr(0, file.size() - 4) + u".shx";
  }
  return file;
}

class StyleLabelFont final : public GxLabelFont {
 public:
  explicit StyleLabelFont(const GxDbTextStyle& style) : style_(style) {}
  bool AddGlyph(char16_t code, const GxGlyphPlacement& at, bool addOutline, GxPaintBuf& buf,
                GxGlyphMetrics& metrics) override {
    CQvFont* font = StyleFont(style_);
    const CQvFontChar* ch = font->GetChar(code, true);
    if (!ch) return false;
    metrics.advance = ch->advance;
    metrics.extraSpacing = 0.0;
    metrics.reversed = false;
    if (addOutline) {
      CQvGlyphPlace place;
      place.Set(at.pen, at.height, at.widthFactor, at.angle, 0.0, false, false, 0.0);
      const int runFlags = at.runFlags >= 0 ? at.runFlags : at.filled ? kRunClosed | kRunFilled : 0;
      ch->Paint(place, buf, nullptr, runFlags, at.detail);
    }
    return true;
  }
  bool IsOutlineFont() const override {
    const CQvFont* font = StyleFont(style_);
    return font->trueType || style_.curvedGlyphs;
  }

 private:
  const GxDbTextStyle& style_;
};

GxLabelFont* LabelFont(const GxDbTextStyle& style) {
  static std::unordered_map<const GxDbTextStyle*, std::unique_ptr<StyleLabelFont>> fonts;
  auto& slot = fonts[&style];
  if (!slot) slot = std::make_unique<StyleLabelFont>(style);
  return slot.get();
}

CQvFont* ShapeFont(std::u16string_view name) {
  static std::unordered_map<std::u16string, std::unique_ptr<CQvFont>> fonts;
  auto& slot = fonts[std::u16string(name)];
  if (!slot) {
    slot = std::make_unique<CQvFont>();
    GxFontReg::Get().LoadFont(*slot, RegistryName(std::u16string(name)), false);
  }
  return slot.get();
}

}  // namespace

bool LinetypeGlyph(GxDrawing* drawing, const GxGlyphRequest& r, std::vector<std::vector<CGePoint>>& outlines,
                   double& advance) {
  CQvFont* font = nullptr;
  if (r.textStyle) {
    GxDbTableRecord* rec = drawing ? drawing->TextStyles().FindByName(r.fontName) : nullptr;
    if (!rec && drawing) rec = drawing->TextStyles().First();
    if (!rec) return false;
    font = StyleFont(*static_cast<GxDbTextStyle*>(rec));
  } else {
    font = ShapeFont(r.fontName);
  }
  const CQvFontChar* ch = font->GetChar(r.code, false);
  if (!ch) return false;
  CQvGlyphPlace place;
  place.Set(r.at, r.height, 1.0, r.rotation, 0.0, false, false, 0.0);
  CGePolyline line;
  outlines.clear();
  for (std::uint32_t i = 0; i < ch->PolylineCount(); ++i) {
    if (!ch->GetPolyline(place, static_cast<int>(i), line, 2)) continue;
    std::vector<CGePoint> pts;
    for (const CGeVertex* v = line.First(); v; v = v->NextVertex()) pts.push_back(v->Point());
    if (line.IsClosed() && !pts.empty()) pts.push_back(pts.front());
    if (pts.size() >= 2) outlines.push_back(std::move(pts));
  }
  advance = ch->advance;
  return true;
}

CQvFont* StyleFont(const GxDbTextStyle& style) {
  FontBindings& all = Bindings();
  BoundFont& b = all.styles[&style];
  const bool bold = (style.flags & GxDbTextStyle::kBold) != 0;
  const std::uint64_t generation = GxFontReg::Get().Generation();
  // A style that does not point at its binding's font is a new record at a freed
  // one's address: it is bound afresh.
  if (!b.font || style.font != b.font || b.file != style.FontFile() || b.trueType != (style.trueType != 0) ||
      b.bold != bold || b.generation != generation) {
    b.file = style.FontFile();
    b.trueType = style.trueType != 0;
    b.bold = bold;
    b.generation = generation;
    const std::u16string asked = b.trueType ? b.file : RegistryName(b.file);
    auto load = [&](GxFontSource& source) {
      auto font = std::make_unique<CQvFont>();
      font->bold = bold;
      GxFontReg::Get().LoadFont(*font, asked, b.trueType, &source);
      return font;
    };
    // Which font a name loads is learnt once per registry generation.
    std::unique_ptr<CQvFont> loaded;
    ResolvedName& resolved = all.names[asked + KindKey(b.trueType, bold)];
    if (resolved.fontKey.empty() || resolved.generation != generation) {
      GxFontSource source;
      loaded = load(source);
      resolved.fontKey = FontKey(source, asked, *loaded);
      resolved.generation = generation;
    }
    SharedFont& shared = all.fonts[resolved.fontKey];
    if (!shared.font || shared.generation != generation) {
      if (!loaded) {
        GxFontSource source;
        loaded = load(source);
      }
      if (shared.font) {
        // Another font added or listed leaves this one as it was: its monospace width,
        // which only the object holds, stays.
        if (shared.font->name == loaded->name && shared.font->trueType == loaded->trueType)
          loaded->monoWidth = shared.font->monoWidth;
        all.retired.push_back(std::move(shared.font));
      }
      shared.font = std::move(loaded);
      shared.generation = generation;
    }
    b.font = shared.font.get();
    // Whether the style can draw filled follows the font it has just been given.
    const_cast<GxDbTextStyle&>(style).filledGlyphs = b.font->outline ? 1 : 0;
  }
  // The style keeps a pointer to the font it draws with; the binding owns it.
  const_cast<GxDbTextStyle&>(style).font = b.font;
  return b.font;
}

void ForgetStyleFonts() {
  FontBindings& all = Bindings();
  all.styles.clear();
  all.fonts.clear();
  all.names.clear();
  all.retired.clear();
  ForgetTextWinFaces();
}

void RegisterLabelFonts() { RegisterLabelFontProvider(&LabelFont); }

}  // namespace gx::text
