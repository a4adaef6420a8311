// JPEG 2000 pictures whose components are not red, green and blue: luminance and
// colour differences (also at half resolution), CMYK and grey come out as the
// colours they stand for. The fixtures are written here through OpenJPEG; the
// colour space byte of the JP2 header is then set to the case's value.

#include <gtest/gtest.h>
#include <openjpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/raster/ecw_view.h"

namespace {

constexpr int kColourW = 32;
constexpr int kColourH = 32;

struct ColourRgb {
  int r, g, b;
};

// Left half one colour, right half another, so a misplaced chroma sample shows.
const ColourRgb kLeftColour{200, 100, 50};
const ColourRgb kRightColour{30, 160, 220};

struct ColourComponent {
  int dx = 1, dy = 1;
  int (*value)(const ColourRgb&) = nullptr;
};

int Red(const ColourRgb& c) { return c.r; }
int Green(const ColourRgb& c) { return c.g; }
int Blue(const ColourRgb& c) { return c.b; }
int Luma(const ColourRgb& c) { return int(std::lround(0.299 * c.r + 0.587 * c.g + 0.114 * c.b)); }
int ChromaB(const ColourRgb& c) { return int(std::lround(-0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b + 128)); }
int ChromaR(const ColourRgb& c) { return int(std::lround(0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b + 128)); }
int Grey(const ColourRgb& c) { return c.g; }
// CMYK with the black taken out: K from the brightest of r, g, b.
int BlackOf(const ColourRgb& c) { return 255 - std::max({c.r, c.g, c.b}); }
int CmyOf(int v, const ColourRgb& c) {
  const int k = BlackOf(c);
  return k == 255 ? 0 : int(std::lround(255.0 * (255 - k - v) / (255 - k)));
}
int Cyan(const ColourRgb& c) { return CmyOf(c.r, c); }
int Magenta(const ColourRgb& c) { return CmyOf(c.g, c); }
int Yellow(const ColourRgb& c) { return CmyOf(c.b, c); }

class EcwColourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EcwLoadLibrary());
    dir = std::filesystem::temp_directory_path() / ("ecw-colour-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Writes the picture losslessly (no component transform); a JP2 file when
  // `enumcs` is not 0, with that colour space in its header, else a bare codestream.
  std::filesystem::path Write(const char* name, const std::vector<ColourComponent>& comps, std::uint32_t enumcs) {
    std::vector<opj_image_cmptparm_t> params(comps.size());
    for (std::size_t c = 0; c < comps.size(); ++c) {
      std::memset(&params[c], 0, sizeof params[c]);
      params[c].dx = OPJ_UINT32(comps[c].dx);
      params[c].dy = OPJ_UINT32(comps[c].dy);
      params[c].w = OPJ_UINT32((kColourW + comps[c].dx - 1) / comps[c].dx);
      params[c].h = OPJ_UINT32((kColourH + comps[c].dy - 1) / comps[c].dy);
      params[c].prec = 8;
      params[c].sgnd = 0;
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(comps.size()), params.data(), OPJ_CLRSPC_SRGB);
    EXPECT_NE(image, nullptr);
    image->x0 = image->y0 = 0;
    image->x1 = kColourW;
    image->y1 = kColourH;
    for (std::size_t c = 0; c < comps.size(); ++c) {
      opj_image_comp_t& comp = image->comps[c];
      for (OPJ_UINT32 y = 0; y < comp.h; ++y)
        for (OPJ_UINT32 x = 0; x < comp.w; ++x) {
          const int px = int(x) * comps[c].dx;
          comp.data[y * comp.w + x] = comps[c].value(px < kColourW / 2 ? kLeftColour : kRightColour);
        }
    }
    opj_cparameters_t p;
    opj_set_default_encoder_parameters(&p);
    p.tcp_numlayers = 1;
    p.tcp_rates[0] = 0;
    p.cp_disto_alloc = 1;
    p.tcp_mct = 0;
    p.numresolution = 3;
    const std::filesystem::path path = dir / name;
    opj_codec_t* codec = opj_create_compress(enumcs ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    const bool ok = opj_setup_encoder(codec, &p, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    EXPECT_TRUE(ok) << name;
    if (enumcs) SetColourSpace(path, enumcs);
    return path;
  }

  // The enumerated colour space of the header's colour box (method 1).
  static void SetColourSpace(const std::filesystem::path& path, std::uint32_t enumcs) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::size_t at = bytes.find("colr");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes[at + 4], 1) << "an enumerated colour space";
    f.seekp(std::streamoff(at + 7));
    const char be[4] = {char(enumcs >> 24), char(enumcs >> 16), char(enumcs >> 8), char(enumcs)};
    f.write(be, 4);
  }

  // The pixel (x, y from the top) of a full-size read.
  static ColourRgb Read(const std::filesystem::path& path, int x, int y) {
    EcwViewPtr view = EcwOpenFileView(path.u16string());
    EXPECT_NE(view, nullptr) << path;
    if (!view) return {-1, -1, -1};
    const int rowLength = (kColourW * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> buf(std::size_t(rowLength) * kColourH);
    int w = 0, h = 0;
    EXPECT_TRUE(EcwReadView(view.get(), 0, 0, kColourW - 1, kColourH - 1, kColourW, kColourH, rowLength, buf.data(), w, h));
    if (w != kColourW || h != kColourH) return {-1, -1, -1};
    const std::uint8_t* p = buf.data() + std::size_t(h - 1 - y) * rowLength + 3 * x;
    return {p[2], p[1], p[0]};
  }

  std::filesystem::path dir;
};

TEST_F(EcwColourTest, ComponentsBecomeTheColoursTheirColourSpaceNames) {
  const std::vector<ColourComponent> rgb = {{1, 1, Red}, {1, 1, Green}, {1, 1, Blue}};
  const std::vector<ColourComponent> ycc = {{1, 1, Luma}, {1, 1, ChromaB}, {1, 1, ChromaR}};
  const std::vector<ColourComponent> ycc420 = {{1, 1, Luma}, {2, 2, ChromaB}, {2, 2, ChromaR}};
  const std::vector<ColourComponent> cmyk = {{1, 1, Cyan}, {1, 1, Magenta}, {1, 1, Yellow}, {1, 1, BlackOf}};
  const struct {
    const char* name;
    std::vector<ColourComponent> comps;
    std::uint32_t enumcs;  // 0: a bare codestream, no colour space stated
    bool grey;
  } cases[] = {
      {"sRGB", rgb, 16, false},
      {"sYCC", ycc, 18, false},
      {"sYCC with half-resolution chroma", ycc420, 18, false},
      {"e-sYCC", ycc, 24, false},
      {"CMYK", cmyk, 12, false},
      {"unstated, full-resolution components are RGB", rgb, 0, false},
      {"unstated, half-resolution chroma is YCC", ycc420, 0, false},
      {"greyscale", {{1, 1, Grey}}, 17, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "c" + std::to_string(n++) + (c.enumcs ? ".jp2" : ".j2k");
    const std::filesystem::path path = Write(file.c_str(), c.comps, c.enumcs);
    // Away from the edge between the halves, where half-resolution chroma mixes.
    for (const auto& [x, want] : {std::pair{4, kLeftColour}, std::pair{27, kRightColour}}) {
      const ColourRgb got = Read(path, x, 9);
      const ColourRgb w = c.grey ? ColourRgb{want.g, want.g, want.g} : want;
      EXPECT_NEAR(got.r, w.r, 2) << "x " << x;
      EXPECT_NEAR(got.g, w.g, 2) << "x " << x;
      EXPECT_NEAR(got.b, w.b, 2) << "x " << x;
    }
  }
}

TEST(EcwColourModelTest, CellsOutsideTheRgbGamutAreClippedNotWrapped) {
  std::uint8_t bgr[3] = {};
  const int brightRed[] = {255, 128, 255};  // Y 255 with full red difference
  EcwCellToBgr(EcwColourModel::kYcc, brightRed, bgr);
  EXPECT_EQ(bgr[2], 255);
  EXPECT_EQ(bgr[0], 255);
  const int darkBlue[] = {0, 255, 128};
  EcwCellToBgr(EcwColourModel::kYcc, darkBlue, bgr);
  EXPECT_EQ(bgr[0], 225);  // 1.772 * 127
  EXPECT_EQ(bgr[1], 0);
  EXPECT_EQ(bgr[2], 0);
  const int allInk[] = {255, 255, 255, 255};
  EcwCellToBgr(EcwColourModel::kCmyk, allInk, bgr);
  EXPECT_EQ(bgr[0] | bgr[1] | bgr[2], 0);
}

}  // namespace
