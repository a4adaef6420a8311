#pragma once
// CQvDib: the engine's in-memory raster picture, laid out as a Windows
// device-independent bitmap (40-byte info header, 256-entry colour table, pixel
// rows padded to 4 bytes). BMP files are read and written here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GxPaintDevice;

#pragma pack(push, 1)
/// BITMAPINFOHEADER, byte for byte as in a BMP file.
struct GxBitmapInfoHeader {
  std::uint32_t size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows stored top-down
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t clrUsed = 0;
  std::uint32_t clrImportant = 0;
};
/// RGBQUAD: blue, green, red, reserved.
struct GxRgbQuad {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;
};
#pragma pack(pop)
static_assert(sizeof(GxBitmapInfoHeader) == 40, "the BMP info header is 40 bytes");

/// Where DrawTo puts a picture (device pixels, y growing downwards).
struct CQvDibDrawArgs {
  GxPaintDevice* dc = nullptr;
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;  // 0, 0: the picture's own size
  std::uint32_t anchor = 0;  // without a target size: 0 centre on (x, y), else lower-left corner
  std::uint8_t clip = 0;
  std::int32_t clipLeft = 0, clipRight = 0, clipTop = 0, clipBottom = 0;  // inclusive
};

class CQvDib {
 public:
  static constexpr std::uint16_t kBmpSignature = 0x4D42;  // "BM"
  static constexpr std::uint32_t kFileHeaderSize = 14;
  static constexpr std::uint32_t kInfoHeaderSize = 40;
  // Largest pixel block Create makes.
  static constexpr std::uint64_t kMaxImageBytes = 0xFA587103ull;
  // Most bytes deflate makes of one packed byte (a long run of one value).
  static constexpr std::uint32_t kZlibMaxRatio = 1032;

  CQvDib();
  CQvDib(const CQvDib&) = delete;
  CQvDib& operator=(const CQvDib&) = delete;
  ~CQvDib();
  /// True while `p` is a picture that exists: hosts hand pictures in as bare
  /// pointers, and a stale one must be refused rather than read.
  static bool IsLive(const void* p);

  /// Empties the picture; the display attributes stay.
  void Clear();
  /// A new picture: width and height above 1, 1, 4, 8, 24 or 32 bits; palette
  /// (2, 16 or 256 entries by depth) or a default one; pixels (stride * height
  /// bytes) or zeros.
  bool Create(int width, int height, int bitsPerPixel, const GxRgbQuad* palette = nullptr,
              const void* pixels = nullptr, bool topDown = false);
  /// A deep copy of `source`, display attributes included; false when the copy fails.
  bool Copy(const CQvDib& source);

  /// Reads a picture file (a path on this system): BMP here, other formats
  /// through the image-format bridge when it is loaded.
  bool Load(std::u16string_view path);
  /// The BMP reader over a whole file image in memory (32-bit pictures are made
  /// opaque where their alpha is 0, then premultiplied when the table exists).
  bool LoadBmpImage(const std::uint8_t* data, std::size_t size);
  /// Writes the picture by extension: BMP here, others through the bridge.
  bool Save(std::u16string_view path) const;
  bool SaveBmp(std::u16string_view path) const;

  /// A packed DIB: with `hasFileHeader` a BMP file image, otherwise the info
  /// header first; `reduce32` turns 32-bit pixels into 24-bit ones.
  bool LoadPackedDib(const std::uint8_t* data, std::size_t size, bool hasFileHeader, bool reduce32);
  /// The BMP file image: its size, written into `out` when given.
  std::size_t GetPackedBmp(std::uint8_t* out, bool headerOnly) const;
  /// {uint32 unpacked length, uint32 packed length, zlib bytes} holding a BMP file image.
  bool LoadCompressedBmp(const std::uint8_t* data, std::size_t size);

  /// Pixels of columns col0..col1 and picture rows top0..top1 (counted from the top,
  /// inclusive) as 0xAARRGGBB, top row first, with the draw mode's alpha: pixels of
  /// the transparent colour (mode 1) get 0, mode 2 the constant alpha, a 32-bit
  /// picture in mode 0 its own alpha, everything else 255. False on an empty
  /// picture, a range outside it or an unknown depth.
  bool ToArgb(int col0, int col1, int top0, int top1, std::vector<std::uint32_t>& out) const;
  /// Draws onto the view's paint device (defined with the view, which owns the
  /// device): into the target size or at the picture's own size, only the part
  /// inside the clip rectangle; false when nothing was drawn.
  bool DrawTo(const CQvDibDrawArgs& args) const;
  /// The picture stretched over (0, 0, width, height) of the device, at most its
  /// own size taken from it.
  bool Draw(GxPaintDevice& dc, int width, int height) const;

  /// Copies the pixel data out; `flip` reverses the row order.
  void CopyBits(void* out, bool flip) const;
  /// Copies rowCount rows of the current stride from `in`, last input row first.
  void SetBitsFlipped(const void* in);

  /// This picture becomes the 8-bit grey form of `source` (1, 8, 24 or 32 bits).
  bool ToGray(const CQvDib& source);
  bool ToGray();
  /// Resamples in place; without the bridge bilinear and for 8-bit pictures only.
  bool Resize(int width, int height, int filter);
  /// Rotation by `radians` (0: nothing to do), half turn and flips go through
  /// the bridge; false without the library.
  bool Rotate(double radians);
  bool Rotate180();
  bool FlipVertical();
  bool FlipHorizontal();
  /// This picture becomes a w x h 24-bit resampling of the quadrilateral
  /// `corners` (x, y pairs in source pixels) of a 24 or 32-bit source.
  bool CopyQuad(const CQvDib& source, int width, int height, const double corners[8]);

  // Pixel access in memory rows; no bounds checks (the callers check).
  std::uint8_t GetPixel8(int x, int row) const { return bits_[Offset(row) + x]; }
  void SetPixel8(int x, int row, std::uint8_t v) { bits_[Offset(row) + x] = v; }
  void GetPixel24(int x, int row, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const;
  void SetPixel24(int x, int row, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  void GetPixel32(int x, int row, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, std::uint8_t& a) const;
  int GetPixel1(int x, int row) const { return bits_[Offset(row) + x / 8] & (0x80 >> (x % 8)); }
  bool GetPaletteEntry(int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const;
  bool SetPaletteEntry(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  std::uint32_t GetPaletteColour(int index) const;
  /// Palette entries that matter at this depth: 2, 16, 256 or 0.
  int PaletteSize() const { return PaletteEntriesFor(header_.bitCount); }

  std::uint32_t GetHeaderSize() const;
  bool IsValid() const { return bits_ && header_.width > 0 && rowCount_ > 0; }
  double GetAspect() const { return rowCount_ ? double(header_.width) / rowCount_ : 1e9; }

  const GxBitmapInfoHeader& Header() const { return header_; }
  const GxRgbQuad* Palette() const { return palette_; }
  const std::uint8_t* Bits() const { return bits_.get(); }
  std::uint8_t* Bits() { return bits_.get(); }
  int Width() const { return header_.width; }
  std::uint32_t RowCount() const { return rowCount_; }
  int BitsPerPixel() const { return header_.bitCount; }
  std::uint32_t Stride() const { return stride_; }
  std::uint32_t ImageSize() const { return header_.sizeImage; }
  std::uint32_t FileSize() const { return fileSize_; }
  bool TopDown() const { return header_.height < 0; }

  static int PaletteEntriesFor(int bitsPerPixel);
  static std::uint32_t StrideFor(int width, int bitsPerPixel);

  // Display attributes (kept by Clear).
  std::uint32_t drawMode = 0;  // 0 opaque, 1 transparent colour, 2 constant alpha
  std::uint32_t transparentColour = 0xFFFFFF;
  std::uint8_t alpha = 128;
  std::int32_t highlight = 0;
  double displayAngle = 0.0;

 private:
  std::size_t Offset(int row) const { return std::size_t(row) * stride_; }
  // Takes header, colour table and pixels of a BMP file image already checked
  // against its length; `usedOnly` reads biClrUsed entries when that is set.
  bool ReadBmpBody(const std::uint8_t* data, std::size_t size, bool usedColours, bool fixAlpha);

  GxBitmapInfoHeader header_;
  GxRgbQuad palette_[256] = {};
  std::unique_ptr<std::uint8_t[]> bits_;
  std::uint32_t stride_ = 0;
  std::uint32_t fileSize_ = 0;
  std::uint32_t rowCount_ = 0;
};

/// Grey level of one colour: 0.299 R + 0.587 G + 0.114 B, rounded, at most 255.
std::uint8_t GreyOf(std::uint8_t r, std::uint8_t g, std::uint8_t b);
/// The characters after the last '.', at most 5, lower-cased; empty when the
/// path has no '.' or is at most 2 characters long.
std::u16string GetFileExtension(std::u16string_view path);

/// The premultiplication table (entry [a * 256 + c] = c * a / 255 rounded) built
/// at start-up; null before.
const std::uint8_t* PremultiplyTable();
void BuildPremultiplyTable();
void FreePremultiplyTable();
