// ECW images from a host's side: a JPEG 2000 picture added to model space, drawn
// off screen in place, saved and read back; files the decoder cannot read give
// no entity. Built only against vextral64.h.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host_drawing_fixture.h"

namespace {

// Makes a two-colour picture with known cells and renders a block into a pixel array that At can
// look up by drawing coordinates. Render and At share the window's origin of -4 and width of 48,
// so they have to change together.
class EcwHost : public HostDrawingTest {
 protected:
  EcwHost() : HostDrawingTest("ecw-host") {}

  // 40 x 20 cells: left half orange (240, 120, 10), right half teal (10, 130, 140).
  std::u16string MakeJp2() {
    const auto ppm = folder / "pic.ppm", jp2 = folder / "pic.jp2";
    std::ofstream f(ppm, std::ios::binary);
    f << "P6\n40 20\n255\n";
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) {
        if (x < 20) f.put(char(240)).put(char(120)).put(char(10));
        else f.put(char(10)).put(char(130)).put(char(140));
      }
    // The encoder is a separate process, so the data has to be flushed to disk before it runs.
    f.close();
    // No compression rate is given, so opj_compress encodes without loss, which lets the tests
    // compare colours exactly. The tool must be on the host's path; the quotes keep a folder name
    // with spaces in one piece.
    const std::string cmd = "opj_compress -n 3 -i '" + ppm.string() + "' -o '" + jp2.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return jp2.u16string();
  }

  // Off screen at 1 unit per pixel over (-4,-4)-(44,24); colour 0x00BBGGRR at (x, y).
  static std::vector<int> Render(GXHANDLE block) {
    const int w = 48, h = 28;
    const int size = gxBlockRasterizeMem(block, nullptr, -4, -4, 44, 24, w, h);
    EXPECT_GT(size, 40);
    std::vector<std::uint8_t> dib(static_cast<std::size_t>(size > 0 ? size : 0));
    EXPECT_EQ(gxBlockRasterizeMem(block, dib.data(), -4, -4, 44, 24, w, h), size);
    const int rowBytes = (w * 3 + 3) / 4 * 4;
    std::vector<int> out(std::size_t(w * h));
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        // Bitmap pixels are stored blue, green, red; this swaps them so that red ends up in the
        // low byte.
        const std::uint8_t* p = dib.data() + 40 + std::size_t(row) * rowBytes + 3 * col;
        out[std::size_t(row * w + col)] = int(p[2] | p[1] << 8 | p[0] << 16);
      }
    return out;
  }
  // Rows count upwards with y. Point (10,10) is row 14, column 14, so index 14 * 48 + 14 = 686.
  // Points must lie inside the window, as the index isn't checked.
  static int At(const std::vector<int>& px, double x, double y) { return px[std::size_t(int(y + 4) * 48 + int(x + 4))]; }
};

TEST_F(EcwHost, Jpeg2000PictureDrawsInPlaceAndSurvivesSaving) {
  const std::u16string file = MakeJp2();
  GXHANDLE ecw = gxBlockAddEcw(model, file.c_str());
  ASSERT_NE(ecw, nullptr);
  // Packed like Render's result, with red lowest: orange is 0x0A78F0 and teal 0x8C820A.
  const int orange = 240 | 120 << 8 | 10 << 16, teal = 10 | 130 << 8 | 140 << 16;
  const std::vector<int> px = Render(model);
  EXPECT_EQ(At(px, 10, 10), orange);
  EXPECT_EQ(At(px, 30, 10), teal);
  EXPECT_EQ(At(px, 5, 18), orange);
  // Inside the rendered window but beyond the picture's 40 x 20 units.
  EXPECT_NE(At(px, 42, 22), teal) << "outside the frame no picture";

  const std::u16string saved = (folder / "ecw.vxl").u16string();
  ASSERT_EQ(gxDrwSave(drawing, saved.c_str(), 0, nullptr), 1);
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, saved.c_str(), nullptr), 1);
  // The second drawing has its own handles, so its model space is looked up again.
  const std::vector<int> back = Render(gxDrwGetFirstObject(again, 10));
  EXPECT_EQ(At(back, 10, 10), orange);
  EXPECT_EQ(At(back, 30, 10), teal);
  gxDeleteDrawing(again);
}

TEST_F(EcwHost, UnreadableFilesAndBadHandlesGiveNoEntity) {
  // The temporary stream closes at the end of the statement, before the file is opened below.
  std::ofstream(folder / "a.ecw", std::ios::binary) << "not a wavelet file at all";
  const std::u16string ecwFile = (folder / "a.ecw").u16string();
  const std::u16string missing = (folder / "none.jp2").u16string();
  EXPECT_EQ(gxBlockAddEcw(model, ecwFile.c_str()), nullptr);
  EXPECT_EQ(gxBlockAddEcw(model, missing.c_str()), nullptr);
  EXPECT_EQ(gxBlockAddEcw(model, nullptr), nullptr);
  // A readable picture leaves the handle as the only reason for the next two refusals.
  const std::u16string good = MakeJp2();
  EXPECT_EQ(gxBlockAddEcw(nullptr, good.c_str()), nullptr);
  EXPECT_EQ(gxBlockAddEcw(drawing, good.c_str()), nullptr) << "a drawing is not a block";
  EXPECT_EQ(gxBlockGetFirstEnt(model), nullptr) << "nothing was added";
}

}  // namespace
