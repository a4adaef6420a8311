#include "engine/raster/ecw_view.h"

#include <openjpeg.h>

#include <algorithm>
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

}  // namespace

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
    image.reset(raw);
    return ok && raw && raw->numcomps > 0 && raw->x1 > raw->x0 && raw->y1 > raw->y0;
  }
};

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
  while (reduce + 1 < view->levels && ((right - left + 1) >> (reduce + 1)) >= w &&
         ((bottom - top + 1) >> (reduce + 1)) >= h)
    ++reduce;
  StreamPtr stream;
  CodecPtr codec;
  ImagePtr image;
  if (!view->Start(reduce, stream, codec, image)) return false;
  if (!opj_set_decode_area(codec.get(), image.get(), view->x0 + left, view->y0 + top, view->x0 + right + 1,
                           view->y0 + bottom + 1))
    return false;
  if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
    return false;
  const opj_image_t& img = *image;
  const int used = img.numcomps >= 3 ? 3 : 1;
  for (int c = 0; c < used; ++c)
    if (!img.comps[c].data || img.comps[c].w == 0 || img.comps[c].h == 0) return false;
  // One cell value brought to 8 bits.
  auto sample = [&](int c, int ox, int oy) -> std::uint8_t {
    const opj_image_comp_t& comp = img.comps[c];
    const std::size_t sx = std::size_t(ox) * comp.w / std::size_t(w);
    const std::size_t sy = std::size_t(oy) * comp.h / std::size_t(h);
    std::int64_t v = comp.data[sy * comp.w + sx];
    if (comp.sgnd) v += std::int64_t(1) << (comp.prec - 1);
    if (comp.prec > 8) v >>= (comp.prec - 8);
    else if (comp.prec < 8) v = v * 255 / ((std::int64_t(1) << comp.prec) - 1);
    return std::uint8_t(std::clamp<std::int64_t>(v, 0, 255));
  };
  std::vector<std::uint8_t> line(std::size_t(rowLength) + 8);
  for (int oy = 0; oy < h; ++oy) {
    std::fill(line.begin(), line.end(), 0);
    for (int ox = 0; ox < w; ++ox) {
      std::uint8_t* p = line.data() + 3 * ox;
      if (used == 3) {
        p[0] = sample(2, ox, oy);
        p[1] = sample(1, ox, oy);
        p[2] = sample(0, ox, oy);
      } else {
        p[0] = p[1] = p[2] = sample(0, ox, oy);
      }
    }
    std::memcpy(buffer + std::size_t(h - 1 - oy) * std::size_t(rowLength), line.data(), std::size_t(rowLength));
  }
  view->lastReduction = reduce;
  outWidth = w;
  outHeight = h;
  return true;
}
