/*
 * Opens the FreeImage library at run time and passes pictures between CQvDib and the library's own
 * bitmaps. One handle, g_freeImage, is shared by all of it: ImageLibLoad or ImageLibLoadFile sets
 * it, ImageLibUnload clears it, and each operation finds its functions through it, so without the
 * handle no library call is made. Saving, rescaling, rotating and flipping build a temporary
 * library bitmap from the picture's rows, let the library work on it and release it again. Loading
 * goes the other way, through a packed DIB. The CQvDib methods at the end rely on the same
 * functions.
 */
#include "engine/raster/image_bridge.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/raster/dib.h"
#include "platform/core/text.h"
#include "shared/util/file_replacer.h"

namespace {

// The library's own types, as its documentation gives them (C calling
// convention on Linux, BOOL a 32-bit int, formats and filters plain ints).
struct FiBitmap;
using FiBool = std::int32_t;

// Null means the library is not open. Set only by ImageLibLoadFile and cleared only by
// ImageLibUnload.
void* g_freeImage = nullptr;

// Looked up on every call, so a library that lacks one function still serves
// the others; a missing function fails only its own operation.
template <typename Fn>
Fn FiLookup(const char* name) {
  // dlsym must not be given a null handle here: glibc takes it as RTLD_DEFAULT and would search
  // the whole process instead of the library.
  if (!g_freeImage) return nullptr;
  return reinterpret_cast<Fn>(dlsym(g_freeImage, name));
}

using AllocateFn = FiBitmap* (*)(int, int, int, unsigned, unsigned, unsigned);
using UnloadFn = void (*)(FiBitmap*);
using InfoHeaderFn = GxBitmapInfoHeader* (*)(FiBitmap*);
using BitsFn = std::uint8_t* (*)(FiBitmap*);
using UnsignedFn = unsigned (*)(FiBitmap*);
using PaletteFn = GxRgbQuad* (*)(FiBitmap*);

// Accepts null, so callers can hand over the result of a failed library call without testing it
// first.
void UnloadFiBitmap(FiBitmap* bitmap) {
  if (!bitmap) return;
  if (auto fn = FiLookup<UnloadFn>("FreeImage_Unload")) fn(bitmap);
}

// Rows of a library bitmap may be padded beyond the DIB stride: copy row by row.
unsigned FiPitchOf(FiBitmap* bitmap, unsigned fallback) {
  // The pitch is the byte distance from one library row to the next. If the function is missing,
  // the caller's own stride stands in for it.
  auto pitch = FiLookup<UnsignedFn>("FreeImage_GetPitch");
  return pitch ? pitch(bitmap) : fallback;
}

// The picture as a new library bitmap; `reverseRows` copies the last memory row first.
FiBitmap* DibToFiBitmap(const CQvDib& image, bool withPalette, bool reverseRows) {
  // All four functions and a valid picture are required before anything is allocated, so an early
  // return has nothing to release. The returned bitmap belongs to the caller, who must pass it to
  // UnloadFiBitmap.
  auto allocate = FiLookup<AllocateFn>("FreeImage_Allocate");
  auto bits = FiLookup<BitsFn>("FreeImage_GetBits");
  auto info = FiLookup<InfoHeaderFn>("FreeImage_GetInfoHeader");
  auto colours = FiLookup<UnsignedFn>("FreeImage_GetColorsUsed");
  if (!allocate || !bits || !info || !colours || !image.IsValid()) return nullptr;
  FiBitmap* bitmap = allocate(image.Width(), int(image.RowCount()), image.BitsPerPixel(), 0, 0, 0);
  if (!bitmap) return nullptr;
  GxBitmapInfoHeader* h = info(bitmap);
  const unsigned used = colours(bitmap);
  // Both colour counts are set to what the library itself reports for the new bitmap, so header
  // and table agree.
  h->clrUsed = used;
  h->clrImportant = used;
  std::uint8_t* out = bits(bitmap);
  const unsigned pitch = FiPitchOf(bitmap, image.Stride());
  const std::uint32_t rows = image.RowCount();
  // The smaller of the two row lengths is copied, so neither the source row nor the target row is
  // overrun when their padding differs.
  const unsigned rowBytes = std::min(pitch, image.Stride());
  for (std::uint32_t r = 0; r < rows; ++r) {
    // With 5 rows and reverseRows set, target row 0 takes source row 4 and target row 4 takes
    // source row 0.
    const std::uint32_t from = reverseRows ? rows - 1 - r : r;
    std::memcpy(out + std::size_t(r) * pitch, image.Bits() + std::size_t(from) * image.Stride(), rowBytes);
  }
  // Only 8-bit pictures get their table copied, as a full 256 entries. Callers that only move or
  // resample the stored values pass withPalette as false.
  if (withPalette && image.BitsPerPixel() == 8) {
    if (auto palette = FiLookup<PaletteFn>("FreeImage_GetPalette")) {
      if (GxRgbQuad* p = palette(bitmap)) std::memcpy(p, image.Palette(), 256 * sizeof(GxRgbQuad));
    }
  }
  return bitmap;
}

// Copies `rows` rows of a library bitmap into the picture's own rows.
bool RowsFromFiBitmap(CQvDib& image, FiBitmap* bitmap) {
  // The picture must already have the size and depth of the bitmap: the loop runs over the
  // picture's own row count and does not ask the library for its height. The picture's palette is
  // left as it is.
  auto bits = FiLookup<BitsFn>("FreeImage_GetBits");
  if (!bits || !bits(bitmap)) return false;
  const unsigned pitch = FiPitchOf(bitmap, image.Stride());
  const unsigned rowBytes = std::min(pitch, image.Stride());
  for (std::uint32_t r = 0; r < image.RowCount(); ++r)
    std::memcpy(image.Bits() + std::size_t(r) * image.Stride(), bits(bitmap) + std::size_t(r) * pitch, rowBytes);
  return true;
}

// Gives no value when the path cannot be converted; loading and saving then return false before
// they touch the library.
std::optional<std::string> BridgeUtf8(std::u16string_view path) { return platform::Utf16ToUtf8(path); }

}  // namespace

namespace gx::raster {

bool ImageLibLoadFile(const std::string& file) {
  // Built before the handle is tested, so the table exists even when no library is found.
  BuildPremultiplyTable();
  // A second call keeps the library that is already open, whatever file it names.
  if (g_freeImage) return true;
  // RTLD_NOW resolves the library's symbols here, so a missing dependency fails the open and not
  // some later call. RTLD_LOCAL keeps its names out of the global scope, which is why they are
  // reached through FiLookup.
  g_freeImage = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!g_freeImage) return false;
  // The argument 1 asks FreeImage to use its built-in plugins only and load no external ones.
  if (auto init = FiLookup<void (*)(FiBool)>("FreeImage_Initialise")) init(1);
  return true;
}

bool ImageLibLoad(std::string_view engineFolder) {
  // Needed here as well as in ImageLibLoadFile, because the environment variable below can end the
  // call before that function runs.
  BuildPremultiplyTable();
  if (const char* hide = std::getenv("VEXTRAL64_NO_FREEIMAGE"); hide && std::strcmp(hide, "1") == 0) return false;
  std::string local(engineFolder);
  // An empty folder goes straight to the bare name. A name without a slash makes dlopen search the
  // system's library paths, while one with a slash opens just that file.
  if (!local.empty()) {
    // Without the separator "/opt/app" would give "/opt/applibfreeimage.so.3".
    if (local.back() != '/') local += '/';
    local += "libfreeimage.so.3";
    if (ImageLibLoadFile(local)) return true;
  }
  return ImageLibLoadFile("libfreeimage.so.3");
}

bool ImageLibUnload() {
  // The table goes even when no library was open, since loading builds it in that case too.
  FreePremultiplyTable();
  if (!g_freeImage) return false;
  // The library must shut down while its code is still mapped, so this comes before dlclose.
  if (auto deinit = FiLookup<void (*)()>("FreeImage_DeInitialise")) deinit();
  const bool closed = dlclose(g_freeImage) == 0;
  // Cleared even if dlclose reports a failure, so no later lookup uses the old handle.
  g_freeImage = nullptr;
  return closed;
}

bool ImageLibLoaded() { return g_freeImage != nullptr; }

bool LoadFreeImage(CQvDib& image, std::u16string_view path) {
  const auto file = BridgeUtf8(path);
  if (!g_freeImage || !file) return false;
  auto fileType = FiLookup<int (*)(const char*, int)>("FreeImage_GetFileType");
  auto fromName = FiLookup<int (*)(const char*)>("FreeImage_GetFIFFromFilename");
  auto canRead = FiLookup<FiBool (*)(int)>("FreeImage_FIFSupportsReading");
  auto load = FiLookup<FiBitmap* (*)(int, const char*, int)>("FreeImage_Load");
  auto info = FiLookup<InfoHeaderFn>("FreeImage_GetInfoHeader");
  // The file's own signature decides first, and the name is asked only when that gives -1, the
  // library's code for an unknown format. A PNG named "a.jpg" is therefore read as a PNG.
  int format = fileType ? fileType(file->c_str(), 0) : -1;
  if (format == -1) format = fromName ? fromName(file->c_str()) : -1;
  if (format == -1 || !canRead || !canRead(format) || !load || !info) return false;
  FiBitmap* bitmap = load(format, file->c_str(), 0);
  if (!bitmap) return false;
  // Copied by value, because the header lives inside the bitmap and the depth is still needed
  // after the bitmap is released.
  const GxBitmapInfoHeader h = *info(bitmap);
  const int bpp = h.bitCount;
  // A palette depth uses the header's count when it lies in 1..256, otherwise the full table for
  // that depth. Other depths have no table.
  const int entries = (bpp == 1 || bpp == 4 || bpp == 8)
                          ? (h.clrUsed && h.clrUsed <= 256 ? int(h.clrUsed) : CQvDib::PaletteEntriesFor(bpp))
                          : 0;
  const bool known = entries > 0 || bpp == 16 || bpp == 24 || bpp == 32;
  // Create makes no 16-bit pictures; build those (and every other) through the
  // packed reader, which takes header, table and rows as the library gives them.
  bool ok = false;
  // Unknown depths and empty sizes fall through with ok still false, so the bitmap is released on
  // the common path below.
  if (known && h.width > 0 && h.height != 0) {
    const std::uint32_t rows = std::uint32_t(h.height < 0 ? -h.height : h.height);
    const std::uint32_t stride = CQvDib::StrideFor(h.width, bpp);
    const std::size_t bytes = std::size_t(stride) * rows;
    if (bytes > 3) {
      // The block is a 40-byte header, the colour table and the rows. An 8-bit picture with 256
      // entries, a stride of 12 and 2 rows takes 40 + 1024 + 24 = 1088 bytes.
      std::string packed(40 + 4 * std::size_t(entries) + bytes, '\0');
      auto* p = reinterpret_cast<std::uint8_t*>(packed.data());
      GxBitmapInfoHeader copy = h;
      // The copied header must describe this block: 40 bytes long, the table size chosen above and
      // uncompressed rows. LoadPackedDib finds the rows by these values.
      copy.size = 40;
      copy.clrUsed = std::uint32_t(entries);
      copy.compression = 0;
      std::memcpy(p, &copy, 40);
      if (entries) {
        auto palette = FiLookup<PaletteFn>("FreeImage_GetPalette");
        if (palette && palette(bitmap)) std::memcpy(p + 40, palette(bitmap), 4 * std::size_t(entries));
      }
      auto bits = FiLookup<BitsFn>("FreeImage_GetBits");
      if (bits && bits(bitmap)) {
        const unsigned pitch = FiPitchOf(bitmap, stride);
        for (std::uint32_t r = 0; r < rows; ++r)
          std::memcpy(p + 40 + 4 * entries + std::size_t(r) * stride, bits(bitmap) + std::size_t(r) * pitch,
                      std::min(pitch, stride));
        ok = image.LoadPackedDib(p, packed.size(), false, false);
      }
    }
  }
  UnloadFiBitmap(bitmap);
  if (ok && bpp == 32) {
    // The three colour bytes are replaced through the table row of their alpha; the alpha byte
    // stays. With alpha 128 and a colour byte of 200 the index is 128 * 256 + 200 = 32968. If
    // there is no table, the colours stay as loaded.
    if (const std::uint8_t* table = PremultiplyTable()) {
      for (std::uint32_t r = 0; r < image.RowCount(); ++r) {
        std::uint8_t* px = image.Bits() + std::size_t(r) * image.Stride();
        for (int x = 0; x < image.Width(); ++x, px += 4) {
          const std::size_t a = std::size_t(px[3]) * 256;
          px[0] = table[a + px[0]];
          px[1] = table[a + px[1]];
          px[2] = table[a + px[2]];
        }
      }
    }
  }
  return ok;
}

// Extensions are compared in lower case only. Each extension offered by GetImageSaveFilter has a
// code here; keep the two in step.
int SaveFormatOf(std::u16string_view path) {
  const std::u16string ext = GetFileExtension(path);
  if (ext == u"bmp") return 0;
  if (ext == u"png") return 13;
  if (ext == u"gif") return 25;
  if (ext == u"jpg" || ext == u"jpeg" || ext == u"jif" || ext == u"jpe") return 2;
  if (ext == u"tif" || ext == u"tiff") return 18;
  return -1;
}

bool SaveFreeImage(const CQvDib& image, std::u16string_view path) {
  const auto file = BridgeUtf8(path);
  const int format = SaveFormatOf(path);
  if (!g_freeImage || !file || format < 0) return false;
  struct FiMemory;
  auto open = FiLookup<FiMemory* (*)(std::uint8_t*, std::uint32_t)>("FreeImage_OpenMemory");
  auto close = FiLookup<void (*)(FiMemory*)>("FreeImage_CloseMemory");
  auto save = FiLookup<FiBool (*)(int, FiBitmap*, FiMemory*, int)>("FreeImage_SaveToMemory");
  auto acquire = FiLookup<FiBool (*)(FiMemory*, std::uint8_t**, std::uint32_t*)>("FreeImage_AcquireMemory");
  if (!open || !close || !save || !acquire) return false;
  // Rows go over in memory order and with the palette, since an 8-bit file needs its colours.
  FiBitmap* bitmap = DibToFiBitmap(image, true, false);
  if (!bitmap) return false;
  FiMemory* memory = open(nullptr, 0);
  if (!memory) {
    UnloadFiBitmap(bitmap);
    return false;
  }
  bool ok = false;
  // The library writes into memory: the file itself is written by the replacement, whose
  // every write is checked, so a full disk keeps the old picture and leaves no half file.
  if (format == 25 && image.BitsPerPixel() != 8) {
    // GIF holds palette pictures only: reduce the colours first.
    auto quantize = FiLookup<FiBitmap* (*)(FiBitmap*, int)>("FreeImage_ColorQuantize");
    if (FiBitmap* reduced = quantize ? quantize(bitmap, 0) : nullptr) {
      ok = save(25, reduced, memory, 0) != 0;
      UnloadFiBitmap(reduced);
    }
  } else {
    ok = save(format, bitmap, memory, 0) != 0;
  }
  UnloadFiBitmap(bitmap);
  std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
  // The acquired pointer refers to the memory stream's own buffer and is not a copy.
  if (ok) ok = acquire(memory, &bytes, &size) != 0 && bytes && size > 0;
  if (ok) {
    // If any step fails, Commit is not reached and the function returns false.
    FileReplacer replacer(*file);
    ok = replacer.Begin() && replacer.Write(bytes, size) && replacer.Commit();
  }
  // Closed only after the replacement is written, because closing frees the buffer that bytes
  // points into.
  close(memory);
  return ok;
}

bool RescaleFreeImage(CQvDib& image, const CQvDib& source, int width, int height, int filter) {
  // Maps the engine's filter numbers to the library's. Filter 3, the default of an image
  // reference, becomes the library's 1, which is bicubic.
  static constexpr int kLibraryFilter[6] = {0, 2, 3, 1, 4, 5};
  // A filter outside 0..5 gives an unscaled copy of the source and works without the library.
  if (filter < 0 || filter > 5) return image.Copy(source);
  // A size from a damaged file is refused before the library allocates it.
  if (width <= 1 || height <= 1 ||
      std::uint64_t(CQvDib::StrideFor(width, source.BitsPerPixel())) * std::uint32_t(height) > CQvDib::kMaxImageBytes)
    return false;
  auto rescale = FiLookup<FiBitmap* (*)(FiBitmap*, int, int, int)>("FreeImage_Rescale");
  if (!rescale) return false;
  FiBitmap* bitmap = DibToFiBitmap(source, false, false);
  if (!bitmap) return false;
  // The source is only read. The target picture is created after the library has succeeded, so a
  // failed rescale leaves it untouched.
  FiBitmap* scaled = rescale(bitmap, width, height, kLibraryFilter[filter]);
  bool ok = scaled && image.Create(width, height, source.BitsPerPixel(), nullptr, nullptr, false) &&
            RowsFromFiBitmap(image, scaled);
  UnloadFiBitmap(scaled);
  UnloadFiBitmap(bitmap);
  return ok;
}

bool RotateFreeImage(CQvDib& image, const CQvDib& source, double degrees) {
  auto rotate = FiLookup<FiBitmap* (*)(FiBitmap*, double, const void*)>("FreeImage_Rotate");
  auto info = FiLookup<InfoHeaderFn>("FreeImage_GetInfoHeader");
  if (!rotate || !info) return false;
  // The library takes the first memory row as the bottom one. A top-down picture is reversed on
  // the way in, otherwise it would be turned the wrong way round.
  FiBitmap* bitmap = DibToFiBitmap(source, false, source.TopDown());
  if (!bitmap) return false;
  FiBitmap* turned = rotate(bitmap, degrees, nullptr);
  bool ok = false;
  if (turned) {
    // The turned bitmap is usually larger than the source, so the new size is read from its header
    // and the picture is created to match before the rows are copied.
    const GxBitmapInfoHeader h = *info(turned);
    const int rows = h.height < 0 ? -h.height : h.height;
    ok = image.Create(h.width, rows, source.BitsPerPixel(), nullptr, nullptr, h.height < 0) &&
         RowsFromFiBitmap(image, turned);
  }
  UnloadFiBitmap(turned);
  UnloadFiBitmap(bitmap);
  return ok;
}

bool FlipFreeImage(CQvDib& image, bool vertical) {
  // Works in place: the size does not change, so the rows come back into the same picture and its
  // own palette still fits. The rows are overwritten only if the library reports success.
  auto flip = FiLookup<FiBool (*)(FiBitmap*)>(vertical ? "FreeImage_FlipVertical" : "FreeImage_FlipHorizontal");
  if (!flip) return false;
  FiBitmap* bitmap = DibToFiBitmap(image, false, false);
  if (!bitmap) return false;
  const bool ok = flip(bitmap) != 0 && RowsFromFiBitmap(image, bitmap);
  UnloadFiBitmap(bitmap);
  return ok;
}

const std::u16string& GetImageSaveFilter() {
  static const std::u16string bmpOnly = u"Windows bitmap  (*.bmp)|*.bmp";
  static const std::u16string all =
      u"Windows bitmap  (*.bmp)|*.bmp|"
      u"Portable Network Graphics (*.PNG)|*.png|"
      u"Graphics Interchange Format (*.GIF)|*.gif|"
      u"JPEG (*.JPG, *.JIF, *.JPEG, *.JPE)|*.jpg;*.jpeg;*.jif;*.jpe|"
      u"Tagged Image File Format (*.TIF, *.TIFF)|*.tif;*.tiff|";
  // Chosen on each call, so a list fetched before the library was loaded has to be fetched again.
  return g_freeImage ? all : bmpOnly;
}

const std::u16string& GetImageOpenFilter() {
  static const std::u16string bmpOnly = u"Windows bitmap  (*.bmp)|*.bmp";
  // These spaces end up inside the first entry's pattern list, after the semicolon. Splitting it
  // at semicolons leaves leading spaces before *.j2k, *.pbm and *.ras.
  static const std::u16string gap(31, u' ');
  static const std::u16string all =
      u"All image files|*.bmp;*.cut;*.dds;*.exr;*.g3;*.gif;*.hdr;*.ico;*.iff;*.lbm;" + gap +
      u"*.j2k;*.j2c;*.jng;*.jp2;*.jpg;*.jpeg;*.jif;*.jpe;*.koa;*.mng;" + gap +
      u"*.pbm;*.pcd;*.pcx;*.pfm;*.pgm;*.pct;*.pict;*.pic;*.png;*.ppm;*.psd;" + gap +
      u"*.ras;*.raw;*.sgi;*.tga;*.targa;*.tif;*.tiff;*.wbmp;*.xbm;*.xpm|"
      u"Windows or OS/2 Bitmap File (*.BMP)|*.bmp|"
      u"Dr. Halo (*.CUT)|*.cut|"
      u"DirectDraw Surface (*.DDS)|*.dds|"
      u"ILM OpenEXR (*.EXR)|*.exr|"
      u"Raw Fax format CCITT G3 (*.G3)|*.g3|"
      u"Graphics Interchange Format (*.GIF)|*.gif|"
      u"High Dynamic Range (*.HDR)|*.hdr|"
      u"Windows Icon (*.ICO)|*.ico|"
      u"Amiga IFF (*.IFF, *.LBM)|*.iff;*.lbm|"
      u"JPEG-2000 codestream (*.J2K, *.J2C)|*.j2k;*.j2c|"
      u"JPEG Network Graphics (*.JNG)|*.jng|"
      u"JPEG-2000 File Format (*.JP2)|*.jp2|"
      u"Independent JPEG Group (*.JPG, *.JIF, *.JPEG, *.JPE)|*.jpg;*.jpeg;*.jif;*.jpe|"
      u"Commodore 64 Koala format (*.KOA)|*.koa|"
      u"Multiple Network Graphics (*.MNG)|*.mng|"
      u"Portable Bitmap (ASCII) (*.PBM)|*.pbm|"
      u"Portable Bitmap (BINARY) (*.PBM)|*.pbm|"
      u"Kodak PhotoCD (*.PCD)|*.pcd|"
      u"Zsoft Paintbrush PCX bitmap format (*.PCX)|*.pcx|"
      u"Portable Floatmap (*.PFM)|*.pfm|"
      u"Portable Graymap (ASCII) (*.PGM)|*.pgm|"
      u"Portable Graymap (BINARY) (*.PGM)|*.pgm|"
      u"Macintosh PICT (*.PCT, *.PICT, *.PIC)|*.pct;*.pict;*.pic|"
      u"Portable Network Graphics (*.PNG)|*.png|"
      u"Portable Pixelmap (ASCII) (*.PPM)|*.ppm|"
      u"Portable Pixelmap (BINARY) (*.PPM)|*.ppm|"
      u"Adobe Photoshop (*.PSD)|*.psd|"
      u"Sun Rasterfile (*.RAS)|*.ras|"
      u"RAW camera image (*.RAW)|*.raw|"
      u"Silicon Graphics SGI image format (*.SGI)|*.sgi|"
      u"Truevision Targa files (*.TGA, *.TARGA)|*.tga;*.targa|"
      u"Tagged Image File Format (*.TIF, *.TIFF)|*.tif;*.tiff|"
      u"Wireless Bitmap (*.WBMP)|*.wbmp|"
      u"X11 Bitmap Format (*.XBM)|*.xbm|"
      u"X11 Pixmap Format (*.XPM)|*.xpm|";
  return g_freeImage ? all : bmpOnly;
}

}  // namespace gx::raster

bool CQvDib::Rotate(double radians) {
  // No turn needs no library, so this succeeds even when none is loaded.
  if (radians == 0.0) return true;
  if (!gx::raster::ImageLibLoaded()) return false;
  CQvDib source;
  // RotateFreeImage recreates its target while the source must stay readable, hence the copy. The
  // factor turns radians into degrees: 1.5708 becomes about 90.
  return source.Copy(*this) && gx::raster::RotateFreeImage(*this, source, radians * 57.29577951308232);
}

bool CQvDib::Rotate180() {
  if (!gx::raster::ImageLibLoaded()) return false;
  CQvDib source;
  return source.Copy(*this) && gx::raster::RotateFreeImage(*this, source, 180.0);
}

bool CQvDib::FlipVertical() { return gx::raster::FlipFreeImage(*this, true); }
bool CQvDib::FlipHorizontal() { return gx::raster::FlipFreeImage(*this, false); }
