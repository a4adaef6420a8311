/*
 * Holds one uncompressed bitmap in memory, its rows padded to four bytes, with loading, saving,
 * pixel access and conversion. BMP data is parsed here, while other formats and most resizing go
 * through the image library when it is loaded. Rows are addressed in memory order, and the sign of
 * the header's height tells whether the first one is the top or the bottom; ToArgb turns that into
 * rows counted from the top. Header, stride, row count and pixel buffer must agree, so they are
 * set together after the new buffer has been obtained. The draw settings are separate and survive
 * Clear and Create.
 */
#include "engine/raster/dib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <unordered_set>
#include <vector>

#include <zlib.h>

#include "engine/geometry/quad.h"
#include "engine/raster/image_bridge.h"
#include "platform/core/text.h"
#include "shared/geometry/ge_point.h"
#include "shared/util/file_replacer.h"

namespace {

// Held by a pointer that is never destroyed: the library's unload step frees it from
// the library's own exit handler, which may run after this file's statics are gone.
std::unique_ptr<std::uint8_t[]>& Premultiply() {
  static auto* table = new std::unique_ptr<std::uint8_t[]>();
  return *table;
}

// The constructor adds each picture's address and the destructor removes it, so IsLive can judge a
// pointer without reading through it.
std::unordered_set<const void*>& LivePictures() {
  // Never destroyed: pictures held by other statics may outlive any order of teardown.
  static auto* live = new std::unordered_set<const void*>;
  return *live;
}

std::unique_ptr<std::uint8_t[]> AllocateDibBytes(std::size_t n) {
  // Returns null instead of throwing when memory runs out, which callers turn into a false result.
  // Asking for zero bytes still gives a real block.
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[n ? n : 1]);
}

// Assembled from single bytes, so the data needs no alignment.
std::uint16_t BmpU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t BmpU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
void PutBmpU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
void PutBmpU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

std::optional<std::string> DibFsPath(std::u16string_view path) { return platform::Utf16ToUtf8(path); }

// The greyscale palette 4 and 8-bit pictures get when none is given.
void FillDibGreyRamp(GxRgbQuad* palette) {
  for (int i = 0; i < 256; ++i) palette[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
}

}  // namespace

CQvDib::CQvDib() { LivePictures().insert(this); }
CQvDib::~CQvDib() { LivePictures().erase(this); }
bool CQvDib::IsLive(const void* p) { return p && LivePictures().count(p) != 0; }

int CQvDib::PaletteEntriesFor(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// Rounds the row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which take 3 words or
// 12 bytes. The product is formed in 64 bits so that a large width cannot wrap; the width must not
// be negative.
std::uint32_t CQvDib::StrideFor(int width, int bitsPerPixel) {
  if (bitsPerPixel == 32) return std::uint32_t(width) * 4u;
  return std::uint32_t(((std::uint64_t(bitsPerPixel) * std::uint32_t(width) + 31) / 32) * 4);
}

// Leaves drawMode, transparentColour, alpha and the other draw settings as they are; Create and
// the loaders depend on this to keep a picture's settings while its pixels change.
void CQvDib::Clear() {
  header_ = GxBitmapInfoHeader{};
  std::fill(std::begin(palette_), std::end(palette_), GxRgbQuad{});
  bits_.reset();
  stride_ = 0;
  fileSize_ = 0;
  rowCount_ = 0;
}

bool CQvDib::Create(int width, int height, int bitsPerPixel, const GxRgbQuad* palette, const void* pixels,
                    bool topDown) {
  // A picture one pixel wide or high is refused as well as an empty one.
  if (width <= 1 || height <= 1) return false;
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
    return false;
  const std::uint32_t stride = StrideFor(width, bitsPerPixel);
  const std::uint64_t bytes = std::uint64_t(stride) * std::uint32_t(height);
  if (bytes > kMaxImageBytes) return false;
  // Obtained before Clear, so that a failure up to here leaves the old picture whole. `palette`
  // and `pixels` must not point into this picture, because Clear runs before they are copied.
  auto block = AllocateDibBytes(bytes);
  if (!block) return false;
  Clear();
  header_.size = kInfoHeaderSize;
  header_.width = width;
  // A negative height marks rows stored from the top down; rowCount_ below holds the plain count.
  header_.height = topDown ? -height : height;
  header_.planes = 1;
  header_.bitCount = std::uint16_t(bitsPerPixel);
  header_.sizeImage = std::uint32_t(bytes);
  header_.xPelsPerMeter = header_.yPelsPerMeter = 5905;
  const int entries = PaletteEntriesFor(bitsPerPixel);
  if (palette) {
    std::memcpy(palette_, palette, sizeof(GxRgbQuad) * entries);
  } else if (bitsPerPixel == 1) {
    // Entry 0 is already black after Clear, so two-colour pictures get black and white.
    palette_[1] = {255, 255, 255, 0};
  } else if (entries) {
    FillDibGreyRamp(palette_);
  }
  // `pixels` must hold stride * height bytes, row padding included.
  if (pixels)
    std::memcpy(block.get(), pixels, bytes);
  else
    std::memset(block.get(), 0, bytes);
  bits_ = std::move(block);
  stride_ = stride;
  rowCount_ = std::uint32_t(height);
  return true;
}

// The new block is filled before any member changes, so running out of memory leaves this picture
// as it was. A source without pixels copies as one without pixels, and the draw settings come
// along.
bool CQvDib::Copy(const CQvDib& source) {
  if (&source == this) return true;
  std::unique_ptr<std::uint8_t[]> block;
  if (source.bits_) {
    block = AllocateDibBytes(source.header_.sizeImage);
    if (!block) return false;
    std::memcpy(block.get(), source.bits_.get(), source.header_.sizeImage);
  }
  header_ = source.header_;
  std::memcpy(palette_, source.palette_, sizeof palette_);
  bits_ = std::move(block);
  stride_ = source.stride_;
  fileSize_ = source.fileSize_;
  rowCount_ = source.rowCount_;
  drawMode = source.drawMode;
  transparentColour = source.transparentColour;
  alpha = source.alpha;
  highlight = source.highlight;
  displayAngle = source.displayAngle;
  return true;
}

bool CQvDib::Load(std::u16string_view path) {
  Clear();
  const auto fs = DibFsPath(path);
  if (!fs) return false;
  std::ifstream in(*fs, std::ios::binary);
  if (!in) return false;
  // The whole file is read even when the image library will open it again by its path, since its
  // length is recorded as fileSize_.
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() > 0xFFFFFFFFull) return false;
  const std::uint32_t size = std::uint32_t(data.size());
  if (GetFileExtension(path) == u"bmp") {
    if (!LoadBmpImage(data.data(), data.size())) return false;
    // Set after loading, because LoadBmpImage clears the picture and this field with it.
    fileSize_ = size;
    return true;
  }
  if (!gx::raster::ImageLibLoaded()) return false;
  if (!gx::raster::LoadFreeImage(*this, path)) return false;
  fileSize_ = size;
  return true;
}

// `usedColours` lets the header's colour count set the length of the colour table; otherwise it is
// the full table for the depth. `fixAlpha` adjusts the fourth byte of 32-bit pixels. Nothing in
// this picture changes until the checks have passed.
bool CQvDib::ReadBmpBody(const std::uint8_t* data, std::size_t size, bool usedColours, bool fixAlpha) {
  // Every count and offset is checked against the data before anything is read:
  // a file may declare more than it holds.
  if (size < kFileHeaderSize + kInfoHeaderSize) return false;
  if (BmpU16(data) != kBmpSignature) return false;
  const std::uint8_t* info = data + kFileHeaderSize;
  if (BmpU32(info) != kInfoHeaderSize) return false;
  GxBitmapInfoHeader h;
  std::memcpy(&h, info, sizeof h);
  if (h.compression != 0 && h.compression != 3) return false;
  int entries = 0;
  switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
      // Capped at 257 before the cast, since a huge count would turn negative as an int; 257 is
      // just enough to fail the next test.
      entries = (usedColours && h.clrUsed) ? int(std::min<std::uint32_t>(h.clrUsed, 257)) : PaletteEntriesFor(h.bitCount);
      if (entries > 256) return false;  // more colours than a colour table holds
      break;
    case 16:
    case 24:
    case 32: break;
    default: return false;
  }
  // INT32_MIN has no positive counterpart, so negating it on the next line would overflow.
  if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return false;
  const std::uint32_t rows = std::uint32_t(h.height < 0 ? -h.height : h.height);
  const std::uint32_t stride = StrideFor(h.width, h.bitCount);
  const std::uint64_t bytes = std::uint64_t(stride) * rows;
  if (bytes > kMaxImageBytes) return false;
  const std::size_t tableAt = kFileHeaderSize + kInfoHeaderSize;
  const std::size_t pixelsAt = tableAt + std::size_t(entries) * 4;
  // pixelsAt is compared with size first, so the subtraction cannot wrap below zero.
  if (bytes > 2 && (pixelsAt > size || size - pixelsAt < bytes)) return false;
  std::unique_ptr<std::uint8_t[]> block;
  if (bytes > 2) {
    block = AllocateDibBytes(bytes);
    if (!block) return false;
    std::memcpy(block.get(), data + pixelsAt, bytes);
  }
  Clear();
  header_ = h;
  header_.compression = 0;
  header_.sizeImage = std::uint32_t(bytes);
  if (entries) std::memcpy(palette_, data + tableAt, std::size_t(entries) * 4);
  stride_ = stride;
  rowCount_ = rows;
  bits_ = std::move(block);
  // An alpha of 0 is taken as opaque before the colours are scaled; otherwise files that leave the
  // fourth byte at 0 would come out wholly black. With the table built, alpha 128 turns 200 into
  // 100; without it the colours stay unscaled.
  if (fixAlpha && h.bitCount == 32 && bits_) {
    const std::uint8_t* table = PremultiplyTable();
    for (std::uint32_t r = 0; r < rows; ++r) {
      std::uint8_t* p = bits_.get() + std::size_t(r) * stride;
      for (int x = 0; x < h.width; ++x, p += 4) {
        if (p[3] == 0) p[3] = 255;
        if (table) {
          const std::size_t a = std::size_t(p[3]) * 256;
          p[0] = table[a + p[0]];
          p[1] = table[a + p[1]];
          p[2] = table[a + p[2]];
        }
      }
    }
  }
  return true;
}

bool CQvDib::LoadBmpImage(const std::uint8_t* data, std::size_t size) {
  Clear();
  return data && ReadBmpBody(data, size, true, true);
}

// Other formats need the image library; without it they fail and no file is written here.
bool CQvDib::Save(std::u16string_view path) const {
  if (GetFileExtension(path) == u"bmp") return SaveBmp(path);
  return gx::raster::ImageLibLoaded() && gx::raster::SaveFreeImage(*this, path);
}

// Called with a null `out` it just returns the size needed, so callers ask first and then pass a
// buffer of that length.
std::size_t CQvDib::GetPackedBmp(std::uint8_t* out, bool headerOnly) const {
  const std::uint32_t entries = std::uint32_t(PaletteSize());
  // The pixels follow the headers and the colour table at 4 bytes an entry: 1024 bytes for 256
  // colours, none for 24 and 32 bits.
  const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize + 4 * entries;
  const std::size_t total = headerOnly ? offset : std::size_t(offset) + header_.sizeImage;
  if (!out) return total;
  PutBmpU16(out, kBmpSignature);
  // The full file size is written even when only the headers are asked for.
  PutBmpU32(out + 2, offset + header_.sizeImage);
  PutBmpU32(out + 6, 0);
  PutBmpU32(out + 10, offset);
  // The colour count names the table written: a picture read from a file that declared
  // another count would otherwise be read back with its pixels taken from elsewhere.
  GxBitmapInfoHeader written = header_;
  written.clrUsed = entries;
  std::memcpy(out + kFileHeaderSize, &written, kInfoHeaderSize);
  std::memcpy(out + kFileHeaderSize + kInfoHeaderSize, palette_, 4 * entries);
  if (!headerOnly && bits_) std::memcpy(out + offset, bits_.get(), header_.sizeImage);
  return total;
}

bool CQvDib::SaveBmp(std::u16string_view path) const {
  if (!bits_) return false;
  const auto fs = DibFsPath(path);
  if (!fs) return false;
  // The first call measures and the second writes, both with the same headerOnly value so that the
  // sizes agree.
  std::vector<std::uint8_t> image(GetPackedBmp(nullptr, false));
  GetPackedBmp(image.data(), false);
  return WriteWholeFile(*fs, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

// Reads a bitmap from memory, with or without the leading file header; `reduce32` stores 32-bit
// pixels as 24-bit ones. The picture is cleared first, so a failure leaves it empty.
bool CQvDib::LoadPackedDib(const std::uint8_t* data, std::size_t size, bool hasFileHeader, bool reduce32) {
  Clear();
  if (!data) return false;
  std::size_t at = 0;
  if (hasFileHeader) {
    if (size < kFileHeaderSize || BmpU16(data) != kBmpSignature) return false;
    at = kFileHeaderSize;
  }
  // `at` is no larger than size here, as the branch above checked, so the subtraction cannot wrap.
  if (size - at < kInfoHeaderSize || BmpU32(data + at) != kInfoHeaderSize) return false;
  GxBitmapInfoHeader h;
  std::memcpy(&h, data + at, sizeof h);
  if (h.compression != 0 && h.compression != 3) return false;
  int entries = 0;
  switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
      entries = h.clrUsed ? int(std::min<std::uint32_t>(h.clrUsed, 257)) : PaletteEntriesFor(h.bitCount);
      if (entries > 256) return false;
      break;
    case 16:
    case 24:
    case 32: break;
    default: return false;
  }
  if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return false;
  const std::uint32_t rows = std::uint32_t(h.height < 0 ? -h.height : h.height);
  const std::size_t tableAt = at + kInfoHeaderSize;
  const std::size_t pixelsAt = tableAt + std::size_t(entries) * 4;
  const std::uint32_t srcStride = StrideFor(h.width, h.bitCount);
  const std::uint64_t srcBytes = std::uint64_t(srcStride) * rows;
  if (srcBytes > kMaxImageBytes) return false;
  const bool reduce = reduce32 && h.bitCount == 32;
  // Source and stored rows may differ: 3 pixels take 12 bytes at either depth, but 5 pixels take
  // 20 bytes at 32 bits and 16 at 24.
  const std::uint32_t stride = reduce ? StrideFor(h.width, 24) : srcStride;
  const std::uint64_t bytes = std::uint64_t(stride) * rows;
  const bool withPixels = bytes >= 4;
  // Compared with srcBytes, the length in the data, and not with the shorter reduced length.
  if (withPixels && (pixelsAt > size || size - pixelsAt < srcBytes)) return false;
  std::unique_ptr<std::uint8_t[]> block;
  if (withPixels) {
    block = AllocateDibBytes(bytes);
    if (!block) return false;
    if (reduce) {
      // Clears the padding at the row ends, which the pixel loop does not write.
      std::memset(block.get(), 0, bytes);
      for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint8_t* s = data + pixelsAt + std::size_t(r) * srcStride;
        std::uint8_t* d = block.get() + std::size_t(r) * stride;
        // Takes the first three of each four bytes, blue, green and red, and drops the alpha.
        for (int x = 0; x < h.width; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
      }
    } else {
      std::memcpy(block.get(), data + pixelsAt, bytes);
    }
  }
  header_ = h;
  header_.compression = 0;
  // The header must name the reduced depth, because the pixel and stride code goes by it.
  if (reduce) header_.bitCount = 24;
  header_.sizeImage = std::uint32_t(bytes);
  if (entries) std::memcpy(palette_, data + tableAt, std::size_t(entries) * 4);
  stride_ = stride;
  rowCount_ = rows;
  bits_ = std::move(block);
  return true;
}

// The data starts with two 32-bit lengths, unpacked and then packed, and the zlib stream follows
// at byte 8.
bool CQvDib::LoadCompressedBmp(const std::uint8_t* data, std::size_t size) {
  Clear();
  if (!data || size < 8) return false;
  const std::uint32_t unpacked = BmpU32(data);
  const std::uint32_t packed = BmpU32(data + 4);
  // The data holds at least 8 bytes at this point, so size - 8 cannot wrap.
  if (packed > size - 8 || unpacked > kMaxImageBytes) return false;
  // zlib unpacks at most about 1032 bytes from each packed one: a length the packed
  // bytes cannot give is refused before its buffer is made.
  if (unpacked / kZlibMaxRatio > packed) return false;
  std::vector<std::uint8_t> out(std::size_t(unpacked) + 32);
  uLongf outLength = uLongf(out.size());
  // The stream must give exactly the length announced; the 32 spare bytes let a slightly longer
  // one unpack and fail the comparison.
  if (uncompress(out.data(), &outLength, data + 8, uLong(packed)) != Z_OK || outLength != unpacked) return false;
  // The header's colour count is ignored here and alpha bytes stay as stored, unlike in
  // LoadBmpImage.
  return ReadBmpBody(out.data(), unpacked, false, false);
}

// `out` must have room for the whole picture, padding included.
void CQvDib::CopyBits(void* out, bool flip) const {
  if (!bits_ || !out) return;
  auto* d = static_cast<std::uint8_t*>(out);
  if (!flip) {
    std::memcpy(d, bits_.get(), header_.sizeImage);
    return;
  }
  // Whole rows change places while the bytes inside a row keep their order: of 10 rows, row 0 goes
  // to row 9.
  for (std::uint32_t r = 0; r < rowCount_; ++r)
    std::memcpy(d + std::size_t(rowCount_ - 1 - r) * stride_, bits_.get() + std::size_t(r) * stride_, stride_);
}

// The counterpart of CopyBits with flip. `in` must hold rowCount_ rows of stride_ bytes and must
// not be this picture's own buffer, as rows would be overwritten before they are read.
void CQvDib::SetBitsFlipped(const void* in) {
  if (!bits_ || !in) return;
  const auto* s = static_cast<const std::uint8_t*>(in);
  for (std::uint32_t r = 0; r < rowCount_; ++r)
    std::memcpy(bits_.get() + std::size_t(r) * stride_, s + std::size_t(rowCount_ - 1 - r) * stride_, stride_);
}

// Does no checks: the picture must be 24-bit and have pixels, and x and row must lie inside it.
// `row` counts in memory order, and the bytes are stored blue first.
void CQvDib::GetPixel24(int x, int row, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const {
  const std::uint8_t* p = bits_.get() + Offset(row) + 3 * std::size_t(x);
  b = p[0];
  g = p[1];
  r = p[2];
}

void CQvDib::SetPixel24(int x, int row, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::uint8_t* p = bits_.get() + Offset(row) + 3 * std::size_t(x);
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

// The same preconditions as GetPixel24, for 32-bit pictures. Colours that the loader has scaled by
// alpha come back scaled.
void CQvDib::GetPixel32(int x, int row, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, std::uint8_t& a) const {
  const std::uint8_t* p = bits_.get() + Offset(row) + 4 * std::size_t(x);
  b = p[0];
  g = p[1];
  r = p[2];
  a = p[3];
}

bool CQvDib::GetPaletteEntry(int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const {
  // Limited to the entries this depth has, so pictures without a palette refuse any index.
  if (index < 0 || index >= PaletteSize()) return false;
  r = palette_[index].red;
  g = palette_[index].green;
  b = palette_[index].blue;
  return true;
}

bool CQvDib::SetPaletteEntry(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  if (index < 0 || index >= PaletteSize()) return false;
  palette_[index].red = r;
  palette_[index].green = g;
  palette_[index].blue = b;
  return true;
}

// Looks at the fixed 256-entry array whatever the depth, and packs red lowest: red 1, green 2,
// blue 3 give 0x030201.
std::uint32_t CQvDib::GetPaletteColour(int index) const {
  if (index < 0 || index > 255) return 0;
  const GxRgbQuad& q = palette_[index];
  return std::uint32_t(q.red) | (std::uint32_t(q.green) << 8) | (std::uint32_t(q.blue) << 16);
}

std::uint32_t CQvDib::GetHeaderSize() const { return kInfoHeaderSize + 4u * std::uint32_t(PaletteSize()); }

std::uint8_t GreyOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // The three weights add up to 1 and the 0.5 rounds: pure red gives 76.245 + 0.5 and so 76. The
  // limit of 255 guards the narrowing to a byte.
  const int v = int(0.299 * r + 0.587 * g + 0.114 * b + 0.5);
  return std::uint8_t(std::min(v, 255));
}

bool CQvDib::ToGray(const CQvDib& source) {
  // Create below would wipe the source's pixels if it were this picture, so that case goes through
  // a copy.
  if (&source == this) return ToGray();
  const int bpp = source.BitsPerPixel();
  if ((bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) || !source.IsValid()) return false;
  const int w = source.Width();
  const int h = int(source.RowCount());
  // Create with no palette installs the grey ramp, which makes a pixel's index equal to its grey
  // value.
  if (!Create(w, h, 8, nullptr, nullptr, source.TopDown())) return false;
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t r = 0, g = 0, b = 0, a = 0;
      if (bpp == 1 || bpp == 8) {
        const int index = bpp == 1 ? (source.GetPixel1(x, row) ? 1 : 0) : source.GetPixel8(x, row);
        source.GetPaletteEntry(index, r, g, b);
      } else if (bpp == 24) {
        source.GetPixel24(x, row, r, g, b);
      } else {
        source.GetPixel32(x, row, r, g, b, a);
      }
      SetPixel8(x, row, GreyOf(r, g, b));
    }
  }
  return true;
}

bool CQvDib::ToGray() {
  CQvDib source;
  // The copy has to exist before anything changes, so running out of memory leaves the picture in
  // colour.
  if (!source.Copy(*this)) return false;
  return ToGray(source);
}

bool CQvDib::Resize(int width, int height, int filter) {
  if (gx::raster::ImageLibLoaded()) {
    // The library reads from a copy because its result is written into this same picture.
    CQvDib source;
    if (!source.Copy(*this)) return false;
    return gx::raster::RescaleFreeImage(*this, source, width, height, filter);
  }
  // Without the library: bilinear, for 8-bit pictures only.
  if (BitsPerPixel() != 8 || !IsValid() || width <= 1 || height <= 1) return false;
  CQvDib source;
  if (!source.Copy(*this)) return false;
  if (!Create(width, height, 8, nullptr, nullptr, source.TopDown())) return false;
  drawMode = source.drawMode;
  transparentColour = source.transparentColour;
  alpha = source.alpha;
  const int w = source.Width();
  const int h = int(source.RowCount());
  for (int y = 0; y < height; ++y) {
    // Scaled by h - 1 so that the row below always exists: with 10 source rows and 5 new ones, y =
    // 4 gives 7.2, a mix of rows 7 and 8 weighted 0.8 and 0.2.
    const double sy = double(y) * (h - 1) / height;
    const int y0 = int(sy);
    const int y1 = std::min(y0 + 1, h - 1);
    const double fy = sy - y0;
    for (int x = 0; x < width; ++x) {
      const double sx = double(x) * (w - 1) / width;
      const int x0 = int(sx);
      const int x1 = std::min(x0 + 1, w - 1);
      const double fx = sx - x0;
      // Blends along x on both rows first, then between the two results along y; the cast to a
      // byte truncates.
      const double top = source.GetPixel8(x0, y0) * (1 - fx) + source.GetPixel8(x1, y0) * fx;
      const double bottom = source.GetPixel8(x0, y1) * (1 - fx) + source.GetPixel8(x1, y1) * fx;
      SetPixel8(x, y, std::uint8_t(top * (1 - fy) + bottom * fy));
    }
  }
  return true;
}

// Fills a new 24-bit picture by mapping each of its pixels through the quad into the source.
// `corners` holds four x, y pairs in source pixels, with y counted in memory rows.
bool CQvDib::CopyQuad(const CQvDib& source, int width, int height, const double corners[8]) {
  const int bpp = source.BitsPerPixel();
  if ((bpp != 24 && bpp != 32) || !source.IsValid() || &source == this) return false;
  CQvDib out;
  if (!out.Create(width, height, 24, nullptr, nullptr, source.TopDown())) return false;
  GxQuad quad;
  quad.SetCorners(CGePoint(corners[0], corners[1]), CGePoint(corners[2], corners[3]),
                  CGePoint(corners[4], corners[5]), CGePoint(corners[6], corners[7]));
  const int step = bpp / 8;
  for (int i = 0; i < height; ++i) {
    for (int j = 0; j < width; ++j) {
      double x = 0, y = 0;
      // Uses pixel centres, so the first of 10 columns is sampled at u = 0.05.
      quad.UVtoXY((j + 0.5) / width, (i + 0.5) / height, x, y);
      // Truncation toward zero, as the picture is sampled; anything left of or
      // below the picture is white.
      if (x < 0 || y < 0 || x >= source.Width() || y >= double(source.RowCount())) {
        out.SetPixel24(j, i, 255, 255, 255);
        continue;
      }
      const std::uint8_t* p = source.Bits() + std::size_t(int(y)) * source.Stride() + std::size_t(int(x)) * step;
      // For a 32-bit source the fourth byte is ignored.
      out.SetPixel24(j, i, p[2], p[1], p[0]);
    }
  }
  // Copying also brings over the draw settings of `out`, which are those of a new picture, so
  // callers must set their own afterwards.
  return Copy(out);
}

std::u16string GetFileExtension(std::u16string_view path) {
  if (path.size() <= 2) return {};
  const std::size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  // At most five characters are kept, without the dot, so "a.jpeg2000" gives "jpeg2". Only ASCII
  // letters are lowered, which is enough for the comparisons made here.
  std::u16string ext(path.substr(dot + 1, 5));
  for (char16_t& c : ext)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return ext;
}

// Null until BuildPremultiplyTable has succeeded and again after FreePremultiplyTable; a pointer
// taken earlier is invalid once the table is freed.
const std::uint8_t* PremultiplyTable() { return Premultiply().get(); }

void BuildPremultiplyTable() {
  std::unique_ptr<std::uint8_t[]>& table = Premultiply();
  // Calling it again is harmless: an existing table stays, and so do pointers to it.
  if (table) return;
  table = AllocateDibBytes(65536);
  if (!table) return;
  // One row of 256 colours for each alpha, found at a * 256 + c; adding 0.5 rounds to the nearest
  // value.
  for (int a = 0; a < 256; ++a)
    for (int c = 0; c < 256; ++c) table[a * 256 + c] = std::uint8_t(c * a / 255.0 + 0.5);
}

void FreePremultiplyTable() { Premultiply().reset(); }

// Both ends of the column and row ranges are included, and `top` counts from the upper edge of the
// picture. `out` is emptied first, so it holds nothing after a failure.
bool CQvDib::ToArgb(int col0, int col1, int top0, int top1, std::vector<std::uint32_t>& out) const {
  out.clear();
  if (!IsValid() || col0 < 0 || col1 < col0 || col1 >= Width() || top0 < 0 || top1 < top0 ||
      std::uint32_t(top1) >= rowCount_)
    return false;
  const int bits = BitsPerPixel();
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  const std::size_t w = std::size_t(col1 - col0 + 1);
  out.resize(w * std::size_t(top1 - top0 + 1));
  // A 32-bit picture's own alpha counts in draw mode 0 alone; modes 1 and 2 start from opaque and
  // set alpha their own way below.
  const bool ownAlpha = bits == 32 && drawMode == 0;
  std::uint32_t* o = out.data();
  for (int top = top0; top <= top1; ++top) {
    // In a bottom-up picture of 10 rows, top 0 is memory row 9.
    const int row = TopDown() ? top : int(rowCount_) - 1 - top;
    const std::uint8_t* line = bits_.get() + Offset(row);
    for (int x = col0; x <= col1; ++x) {
      std::uint32_t r = 0, g = 0, b = 0, a = 255;
      auto fromPalette = [&](int index) {
        const GxRgbQuad& q = palette_[index & 255];
        r = q.red, g = q.green, b = q.blue;
      };
      switch (bits) {
        // The highest bit is the leftmost pixel: x = 10 is in byte 1, shifted down by 5.
        case 1: fromPalette((line[x / 8] >> (7 - x % 8)) & 1); break;
        // Two pixels share a byte, with the even column in the upper half.
        case 4: fromPalette(x % 2 ? line[x / 2] & 15 : line[x / 2] >> 4); break;
        case 8: fromPalette(line[x]); break;
        case 16: {
          // Five bits each of red, green and blue, the way 16-bit DIBs without masks hold them.
          const std::uint32_t v = std::uint32_t(line[2 * x]) | (std::uint32_t(line[2 * x + 1]) << 8);
          // Stretches 0..31 to 0..255, so full intensity stays full: 31 gives 255 and 16 gives
          // 131.
          r = ((v >> 10) & 31) * 255 / 31, g = ((v >> 5) & 31) * 255 / 31, b = (v & 31) * 255 / 31;
          break;
        }
        case 24: b = line[3 * x], g = line[3 * x + 1], r = line[3 * x + 2]; break;
        default:
          b = line[4 * x], g = line[4 * x + 1], r = line[4 * x + 2];
          if (ownAlpha) a = line[4 * x + 3];
          break;
      }
      // Compared with red in the lowest byte, the order transparentColour uses, while the output
      // word below has blue lowest.
      if (drawMode == 1 && (r | (g << 8) | (b << 16)) == (transparentColour & 0xFFFFFF)) a = 0;
      else if (drawMode == 2) a = alpha;
      *o++ = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return true;
}
