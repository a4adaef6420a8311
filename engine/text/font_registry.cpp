/*
 * Keeps the table of built-in fonts, the list of fonts found on the machine and the font
 * replacement pairs. Init fills the list from a folder of stroke fonts and then from the system's
 * outline fonts; FindFont searches it by family or file name. LoadFont puts the sources together:
 * it tries built-in fonts, then listed ones, then a fallback, and reports which one it used.
 * Listed fonts are owned by the registry and carry their position as key, which Next depends on.
 */
#include "engine/text/font_registry.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/object_registry.h"
#include "engine/text/ansi_text.h"
#include "engine/text/font.h"
#include "engine/text/truetype_face.h"
#include "platform/core/text.h"
#include "shared/util/file_replacer.h"

namespace {

// The read buffer is one byte larger for the terminator. Saving applies the same limit to each
// half of a pair.
constexpr std::size_t kMaxReplacementLine = 249;

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded; accented and other letters must match exactly.
    auto low = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (low(a[i]) != low(b[i])) return false;
  }
  return true;
}

std::u16string LowerText(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

std::u16string_view FileNamePart(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// The lower-cased extension of a font name, or empty when it has none: a dot
// near the end marks one.
std::u16string FontExtension(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  // At most five characters may follow the dot, so "arial.ttf" has the extension "ttf" while the
  // dot in "St. Helena Sans" does not count.
  if (name.size() > 2 && dot != std::u16string_view::npos && name.size() - dot - 1 <= 5)
    return LowerText(name.substr(dot + 1));
  return {};
}

// Overwrites the first occurrence of a word with blanks.
void BlankOut(std::u16string& text, std::size_t from, std::u16string_view word) {
  const std::size_t at = text.find(word, from);
  if (at != std::u16string::npos) std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(at), word.size(), u' ');
}

std::u16string JoinFolder(const std::u16string& folder, std::u16string_view file) {
  if (folder.empty()) return std::u16string(file);
  std::u16string out = folder;
  if (out.back() != u'/' && out.back() != u'\\') out.push_back(u'/');
  out += file;
  return out;
}

}  // namespace

// The object registers its own address, so construction and destruction must stay paired.
GxAvaFont::GxAvaFont() : CQvObject(0, kMarker) { gx::RegisterObject(gx::ObjectKind::kAvailableFont, this); }

GxAvaFont::~GxAvaFont() { gx::UnregisterObject(gx::ObjectKind::kAvailableFont, this); }

GxFontReg& GxFontReg::Get() {
  // Never destroyed: the library's unload step clears it after function-local
  // statics may already be gone.
  static auto* registry = new GxFontReg;
  return *registry;
}

GxFontReg::GxFontReg() {
  // Every slot holds a font object from the start; count_ alone tells how many are in use.
  for (auto& f : builtIn_) f = std::make_unique<CQvFont>();
}

GxFontReg::~GxFontReg() = default;

void GxFontReg::Clear() {
  // The counter also moves in Init and on each attempt to load a built-in font, even one that
  // fails.
  ++generation_;
  // New objects replace the old ones, so pointers handed out by BuiltIn or BuiltInByName end here,
  // as do those to listed fonts.
  for (auto& f : builtIn_) f = std::make_unique<CQvFont>();
  count_ = 0;
  fonts_.clear();
  defaultTrueType_ = nullptr;
  fontsFolder_.clear();
  replacementPath_.clear();
  replacements_.clear();
}

// ---- Built-in fonts ------------------------------------------------------------------------

template <class Load>
bool GxFontReg::AddBuiltInWith(std::u16string_view name, bool asDefault, Load load) {
  // A font of exactly the same name is reloaded in its own slot; this comparison, unlike the one
  // in LoadFont, respects case.
  int slot = -1;
  for (int i = 0; i < count_; ++i)
    if (builtIn_[i]->name == name) slot = i;
  bool added = false;
  const int countBefore = count_;
  if (slot < 0) {
    // The default belongs in slot 0, the slot LoadFont falls back to, and replaces whatever is
    // there.
    if (asDefault) {
      slot = 0;
      if (count_ == 0) count_ = 1;
    } else if (count_ < kMaxBuiltIn) {
      slot = count_++;
      added = true;
    } else {
      // With the table full, a new name takes over slot 0.
      slot = 0;
    }
  }
  CQvFont& font = *builtIn_[static_cast<std::size_t>(slot)];
  ++generation_;
  font.Close();
  if (load(font)) {
    font.SetName(name);
    return true;
  }
  font.Close();
  // A slot opened for this font is given back, so count_ is again what it was before the call. In
  // an empty table the default raised the count without setting `added`, hence the second test.
  if (added) --count_;
  if (asDefault && countBefore == 0) count_ = 0;
  return false;
}

bool GxFontReg::AddResFont(std::u16string_view name, int resourceId, bool asDefault) {
  std::size_t size = 0;
  const unsigned char* image = BuiltInFontImage(resourceId, size);
  if (!image) return false;
  return AddBuiltInWith(name, asDefault, [&](CQvFont& f) { return f.LoadFromMemory(image, size); });
}

bool GxFontReg::AddBinFont(std::u16string_view name, const void* image, std::size_t size) {
  return AddBuiltInWith(name, false, [&](CQvFont& f) { return f.LoadFromMemory(image, size); });
}

bool GxFontReg::AddFileFont(std::u16string_view name, const std::u16string& path) {
  return AddBuiltInWith(name, false, [&](CQvFont& f) { return f.LoadFile(path, true); });
}

CQvFont* GxFontReg::BuiltIn(int index) const {
  // A negative index asks for the font in the last used slot; with an empty table it stays
  // negative and gives null.
  if (index < 0) index = count_ - 1;
  if (index < 0 || index >= count_) return nullptr;
  return builtIn_[static_cast<std::size_t>(index)].get();
}

CQvFont* GxFontReg::BuiltInByName(std::u16string_view name) const {
  for (int i = 0; i < count_; ++i)
    if (builtIn_[static_cast<std::size_t>(i)]->name == name) return builtIn_[static_cast<std::size_t>(i)].get();
  return nullptr;
}

// ---- Available fonts --------------------------------------------------------------------------

GxAvaFont* GxFontReg::AddAvailable(bool trueType, std::u16string_view name, std::u16string_view file,
                                   std::int32_t size, const std::string& path) {
  auto f = std::make_unique<GxAvaFont>();
  f->trueType = trueType;
  f->name = std::u16string(name);
  f->file = std::u16string(file);
  f->fileSize = size;
  f->path = path;
  // The key is the position counted from 1. It stays right only while entries are appended and
  // never removed singly or reordered.
  f->key = static_cast<std::int64_t>(fonts_.size()) + 1;
  fonts_.push_back(std::move(f));
  // The list holds pointers, so this address survives later growth; Clear and Init end it.
  return fonts_.back().get();
}

GxAvaFont* GxFontReg::Next(const GxAvaFont* font) const {
  if (!font || font->key < 1) return nullptr;
  // A key counted from 1 is also the index of the following entry: key 1 sits at index 0, and
  // index 1 is next. The entry at key - 1 must be this very object, so a font that is not in the
  // list gives null.
  const auto i = static_cast<std::size_t>(font->key);
  if (i > fonts_.size() || fonts_[i - 1].get() != font || i == fonts_.size()) return nullptr;
  return fonts_[i].get();
}

void GxFontReg::Init(const std::u16string& fontsFolder) {
  ++generation_;
  // Built-in fonts and replacement pairs are left alone; only the found fonts are rebuilt.
  fonts_.clear();
  defaultTrueType_ = nullptr;
  fontsFolder_ = fontsFolder;
  // Stroke-font files: the header names them; an unreadable one goes by its title.
  std::vector<std::filesystem::path> files;
  // With an error code the iterator does not throw: a missing or unreadable folder just yields no
  // stroke fonts.
  std::error_code ec;
  const std::filesystem::path folder = FontNativePath(fontsFolder);
  if (!fontsFolder.empty()) {
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::filesystem::path& p = it->path();
      std::string ext = p.extension().string();
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext == ".vxg" && it->is_regular_file(ec)) files.push_back(p);
    }
  }
  // Directory order is unspecified. Sorting fixes the keys, and also which of two fonts with the
  // same name FindFont meets first.
  std::sort(files.begin(), files.end());
  for (const auto& p : files) {
    const std::u16string file = platform::Utf8ToUtf16Lossy(p.filename().string());
    std::u16string name;
    if (!CQvFont::ReadFileName(platform::Utf8ToUtf16Lossy(p.string()), name))
      name = platform::Utf8ToUtf16Lossy(p.stem().string());
    const auto size = std::filesystem::file_size(p, ec);
    // A size that cannot be read is stored as 0; the font is listed all the same.
    AddAvailable(false, name, file, ec ? 0 : static_cast<std::int32_t>(size & 0xFFFFFFFFu), p.string());
  }
  // The system's outline fonts, one entry per family.
  for (const GxSystemFontFile& f : ListSystemFontFiles()) {
    // Lower-cased because FindFont compares file names exactly.
    const std::u16string file = LowerText(platform::Utf8ToUtf16Lossy(std::filesystem::path(f.path).filename().string()));
    GxAvaFont* added = AddTrueTypeFamily(f.family, file, static_cast<std::int32_t>(f.size & 0xFFFFFFFFu), f.path);
    // The first family added serves as default until one named Arial turns up. Null means the file
    // brought no new family.
    if (added && (!defaultTrueType_ || SameNoCase(added->name, u"Arial"))) defaultTrueType_ = added;
  }
}

GxAvaFont* GxFontReg::AddTrueTypeFamily(std::u16string_view names, std::u16string_view file, std::int32_t size,
                                        const std::string& path) {
  std::vector<std::u16string> parts;
  // A file may hold several families: "MS Gothic & MS PGothic" becomes two entries that share file
  // and path. Trailing blanks go first so that they do not stick to the last part.
  if (names.find(u" & ") != std::u16string_view::npos) {
    std::u16string whole(names);
    while (!whole.empty() && whole.back() == u' ') whole.pop_back();
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = whole.find(u" & ", from);
      parts.push_back(whole.substr(from, at == std::u16string::npos ? std::u16string::npos : at - from));
      if (at == std::u16string::npos) break;
      from = at + 3;
    }
  } else {
    parts.emplace_back(names);
  }
  GxAvaFont* last = nullptr;
  for (const std::u16string& part : parts) {
    const std::u16string family = StripStyleWords(part);
    // Regular, bold and italic files reduce to the same family, so only the first one met is
    // listed.
    if (family.empty() || FindFont(family, 1)) continue;
    last = AddAvailable(true, family, file, size, path);
  }
  return last;
}

std::u16string GxFontReg::StripStyleWords(std::u16string_view face) {
  // Words are blanked only from the first blank on, so a face whose own first word is "Bold" keeps
  // it. "Arial Bold Italic" becomes "Arial".
  const std::size_t blank = face.find(u' ');
  if (blank == std::u16string_view::npos) return std::u16string(face);
  std::u16string text(face);
  // This must precede "Bold", which would otherwise be taken out alone and leave "Extra" behind.
  BlankOut(text, blank, u"Extra Bold");
  BlankOut(text, blank, u"Bold");
  BlankOut(text, blank, u"Italic");
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A blank is dropped before another blank or at the end, which closes the gaps left by the
    // removed words.
    if (text[i] == u' ' && (i + 1 == text.size() || text[i + 1] == u' ')) continue;
    out.push_back(text[i]);
  }
  return out;
}

namespace {
// The listed file a name with the extension `ext` is looked up as.
std::u16string FileLookedUp(std::u16string_view name, const std::u16string& ext) {
  const std::u16string_view part = FileNamePart(name);
  std::u16string wanted(part.substr(0, part.rfind(u'.')));
  // Names of shx and shp files are looked up as their vxg counterparts: "fonts/txt.shx" becomes
  // "txt.vxg".
  if (ext == u"shx" || ext == u"shp") {
    wanted += u".vxg";
  } else if (ext == u"ttf" || ext == u"ttc") {
    wanted += u"." + ext;
  }
  return wanted;
}
}  // namespace

std::u16string GxFontReg::LookupKey(std::u16string_view name) {
  const std::u16string ext = FontExtension(name);
  // The prefix keeps family names and file names apart, so a family can never share a key with a
  // file of the same spelling.
  return ext.empty() ? u"n" + std::u16string(name) : u"f" + FileLookedUp(name, ext);
}

GxAvaFont* GxFontReg::FindFont(std::u16string_view name, int kind) const {
  // Kind 0 accepts both sorts, 1 only TrueType and 2 only stroke fonts.
  if (kind < 0 || kind > 2) return nullptr;
  const std::u16string ext = FontExtension(name);
  if (ext.empty()) {
    for (const auto& f : fonts_) {
      if (kind == 1 && !f->trueType) continue;
      if (kind == 2 && f->trueType) continue;
      if (SameNoCase(f->name, name)) return f.get();
    }
    return nullptr;
  }
  const std::u16string wanted = FileLookedUp(name, ext);
  // File names compare exactly; the kind does not filter here.
  for (const auto& f : fonts_)
    if (f->file == wanted) return f.get();
  return nullptr;
}

int GxFontReg::LoadFont(CQvFont& font, std::u16string_view name, bool wantTrueType, GxFontSource* source) const {
  GxFontSource from;
  // 0 means the requested font was loaded, 1 the default TrueType font was used, 2 the last
  // resort. The lambda lets every early return still pass through the assignment to `source`.
  const int result = [&] {
    // Built-in fonts take part only when TrueType is not asked for, and then they win over a
    // listed font of the same name.
    if (!wantTrueType) {
      for (int i = 0; i < count_; ++i) {
        const CQvFont& b = *builtIn_[static_cast<std::size_t>(i)];
        if (SameNoCase(b.name, name) && font.CopyFrom(b)) {
          from = {GxFontSource::kBuiltIn, i};
          return 0;
        }
      }
    }
    GxAvaFont* found = FindFont(name, wantTrueType ? 1 : 2);
    // If the preferred kind has no such family the other kind will do. For a name with an
    // extension both calls search alike.
    if (!found) found = FindFont(name, wantTrueType ? 2 : 1);
    // Kept for the fallback cases, so the caller can tell a font that was listed but did not open
    // from one not found (-1).
    const int listed = found ? static_cast<int>(found->key) : -1;
    if (found) {
      const bool opened = found->trueType
                              ? font.OpenTrueType(found->name, found->file)
                              : font.LoadFile(found->path.empty() ? JoinFolder(fontsFolder_, found->file)
                                                                  : platform::Utf8ToUtf16Lossy(found->path),
                                              false);
      if (opened) {
        from = {GxFontSource::kFound, static_cast<int>(found->key)};
        return 0;
      }
    }
    if (wantTrueType && defaultTrueType_) {
      font.OpenTrueType(defaultTrueType_->name, defaultTrueType_->file);
      from = {GxFontSource::kFallback, listed};
      return 1;
    }
    if (count_ > 0) {
      font.CopyFrom(*builtIn_[0]);
      from = {GxFontSource::kFallback, listed};
    } else {
      // With no built-in font either, the target is left closed and `from` keeps its initial
      // value.
      font.Close();
    }
    return 2;
  }();
  if (source) *source = from;
  return result;
}

// ---- Replacement pairs ---------------------------------------------------------------------

bool GxFontReg::LoadReplacements(const std::u16string& path) {
  replacements_.clear();
  // The path is stored before the file is opened, so SaveReplacements can write there even if
  // there was nothing to read. The old pairs are gone in either case.
  replacementPath_ = path;
  std::FILE* f = std::fopen(FontNativePath(path).c_str(), "rb");
  if (!f) return false;
  char line[kMaxReplacementLine + 1];
  while (std::fgets(line, sizeof line, f)) {
    std::string text(line);
    // Read as text: a CR LF line end counts as one character, so an empty line of a
    // CR LF file ends the table as well.
    if (text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n') text.erase(text.size() - 2, 1);
    // An empty line ends the table.
    if (text.size() < 2) break;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::u16string wide = gx::text::AnsiToUtf16(text);
    const std::size_t semi = wide.find(u';');
    if (semi == std::u16string::npos) continue;
    std::u16string replacement;
    // Only the first semicolon separates; later ones are removed. "a;b;c" gives the name "a" and
    // the replacement "bc".
    for (std::size_t i = semi + 1; i < wide.size(); ++i)
      if (wide[i] != u';') replacement.push_back(wide[i]);
    // A pair needs both halves; a line such as ";b" or "a;" is passed over and reading goes on.
    if (semi == 0 || replacement.empty()) continue;
    replacements_.emplace_back(wide.substr(0, semi), replacement);
  }
  std::fclose(f);
  return true;
}

bool GxFontReg::SaveReplacements() const {
  // With no pairs or no path nothing is written, so an existing file keeps its contents.
  if (replacements_.empty() || replacementPath_.empty()) return false;
  std::string out;
  for (const auto& [name, replacement] : replacements_) {
    std::string a = gx::text::Utf16ToAnsi(name);
    std::string b = gx::text::Utf16ToAnsi(replacement);
    // The limit applies to the converted bytes, not to the UTF-16 characters.
    if (a.size() > kMaxReplacementLine) a.resize(kMaxReplacementLine);
    if (b.size() > kMaxReplacementLine) b.resize(kMaxReplacementLine);
    // The file is shared with Windows installations, which write text mode.
    out += a + ";" + b + "\r\n";
  }
  return WriteWholeFile(FontNativePath(replacementPath_), out);
}

void GxFontReg::AddReplacement(std::u16string_view name, std::u16string_view replacement) {
  // Pairs are kept in the order added, without a check for duplicates, and reach the file only
  // through SaveReplacements.
  replacements_.emplace_back(name, replacement);
}
