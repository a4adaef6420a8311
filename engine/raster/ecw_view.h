#pragma once
// The picture decoder behind ECW images: open a file view, report what the file
// holds, set a window of cells with an output size, and read that output line by
// line as blue-green-red bytes. JPEG 2000 files are decoded with OpenJPEG at the
// coarsest resolution level that still gives the output size; ECW files have no
// decoder here and do not open.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

/// What the decoder reports about a file.
struct EcwFileInfo {
  std::uint32_t rows = 0;
  std::uint32_t columns = 0;
  double originX = 0.0;  // top-left corner of the top-left cell
  double originY = 0.0;
  double cellSizeX = 0.0;
  double cellSizeY = 0.0;  // negative when rows run down
  std::int32_t cellUnits = 0;
  char16_t datum[16] = {};
  char16_t projection[16] = {};
  std::int32_t compressionRate = 0;
  std::int32_t bands = 0;
};

class EcwFileView;
struct EcwViewDeleter {
  void operator()(EcwFileView* view) const;
};
using EcwViewPtr = std::unique_ptr<EcwFileView, EcwViewDeleter>;

/// Sets up the decoder once; true when files can be opened.
bool EcwLoadLibrary();
void EcwUnloadLibrary();
bool EcwLibraryLoaded();

/// Opens a view of the file; null when it is not a picture the decoder reads.
EcwViewPtr EcwOpenFileView(std::u16string_view path);

/// Fills `info` from the view; false without library or view.
bool EcwGetFileInfo(const EcwFileView* view, EcwFileInfo& info);

/// Reads cells left..right, top..bottom (inclusive, rows counted from the top) at
/// no more than the requested output size into a bottom-up 24-bit buffer of
/// `rowLength` bytes per row; the first line read lands in the last row. The decoder
/// only reduces: the output is at most the window's own cell count. On success
/// `outWidth` and `outHeight` hold the size read.
bool EcwReadView(EcwFileView* view, int left, int top, int right, int bottom, int width, int height,
                 int rowLength, std::uint8_t* buffer, int& outWidth, int& outHeight);

/// The resolution level of the last read (0 full, 1 half, ...); for checks of the
/// reduced reads.
int EcwLastReduction(const EcwFileView* view);

/// How the components of a decoded picture make a colour: grey from the first,
/// red-green-blue, luminance and two colour differences (sYCC, e-sYCC, or three
/// components with coarser chroma and no colour space stated), or
/// cyan-magenta-yellow-black.
enum class EcwColourModel { kGrey, kRgb, kYcc, kCmyk };
/// The number of components the model reads (1, 3 or 4).
int EcwComponentsUsed(EcwColourModel model);
/// One cell's 8-bit component values (chroma centred on 128) as blue, green, red.
void EcwCellToBgr(EcwColourModel model, const int cells[], std::uint8_t bgr[3]);
