#include "engine/raster/picture_ops.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/database/image_filling.h"
#include "engine/raster/dib.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

// Records keep paths in their stored (possibly Windows) form; the file call maps them.
void* LoadDibPicture(std::u16string_view stored) {
  const auto utf8 = platform::Utf16ToUtf8(stored);
  if (!utf8) return nullptr;
  const auto path = platform::Utf8ToUtf16(platform::MapPath(*utf8).string());
  if (!path) return nullptr;
  auto dib = std::make_unique<CQvDib>();
  return dib->Load(*path) ? dib.release() : nullptr;
}

void* CopyDibPicture(const void* source) {
  auto dib = std::make_unique<CQvDib>();
  return dib->Copy(*static_cast<const CQvDib*>(source)) ? dib.release() : nullptr;
}

void FreeDibPicture(void* picture) { delete static_cast<CQvDib*>(picture); }

// Rows as a DIB keeps them (bottom row first), padded to 4 bytes; data that is
// shorter than the rows it must fill makes no picture.
void* DibFromPixels(int width, int height, int bitsPerPixel, const void* data, std::size_t size) {
  if (width <= 0 || height <= 0) return nullptr;
  const std::uint64_t need = std::uint64_t(CQvDib::StrideFor(width, bitsPerPixel)) * std::uint32_t(height);
  if (size < need) return nullptr;
  auto dib = std::make_unique<CQvDib>();
  return dib->Create(width, height, bitsPerPixel, nullptr, data, false) ? dib.release() : nullptr;
}

bool DibPixelSize(const void* picture, int& width, int& height) {
  const auto* dib = static_cast<const CQvDib*>(picture);
  if (!dib->IsValid()) return false;
  width = dib->Width();
  height = int(dib->RowCount());
  return true;
}

std::vector<std::uint8_t> DibToBmp(const void* picture) {
  const auto* dib = static_cast<const CQvDib*>(picture);
  if (!dib->IsValid()) return {};
  std::vector<std::uint8_t> image(dib->GetPackedBmp(nullptr, false));
  dib->GetPackedBmp(image.data(), false);
  // The colour count must name the table written, which the reader takes as given.
  const std::uint32_t entries = std::uint32_t(dib->PaletteSize());
  std::memcpy(image.data() + CQvDib::kFileHeaderSize + offsetof(GxBitmapInfoHeader, clrUsed), &entries, 4);
  return image;
}

void* DibFromBmp(const std::uint8_t* data, std::size_t size) {
  auto dib = std::make_unique<CQvDib>();
  return dib->LoadPackedDib(data, size, true, false) && dib->IsValid() ? dib.release() : nullptr;
}

}  // namespace

namespace gx::raster {

void InstallPictureOps() {
  GxPictureOps ops;
  ops.load = &LoadDibPicture;
  ops.copy = &CopyDibPicture;
  ops.free = &FreeDibPicture;
  ops.fromPixels = &DibFromPixels;
  // A host bitmap handle is a Windows object with no counterpart here.
  ops.fromBitmap = nullptr;
  ops.pixelSize = &DibPixelSize;
  ops.toBmp = &DibToBmp;
  ops.fromBmp = &DibFromBmp;
  RegisterPictureOps(ops);
}

}  // namespace gx::raster
