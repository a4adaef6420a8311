/*
 * Decodes JPEG 2000 files through OpenJPEG into bottom-up blue-green-red rows, at a reduced
 * resolution when fewer cells are wanted than the window holds. Opening checks the signature,
 * reads the header once and keeps plain numbers; each read then starts a new decoder run from the
 * stored path, so the file must still be there. A read picks the level, decodes the area, brings
 * the components to 8 bits and converts them by colour model. One process-wide flag gates opening,
 * file information and reading.
 */
#include "engine/raster/ecw_view.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "shared/util/qv_str.h"

namespace {

bool g_ecwLoaded = false;

// The decoder's messages would go to stdout; a file it cannot read is reported
// by the failing call instead.
void QuietHandler(const char*, void*) {}

struct CodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

// JP2 boxes or a bare codestream; anything else (ECW among them) is not ours.
bool FormatOf(const std::string& path, OPJ_CODEC_FORMAT& format) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[12] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  static const unsigned char kJp2[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  if (std::memcmp(head, kJp2, 12) == 0) {
    format = OPJ_CODEC_JP2;
    return true;
  }
  if (head[0] == 0xFF && head[1] == 0x4F && head[2] == 0xFF && head[3] == 0x51) {
    format = OPJ_CODEC_J2K;
    return true;
  }
  return false;
}

EcwColourModel EcwColourModelOf(const opj_image_t& img) {
  const int n = int(img.numcomps);
  switch (img.color_space) {
    case OPJ_CLRSPC_GRAY: return EcwColourModel::kGrey;
    case OPJ_CLRSPC_SRGB: return n >= 3 ? EcwColourModel::kRgb : EcwColourModel::kGrey;
    case OPJ_CLRSPC_SYCC:
    case OPJ_CLRSPC_EYCC: return n >= 3 ? EcwColourModel::kYcc : EcwColourModel::kGrey;
    case OPJ_CLRSPC_CMYK:
      return n >= 4 ? EcwColourModel::kCmyk : n >= 3 ? EcwColourModel::kRgb : EcwColourModel::kGrey;
    default: break;
  }
  if (n < 3) return EcwColourModel::kGrey;
  // No colour space stated: chroma kept at a lower resolution than the first
  // component only makes sense for luminance and colour differences.
  const auto coarser = [&img](int c) { return img.comps[c].dx > img.comps[0].dx || img.comps[c].dy > img.comps[0].dy; };
  // dx and dy are the spacing of a component's cells on the reference grid, so a larger value
  // means fewer cells. Chroma at dx 2 against 1 gives YCC; equal spacing gives RGB.
  return coarser(1) || coarser(2) ? EcwColourModel::kYcc : EcwColourModel::kRgb;
}

}  // namespace

int EcwComponentsUsed(EcwColourModel model) {
  switch (model) {
    case EcwColourModel::kGrey: return 1;
    case EcwColourModel::kCmyk: return 4;
    default: return 3;
  }
}

void EcwCellToBgr(EcwColourModel model, const int cells[], std::uint8_t bgr[3]) {
  const auto byte = [](double v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
  switch (model) {
    // Grey and RGB cells are cast without clamping, so callers must pass values from 0 to 255.
    case EcwColourModel::kGrey: bgr[0] = bgr[1] = bgr[2] = std::uint8_t(cells[0]); return;
    case EcwColourModel::kRgb:
      bgr[0] = std::uint8_t(cells[2]);
      bgr[1] = std::uint8_t(cells[1]);
      bgr[2] = std::uint8_t(cells[0]);
      return;
    case EcwColourModel::kYcc: {
      // The inverse of the ITU-R BT.601 matrix that sYCC uses, full range.
      const double y = cells[0], cb = cells[1] - 128.0, cr = cells[2] - 128.0;
      // Chroma of 128 leaves all three at y, a plain grey. Cells 76, 85, 255 give 254.05, 0.10 and
      // -0.20, which rounding and clamping turn into red 254, green 0, blue 0.
      bgr[2] = byte(y + 1.402 * cr);
      bgr[1] = byte(y - 0.344136 * cb - 0.714136 * cr);
      bgr[0] = byte(y + 1.772 * cb);
      return;
    }
    case EcwColourModel::kCmyk: {
      // The fourth component darkens the other three: cells 0, 255, 255, 51 give a factor of 0.8
      // and so red 204, green 0, blue 0.
      const double k = 1.0 - cells[3] / 255.0;
      bgr[2] = byte((255 - cells[0]) * k);
      bgr[1] = byte((255 - cells[1]) * k);
      bgr[0] = byte((255 - cells[2]) * k);
      return;
    }
  }
}

// An opened file as plain numbers taken from its header; after opening, only lastReduction
// changes. No file handle or codec is held between calls.
class EcwFileView {
 public:
  std::string path;
  OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
  int x0 = 0, y0 = 0;  // the image's offset on the reference grid
  int columns = 0, rows = 0, bands = 0;
  int levels = 1;  // resolution levels of the codestream
  std::int32_t compression = 0;
  int lastReduction = -1;

  // One decoder run: stream, codec and header, with `reduce` levels dropped.
  bool Start(int reduce, StreamPtr& stream, CodecPtr& codec, ImagePtr& image) const {
    stream.reset(opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE));
    codec.reset(opj_create_decompress(format));
    if (!stream || !codec) return false;
    opj_set_info_handler(codec.get(), QuietHandler, nullptr);
    opj_set_warning_handler(codec.get(), QuietHandler, nullptr);
    opj_set_error_handler(codec.get(), QuietHandler, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    params.cp_reduce = OPJ_UINT32(reduce);
    if (!opj_setup_decoder(codec.get(), &params)) return false;
    opj_image_t* raw = nullptr;
    const bool ok = opj_read_header(stream.get(), codec.get(), &raw);
    // Ownership passes before the result is checked, so an image left by a failed header read is
    // freed as well.
    image.reset(raw);
    // The corners are unsigned; requiring x1 > x0 and y1 > y0 keeps the size subtractions in
    // EcwOpenFileView from wrapping.
    return ok && raw && raw->numcomps > 0 && raw->x1 > raw->x0 && raw->y1 > raw->y0;
  }
};

// The header only declares EcwFileView, so the delete has to stand here, where the type is
// complete.
void EcwViewDeleter::operator()(EcwFileView* view) const { delete view; }

bool EcwLoadLibrary() {
  g_ecwLoaded = true;
  return true;
}

void EcwUnloadLibrary() { g_ecwLoaded = false; }

bool EcwLibraryLoaded() { return g_ecwLoaded; }

EcwViewPtr EcwOpenFileView(std::u16string_view file) {
  if (!g_ecwLoaded || file.empty()) return nullptr;
  EcwViewPtr view(new EcwFileView);
  view->path = CQvStr::ToUtf8(file);
  if (!FormatOf(view->path, view->format)) return nullptr;
  StreamPtr stream;
  CodecPtr codec;
  ImagePtr image;
  if (!view->Start(0, stream, codec, image)) return nullptr;
  // The offset is kept because decode areas are given on the reference grid, not from the
  // picture's own corner.
  view->x0 = int(image->x0);
  view->y0 = int(image->y0);
  view->columns = int(image->x1 - image->x0);
  view->rows = int(image->y1 - image->y0);
  view->bands = int(image->numcomps);
  if (opj_codestream_info_v2_t* cs = opj_get_cstr_info(codec.get())) {
    if (cs->m_default_tile_info.tccp_info) view->levels = std::max(1, int(cs->m_default_tile_info.tccp_info[0].numresolutions));
    opj_destroy_cstr_info(&cs);
  }
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(view->path, ec);
  // Size at one byte per cell and component over the file size, rounded: 64 x 32 x 3 = 6144
  // against 1000 bytes gives 6. An unknown or zero file size leaves 0.
  if (!ec && bytes > 0)
    view->compression = std::int32_t(double(view->columns) * view->rows * view->bands / double(bytes) + 0.5);
  return view;
}

bool EcwGetFileInfo(const EcwFileView* view, EcwFileInfo& info) {
  if (!g_ecwLoaded || !view) return false;
  info = EcwFileInfo{};
  info.rows = std::uint32_t(view->rows);
  info.columns = std::uint32_t(view->columns);
  // A plain JPEG 2000 file has no georeference: one unit per cell, rows running
  // down from the top, so the picture sits on the first quadrant from (0, 0).
  info.originX = 0.0;
  info.originY = double(view->rows);
  info.cellSizeX = 1.0;
  info.cellSizeY = -1.0;
  info.compressionRate = view->compression;
  info.bands = view->bands;
  return true;
}

int EcwLastReduction(const EcwFileView* view) { return view ? view->lastReduction : -1; }

bool EcwReadView(EcwFileView* view, int left, int top, int right, int bottom, int width, int height,
                 int rowLength, std::uint8_t* buffer, int& outWidth, int& outHeight) {
  outWidth = outHeight = 0;
  if (!g_ecwLoaded || !view || !buffer) return false;
  if (left < 0 || top < 0 || right < left || bottom < top || right >= view->columns || bottom >= view->rows ||
      width < 1 || height < 1)
    return false;
  const int w = std::min(right - left + 1, width);
  const int h = std::min(bottom - top + 1, height);
  if (rowLength < w * 3) return false;
  // The coarsest level whose cells still cover the output keeps the decode small.
  int reduce = 0;
  // Example: a 64 x 32 window for 16 x 8 output with four levels. 32 x 16 and 16 x 8 still cover
  // the output, 8 x 4 does not, so reduce ends at 2. The level test stops at the smallest stored
  // level.
  while (reduce + 1 < view->levels && ((right - left + 1) >> (reduce + 1)) >= w &&
         ((bottom - top + 1) >> (reduce + 1)) >= h)
    ++reduce;
  StreamPtr stream;
  CodecPtr codec;
  ImagePtr image;
  if (!view->Start(reduce, stream, codec, image)) return false;
  // The area is in full-resolution grid units whatever the reduction, with exclusive right and
  // bottom edges, hence the + 1 on the inclusive ones.
  if (!opj_set_decode_area(codec.get(), image.get(), view->x0 + left, view->y0 + top, view->x0 + right + 1,
                           view->y0 + bottom + 1))
    return false;
  if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
    return false;
  const opj_image_t& img = *image;
  const EcwColourModel model = EcwColourModelOf(img);
  const int used = EcwComponentsUsed(model);
  if (int(img.numcomps) < used) return false;
  for (int c = 0; c < used; ++c)
    if (!img.comps[c].data || img.comps[c].w == 0 || img.comps[c].h == 0) return false;
  // One cell value brought to 8 bits; a signed component is moved up by half its
  // range, so chroma centres on 128 either way.
  auto sample = [&](int c, int ox, int oy) -> int {
    const opj_image_comp_t& comp = img.comps[c];
    // Picks a cell on the component's own grid, so coarser chroma needs no separate enlarging. As
    // ox is below w, the index stays below comp.w: chroma 32 wide for w 64 maps ox 63 to 31.
    const std::size_t sx = std::size_t(ox) * comp.w / std::size_t(w);
    const std::size_t sy = std::size_t(oy) * comp.h / std::size_t(h);
    std::int64_t v = comp.data[sy * comp.w + sx];
    if (comp.sgnd) v += std::int64_t(1) << (comp.prec - 1);
    // Deep values drop their low bits, 12-bit 4095 becoming 255; shallow ones are stretched, so a
    // 1-bit 1 becomes 255 too.
    if (comp.prec > 8) v >>= (comp.prec - 8);
    else if (comp.prec < 8) v = v * 255 / ((std::int64_t(1) << comp.prec) - 1);
    return int(std::clamp<std::int64_t>(v, 0, 255));
  };
  std::vector<std::uint8_t> line(std::size_t(rowLength) + 8);
  int cells[4] = {};
  for (int oy = 0; oy < h; ++oy) {
    std::fill(line.begin(), line.end(), 0);
    for (int ox = 0; ox < w; ++ox) {
      for (int c = 0; c < used; ++c) cells[c] = sample(c, ox, oy);
      EcwCellToBgr(model, cells, line.data() + 3 * ox);
    }
    // The whole row length is copied, so bytes past the cells become zero and the caller's buffer
    // must hold h * rowLength bytes. With h 32 the top line goes to row 31.
    std::memcpy(buffer + std::size_t(h - 1 - oy) * std::size_t(rowLength), line.data(), std::size_t(rowLength));
  }
  // Set after the last point of failure, so a failed read leaves the level of the read before.
  view->lastReduction = reduce;
  outWidth = w;
  outHeight = h;
  return true;
}
