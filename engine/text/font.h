#pragma once
// The engine's font: character outlines read from a stroke-font file (VXFONT,
// extension vxg) or memory image, copied from a built-in font, or taken from a
// TrueType face. Characters of an open file are decoded when first asked for.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/text/font_char.h"
#include "shared/util/qv_object.h"

class GxTrueTypeFace;

class CQvFont : public CQvObject {
 public:
  static constexpr std::int16_t kMarker = 3241;
  static constexpr std::size_t kHeaderSize = 100;
  static constexpr std::size_t kEntrySize = 6;
  /// Point bytes one character record may hold.
  static constexpr std::size_t kMaxRecordPointBytes = 10000;
  /// Characters taken from the header's font name.
  static constexpr std::size_t kMaxHeaderName = 30;

  CQvFont();
  ~CQvFont() override;
  CQvFont(const CQvFont&) = delete;
  CQvFont& operator=(const CQvFont&) = delete;

  /// Opens a VXFONT file. With `preload` every character is decoded and the file
  /// closed; otherwise it stays open and characters are decoded on first use.
  bool LoadFile(const std::u16string& path, bool preload);
  /// Loads a VXFONT image of `size` bytes, decoding everything; no record is read
  /// beyond the image.
  bool LoadFromMemory(const void* image, std::size_t size);
  /// Makes this font a copy of another vector font; true when it has characters.
  bool CopyFrom(const CQvFont& other);
  /// Opens a TrueType face by family name (bold and italic as requested by the
  /// fields); `file` names the font file when known.
  bool OpenTrueType(std::u16string_view face, std::u16string_view file);
  /// Releases the characters, the file and the face; the object stays usable.
  void Close();

  /// The record of a code; a missing code gives the default box when asked, else null.
  const CQvFontChar* GetChar(std::uint32_t code, bool useDefault);
  /// The record whose stored name equals the text (vector fonts), else the default box.
  const CQvFontChar* FindCharByName(std::u16string_view name, std::uint16_t* code = nullptr);
  /// True when the file title (or, for a memory image, the name) matches the file
  /// name without folder, extension and letter case.
  bool MatchesFile(std::u16string_view file) const;
  void SetName(std::u16string_view text);
  /// 0 (proportional) to 3; else refused.
  bool SetMonoWidth(double value);
  bool IsOpen() const;
  /// The file-name part of the font's file, with extension.
  std::u16string GetFileTitle() const;
  /// The font name in a file's 100-byte header (magic not checked); false when the
  /// file cannot be opened or is shorter.
  static bool ReadFileName(const std::u16string& path, std::u16string& name);

  std::size_t CharCount() const { return trueType ? 0 : table_.size(); }
  std::size_t DecodedCount() const { return decoded_; }
  /// The code of table entry `i` (vector fonts).
  std::uint16_t CodeAt(std::size_t i) const { return i < table_.size() ? table_[i].code : 0; }

  std::u16string name;
  std::u16string fileName;
  bool outline = false;
  bool pointFlags = false;
  bool trueType = false;
  bool bold = false;
  bool italic = false;
  double monoWidth = 0.0;
  std::int64_t version = 0;
  double divisor = 1.0;

 private:
  struct Entry {
    std::uint16_t code = 0;
    std::int64_t position = 0;
    std::unique_ptr<CQvFontChar> ch;
  };

  void Reset();
  bool ReadHeader(const std::uint8_t* header);
  // Decodes entry `index` from the open file, or from the image when given.
  bool LoadChar(std::size_t index, const std::uint8_t* image = nullptr, std::size_t imageSize = 0);
  CQvFontChar* Lookup(std::uint32_t code);
  CQvFontChar* TrueTypeChar(std::uint32_t code);

  std::vector<Entry> table_;
  std::FILE* file_ = nullptr;
  std::size_t decoded_ = 0;
  std::unique_ptr<GxTrueTypeFace> face_;
  bool ttOpen_ = false;
  std::unordered_map<std::uint32_t, std::unique_ptr<CQvFontChar>> ttChars_;
  CQvFontChar default_;
};

/// A path of the engine (Windows or native) as a file-system path string.
std::string FontNativePath(std::u16string_view path);
