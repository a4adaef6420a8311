/*
 * Loads fonts and hands out their characters by code or by name. A VXFONT source passes through
 * ReadHeader, which sizes the table and sets the version, divisor and point flags that LoadChar
 * needs to decode a record; the entries are then filled with codes and absolute positions.
 * Decoding happens at load time or on the first lookup, which needs file_ to be still open. A
 * TrueType face bypasses the table: its glyphs are fetched one at a time and cached in ttChars_.
 * The trueType flag decides which path Lookup takes.
 */
#include "engine/text/font.h"

#include <algorithm>
#include <cstring>

#include "engine/core/object_registry.h"
#include "engine/text/ansi_text.h"
#include "engine/text/truetype_face.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

constexpr std::size_t kSearchBlock = 50;
constexpr std::size_t kMaxFontName = 63;
constexpr std::size_t kMaxRecordName = 60;
constexpr std::uint32_t kEmptySet = 0x2205;
constexpr std::uint32_t kSlashedO = 0x00D8;

// Built byte by byte, low byte first, so host byte order and alignment do not matter: 34 12 (hex)
// gives 0x1234.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::int16_t I16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// ANSI text of at most `limit` characters from a NUL-terminated field.
std::u16string FieldText(const std::uint8_t* p, std::size_t size, std::size_t limit) {
  // Without a NUL the search ends at p + size and the whole field is used. The limit is applied
  // after conversion, so it counts UTF-16 units, not bytes.
  const std::size_t n = std::find(p, p + size, 0) - p;
  std::u16string s = gx::text::AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(p), n));
  if (s.size() > limit) s.resize(limit);
  return s;
}

std::u16string FontLowerAscii(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

// The part after the last folder separator.
std::u16string_view FilePart(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::u16string_view WithoutExtension(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  return dot == std::u16string_view::npos ? name : name.substr(0, dot);
}

// Reads from a file or an image with a bound, so no record is read past the end.
class RecordReader {
 public:
  RecordReader(std::FILE* f, std::int64_t position) : file_(f) {
    ok_ = f && std::fseek(f, static_cast<long>(position), SEEK_SET) == 0;
  }
  RecordReader(const std::uint8_t* image, std::size_t size, std::int64_t position) : image_(image), size_(size) {
    // The sign is tested before the cast, which would turn a negative position into a huge one.
    // This keeps at_ <= size_, on which the subtraction in Read relies.
    ok_ = position >= 0 && static_cast<std::uint64_t>(position) <= size;
    at_ = ok_ ? static_cast<std::size_t>(position) : 0;
  }
  bool Read(void* out, std::size_t n) {
    // A failure sticks: after one short read, later reads fail too.
    if (!ok_) return false;
    if (file_) return ok_ = std::fread(out, 1, n, file_) == n;
    // Comparing with the bytes left, rather than testing at_ + n, cannot overflow.
    if (n > size_ - at_) return ok_ = false;
    std::memcpy(out, image_ + at_, n);
    at_ += n;
    return true;
  }

 private:
  std::FILE* file_ = nullptr;
  const std::uint8_t* image_ = nullptr;
  std::size_t size_ = 0;
  std::size_t at_ = 0;
  bool ok_ = false;
};

}  // namespace

std::string FontNativePath(std::u16string_view path) {
  return platform::MapPath(platform::Utf16ToUtf8Lossy(path)).string();
}

// Font handles are checked against the registry of live objects.
CQvFont::CQvFont() : CQvObject(0, kMarker) {
  default_.MakeBox(false);
  gx::RegisterObject(gx::ObjectKind::kFont, this);
}

CQvFont::~CQvFont() {
  Close();
  gx::UnregisterObject(gx::ObjectKind::kFont, this);
}

// Destroys the character records, so pointers obtained from GetChar into them are invalid
// afterwards. The header values and the trueType, bold and italic flags are kept.
void CQvFont::Close() {
  table_.clear();
  ttChars_.clear();
  decoded_ = 0;
  if (file_) std::fclose(file_);
  file_ = nullptr;
  face_.reset();
  ttOpen_ = false;
  name.clear();
  fileName.clear();
}

// Also returns what the header sets to its defaults; bold, italic and monoWidth survive, being the
// caller's choices.
void CQvFont::Reset() {
  Close();
  trueType = false;
  outline = false;
  pointFlags = false;
  version = 0;
  divisor = 1.0;
  default_.MakeBox(false);
}

// Can fail after version and name are already set, so the loaders call Reset when it returns
// false.
bool CQvFont::ReadHeader(const std::uint8_t* h) {
  if (std::memcmp(h, "VXFONT", 6) != 0) return false;
  if (h[6] < '0' || h[6] > '9' || h[7] < '0' || h[7] > '9') return false;
  const int v = (h[6] - '0') * 10 + (h[7] - '0');
  if (v > 2) return false;
  version = v;
  name = FieldText(h + 8, 48, kMaxHeaderName);
  const std::uint16_t n = U16(h + 56);
  const std::uint16_t d = U16(h + 58);
  // A divisor of 0 would make every coordinate infinite; such a file has none to give.
  if (d == 0) return false;
  divisor = d;
  outline = (h[60] & 1) != 0;
  // The sense is inverted: a zero byte means that each point carries a flag byte.
  pointFlags = h[68] == 0;
  table_.clear();
  table_.resize(n);
  return true;
}

bool CQvFont::LoadFile(const std::u16string& path, bool preload) {
  Reset();
  std::FILE* f = std::fopen(FontNativePath(path).c_str(), "rb");
  if (!f) return false;
  std::uint8_t header[kHeaderSize];
  if (std::fread(header, 1, kHeaderSize, f) != kHeaderSize || !ReadHeader(header)) {
    std::fclose(f);
    Reset();
    return false;
  }
  const std::int64_t base = U32(header + 64);
  std::vector<std::uint8_t> entries(table_.size() * kEntrySize);
  // A table that cannot be read whole leaves every entry without a record.
  if (!entries.empty() && std::fread(entries.data(), 1, entries.size(), f) == entries.size()) {
    for (std::size_t i = 0; i < table_.size(); ++i) {
      table_[i].code = U16(&entries[i * kEntrySize]);
      // Stored offsets are relative to base. The sum is made in 64 bits, so two large 32-bit
      // values cannot wrap.
      table_[i].position = base + U32(&entries[i * kEntrySize + 2]);
    }
  } else {
    for (Entry& e : table_) e.position = -1;
  }
  file_ = f;
  fileName = path;
  // A record that fails to decode here stays empty for good, because a later LoadChar finds no
  // open file.
  if (preload) {
    for (std::size_t i = 0; i < table_.size(); ++i) LoadChar(i);
    std::fclose(file_);
    file_ = nullptr;
  }
  return true;
}

bool CQvFont::LoadFromMemory(const void* image, std::size_t size) {
  Reset();
  const auto* img = static_cast<const std::uint8_t*>(image);
  if (!img || size < kHeaderSize || !ReadHeader(img)) {
    Reset();
    return false;
  }
  const std::int64_t base = U32(img + 64);
  // The size check above keeps this subtraction from wrapping. Ten entries need 60 bytes, so an
  // image of at least 160.
  const bool tableFits = table_.size() * kEntrySize <= size - kHeaderSize;
  for (std::size_t i = 0; i < table_.size(); ++i) {
    if (!tableFits) {
      table_[i].position = -1;
      continue;
    }
    const std::uint8_t* e = img + kHeaderSize + i * kEntrySize;
    table_[i].code = U16(e);
    table_[i].position = base + U32(e + 2);
  }
  // Single failures do not fail the load. No pointer into the image is kept, so the caller may
  // release it afterwards.
  for (std::size_t i = 0; i < table_.size(); ++i) LoadChar(i, img, size);
  fileName = u"<embedded>";
  return true;
}

// Reads a record in its stored order: head, optional name, one point count per polyline, then the
// points. The entry gets its character only after every read has succeeded, so a damaged record
// leaves it empty. An entry already decoded returns at once.
bool CQvFont::LoadChar(std::size_t index, const std::uint8_t* image, std::size_t imageSize) {
  if (index >= table_.size()) return false;
  Entry& e = table_[index];
  if (e.ch) return true;
  if (e.position < 0) return false;
  RecordReader r = image ? RecordReader(image, imageSize, e.position) : RecordReader(file_, e.position);
  std::uint8_t head[8];
  double width = 0, advance = 0;
  std::size_t polylines = 0;
  std::u16string recordName;
  // Version 1 has a five-byte head with one width that also serves as the advance; the others
  // store both and may add a name.
  if (version == 1) {
    if (!r.Read(head, 5)) return false;
    width = advance = I16(head);
    polylines = head[4];
  } else {
    if (!r.Read(head, 8)) return false;
    width = I16(head);
    advance = I16(head + 2);
    polylines = head[6];
    std::uint8_t nameBytes[256];
    if (head[7] > 0) {
      if (!r.Read(nameBytes, head[7])) return false;
      recordName = FieldText(nameBytes, head[7], kMaxRecordName);
    }
  }
  std::uint8_t countBytes[256];
  if (polylines > 0 && !r.Read(countBytes, polylines)) return false;
  std::vector<std::uint32_t> counts(countBytes, countBytes + polylines);
  std::size_t total = 0;
  for (std::uint32_t c : counts) total += c;
  const std::size_t pointSize = pointFlags ? 5 : 4;
  // A record that claims more points than a record may hold is damaged.
  if (total * pointSize > kMaxRecordPointBytes) return false;
  std::vector<std::uint8_t> raw(total * pointSize);
  if (!raw.empty() && !r.Read(raw.data(), raw.size())) return false;
  std::vector<std::int16_t> xy(total * 2);
  std::vector<std::uint8_t> flags(pointFlags ? total : 0);
  for (std::size_t i = 0; i < total; ++i) {
    const std::uint8_t* p = raw.data() + i * pointSize;
    xy[2 * i] = I16(p);
    xy[2 * i + 1] = I16(p + 2);
    if (pointFlags) flags[i] = p[4];
  }
  e.ch = CQvFontChar::FromRecord(xy.data(), pointFlags ? flags.data() : nullptr, counts, width, advance, divisor,
                                 std::move(recordName));
  ++decoded_;
  return true;
}

bool CQvFont::CopyFrom(const CQvFont& o) {
  // Empties this font first, so the source must be a different object.
  Close();
  name = o.name;
  fileName = o.fileName;
  outline = o.outline;
  pointFlags = o.pointFlags;
  trueType = o.trueType;
  bold = o.bold;
  italic = o.italic;
  version = o.version;
  divisor = o.divisor;
  decoded_ = o.decoded_;
  default_.MakeBox(false);
  table_.resize(o.table_.size());
  for (std::size_t i = 0; i < table_.size(); ++i) {
    table_[i].code = o.table_[i].code;
    table_[i].position = o.table_[i].position;
    table_[i].ch = std::make_unique<CQvFontChar>();
    if (o.table_[i].ch) {
      table_[i].ch->CopyFrom(*o.table_[i].ch);
    } else {
      // The copy has no file to decode from later, so a character the source has not decoded yet
      // becomes a box; decoded_ does not count it.
      table_[i].ch->MakeBox(true);
    }
  }
  return !table_.empty();
}

bool CQvFont::OpenTrueType(std::u16string_view face, std::u16string_view file) {
  // Clears name and fileName before the arguments are read, so these must not be views of this
  // font's own strings.
  Close();
  // The point flags are a property of vector font files: a face leaves them as
  // they were.
  trueType = true;
  outline = true;
  default_.MakeBox(true);
  name = std::u16string(face.substr(0, kMaxFontName));
  face_ = GxTrueTypeFace::Open(face, file, bold, italic);
  // trueType stays set after a failure; lookups then find nothing and GetChar can still give the
  // default box.
  if (!face_) return false;
  ttOpen_ = true;
  if (!file.empty()) fileName = std::u16string(file);
  return true;
}

CQvFontChar* CQvFont::TrueTypeChar(std::uint32_t code) {
  if (!ttOpen_ || code > 0xFFFF) return nullptr;
  auto it = ttChars_.find(code);
  if (it != ttChars_.end()) return it->second.get();
  std::uint32_t asked = code;
  // Faces without the empty-set sign draw the slashed O for the diameter.
  if (code == kEmptySet && face_ && !face_->HasChar(kEmptySet)) asked = kSlashedO;
  std::unique_ptr<CQvFontChar> ch = face_ ? face_->Glyph(asked) : nullptr;
  CQvFontChar* raw = ch.get();
  if (ch) ++decoded_;
  // A missing glyph is cached as null, so the face is asked once per code. The key is the
  // requested code, even when the slashed O was drawn for it.
  ttChars_[code] = std::move(ch);
  return raw;
}

CQvFontChar* CQvFont::Lookup(std::uint32_t code) {
  if (trueType) return TrueTypeChar(code);
  const std::size_t n = table_.size();
  if (n == 0 || code > 0xFFFF) return nullptr;
  // Entries are sorted by code: only a block whose last code reaches the wanted
  // one is scanned.
  std::size_t begin = 0;
  while (begin < n) {
    // Both ends are inclusive, so 120 entries are split into 0-50, 51-101 and 102-119.
    const std::size_t end = std::min(begin + kSearchBlock, n - 1);
    if (table_[end].code >= code && table_[end].position >= 0) {
      for (std::size_t i = begin; i <= end; ++i) {
        if (table_[i].code != code || table_[i].position < 0) continue;
        if (!table_[i].ch && !LoadChar(i)) return nullptr;
        return table_[i].ch.get();
      }
    }
    if (end == n - 1) break;
    begin = end + 1;
  }
  return nullptr;
}

const CQvFontChar* CQvFont::GetChar(std::uint32_t code, bool useDefault) {
  CQvFontChar* ch = Lookup(code);
  if (!ch) return useDefault ? &default_ : nullptr;
  if (monoWidth > 0.0) {
    // Changes the cached record itself, so setting monoWidth back to 0 does not restore the old
    // advance. Below 0.1 the advance is left alone, but the fitting still runs.
    if (monoWidth >= 0.1 && monoWidth <= 3.0) ch->advance = monoWidth;
    ch->FitMonoWidth();
  }
  return ch;
}

// Tests entries in table order and decodes them on the way, so a miss can decode the whole font.
// The first match wins, and code is written only on a match.
const CQvFontChar* CQvFont::FindCharByName(std::u16string_view wanted, std::uint16_t* code) {
  if (!trueType) {
    for (std::size_t i = 0; i < table_.size(); ++i) {
      if (table_[i].position < 0) continue;
      if (!table_[i].ch && !LoadChar(i)) continue;
      if (table_[i].ch->name == wanted) {
        if (code) *code = table_[i].code;
        return table_[i].ch.get();
      }
    }
  }
  return &default_;
}

bool CQvFont::MatchesFile(std::u16string_view file) const {
  const std::u16string_view given = FilePart(file);
  // A name without a dot is taken as a font name: "Roman" is compared with name, but "x/Roman.vxg"
  // with the file title.
  if (given.find(u'.') == std::u16string_view::npos) return FontLowerAscii(given) == FontLowerAscii(name);
  const std::u16string_view own =
      fileName == u"<embedded>" ? WithoutExtension(name) : WithoutExtension(FilePart(fileName));
  return FontLowerAscii(WithoutExtension(given)) == FontLowerAscii(own);
}

void CQvFont::SetName(std::u16string_view text) {
  if (!text.empty()) name = std::u16string(text.substr(0, 62));
}

bool CQvFont::SetMonoWidth(double value) {
  // Written as a negated range so that NaN is refused too.
  if (!(value >= 0.0 && value <= 3.0)) return false;
  monoWidth = value;
  return true;
}

// For vector fonts this reports the open file, not whether characters exist: it is false after a
// preload or a load from memory.
bool CQvFont::IsOpen() const { return trueType ? ttOpen_ : file_ != nullptr; }

std::u16string CQvFont::GetFileTitle() const { return std::u16string(FilePart(fileName)); }

bool CQvFont::ReadFileName(const std::u16string& path, std::u16string& out) {
  out.clear();
  std::FILE* f = std::fopen(FontNativePath(path).c_str(), "rb");
  if (!f) return false;
  std::uint8_t header[kHeaderSize];
  const bool ok = std::fread(header, 1, kHeaderSize, f) == kHeaderSize;
  std::fclose(f);
  if (ok) out = FieldText(header + 8, 48, kMaxHeaderName);
  return ok;
}
