// Image records from a host's side: BMP and PNG files read into records, their
// pixels and palette through the exports, the whole-picture operations, and the
// records saved in a drawing and read back. Built only against vextral64.h.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host_drawing_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the value low byte first, as BMP headers need: 54 becomes 36 00 00 00 in hex.
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
// The same four bytes high byte first, the order PNG uses for lengths, sizes and checksums.
void Put32Big(Bytes& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// A bottom-up 24-bit BMP, written from the format's rules; pixel (x, row) is
// (red 10 * x + row, green 100 + row, blue 7).
Bytes MakeBmp24(int width, int height) {
  // BMP rows are padded to a multiple of four bytes. Width 5 gives (120 + 31) / 32 = 4 words, so
  // 16 bytes: 15 of pixels and one of padding.
  const std::uint32_t stride = ((24u * std::uint32_t(width) + 31) / 32) * 4;
  Bytes b = {'B', 'M'};
  // The total size and the offset of the pixels both count 54 bytes of headers: 14 for the file
  // header and 40 for the info header that starts with its own size.
  Put32(b, 54 + stride * std::uint32_t(height));
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, std::uint32_t(width));
  // A positive height marks the rows as stored bottom-up, so row 0 of the loop below is the lowest
  // row of the picture.
  Put32(b, std::uint32_t(height));
  // One plane and 24 bits per pixel, each a 16-bit little-endian field; the zero that follows
  // means uncompressed.
  b.insert(b.end(), {1, 0, 24, 0});
  Put32(b, 0);
  Put32(b, stride * std::uint32_t(height));
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  for (int row = 0; row < height; ++row) {
    // BMP stores blue, green, red, hence the constant 7 first. The casts wrap above 255, so red
    // equals 10 * x + row only for small pictures.
    for (int x = 0; x < width; ++x) b.insert(b.end(), {7, std::uint8_t(100 + row), std::uint8_t(10 * x + row)});
    for (std::uint32_t pad = 3 * std::uint32_t(width); pad < stride; ++pad) b.push_back(0);
  }
  return b;
}

// Bitwise CRC-32 in its reflected form, the checksum PNG requires for every chunk.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // The term 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

// Writes one PNG chunk: length, type, data, checksum. The length counts the data alone, while the
// checksum covers type and data, which is why those two are joined in body first.
void Chunk(Bytes& png, const char* type, const Bytes& data) {
  Put32Big(png, std::uint32_t(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  Put32Big(png, Crc32(body.data(), body.size()));
}

// A PNG (8-bit RGB, no filter) whose image data is one stored deflate block; rows
// top first, so the top row is the BMP's last: pixel (x, top row t) = (x, 40 + t, 200).
Bytes MakePng(int width, int height) {
  Bytes raw;
  for (int t = 0; t < height; ++t) {
    // Each PNG row starts with a filter byte; 0 means the pixel bytes follow unchanged.
    raw.push_back(0);
    for (int x = 0; x < width; ++x) raw.insert(raw.end(), {std::uint8_t(x), std::uint8_t(40 + t), 200});
  }
  // Two bytes of zlib header, then the byte that marks a final, stored block.
  Bytes z = {0x78, 0x01, 0x01};
  // A stored block gives its length in 16 bits, low byte first, then the complement of that
  // length. The raw rows must therefore stay below 65536 bytes; a 4 x 2 picture has 2 * (1 + 12) =
  // 26.
  z.push_back(std::uint8_t(raw.size()));
  z.push_back(std::uint8_t(raw.size() >> 8));
  z.push_back(std::uint8_t(~raw.size()));
  z.push_back(std::uint8_t(~raw.size() >> 8));
  z.insert(z.end(), raw.begin(), raw.end());
  // Adler-32 over the uncompressed rows, which closes a zlib stream. Unlike the block length it is
  // written high byte first.
  std::uint32_t a = 1, s = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    s = (s + a) % 65521;
  }
  Put32Big(z, (s << 16) | a);
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  Put32Big(header, std::uint32_t(width));
  Put32Big(header, std::uint32_t(height));
  // Bit depth 8 and colour type 2 (RGB), then the standard compression and filter methods and no
  // interlacing.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

// The stream closes when the function returns, so the file is complete before a test hands its
// path to an export. Binary mode keeps bytes of value 10 from being changed into line ends on
// Windows.
void WriteFile(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

class ImageHost : public HostDrawingTest {
 protected:
  ImageHost() : HostDrawingTest("image-host") {}
  // The exports take UTF-16 paths. The result is a temporary, so a c_str() taken from it inside a
  // call stays valid just until that statement ends.
  std::u16string Path(const char* name) const { return (folder / name).u16string(); }
};

TEST_F(ImageHost, BmpPixelsAndPaletteThroughTheExports) {
  // Width 5 leaves a padding byte in each row, so a reader that ignored the padding would get the
  // upper rows wrong.
  WriteFile(folder / "a.bmp", MakeBmp24(5, 3));
  GXHANDLE image = gxDrwAddImage(drawing, u"a", Path("a.bmp").c_str());
  ASSERT_NE(image, nullptr);
  int r = -1, g = -1, b = -1;
  // Row 2 counts from the bottom: red is 10 * 4 + 2 = 42 and green 100 + 2 = 102.
  ASSERT_EQ(gxImageGetPixelRGB(image, 4, 2, &r, &g, &b), 1);
  EXPECT_EQ(r, 42);
  EXPECT_EQ(g, 102);
  EXPECT_EQ(b, 7);
  ASSERT_EQ(gxImageSetPixelRGB(image, 0, 0, 0x101, 2, 3), 1);
  ASSERT_EQ(gxImageGetPixelRGB(image, 0, 0, &r, &g, &b), 1);
  EXPECT_EQ(r, 1) << "the low byte is stored";
  struct Case {
    int column, row;
  };
  // One step past each of the four edges of the 5 x 3 picture.
  for (const Case c : {Case{5, 0}, Case{-1, 0}, Case{0, 3}, Case{0, -1}}) {
    // Reset before each call, so that a write by a refused call would show.
    r = -7;
    EXPECT_EQ(gxImageGetPixelRGB(image, c.column, c.row, &r, &g, &b), 0) << c.column << "," << c.row;
    EXPECT_EQ(r, -7) << "outputs untouched";
  }
  EXPECT_EQ(gxImageGetPixelI(image, 0, 0, &r), 0) << "index pixels need an 8-bit picture";
  EXPECT_EQ(gxImageGetPalColor(image, 0, &r, &g, &b), 0) << "24-bit pictures have no palette";
  EXPECT_EQ(gxImageGetPixelRGB(model, 0, 0, &r, &g, &b), 0) << "not an image record";
  EXPECT_EQ(gxImageGetPixelRGB(nullptr, 0, 0, &r, &g, &b), 0);

  // Grey turns it into an 8-bit picture with a grey palette.
  EXPECT_EQ(gxImageProc(image, 1), 0);
  // The grey conversion answers 0, as does the unknown operation 9 at the end, so its effect has
  // to be proved by reading pixels and palette.
  int v = -1;
  ASSERT_EQ(gxImageGetPixelI(image, 4, 2, &v), 1);
  // 12.558 + 59.874 + 0.798 + 0.5 = 73.73, cut to 73: the weighted sum is rounded to the nearest
  // index.
  EXPECT_EQ(v, int(0.299 * 42 + 0.587 * 102 + 0.114 * 7 + 0.5));
  // The last entry of the grey palette is white; index 256 is the first one outside it.
  ASSERT_EQ(gxImageGetPalColor(image, 255, &r, &g, &b), 1);
  EXPECT_EQ(r + g + b, 3 * 255);
  EXPECT_EQ(gxImageGetPalColor(image, 256, &r, &g, &b), 0);
  ASSERT_EQ(gxImageSetPalColor(image, 3, 9, 8, 7), 1);
  ASSERT_EQ(gxImageGetPalColor(image, 3, &r, &g, &b), 1);
  EXPECT_EQ(b, 7);
  EXPECT_EQ(gxImageSetPixelI(image, 5, 0, 1), 0);
  EXPECT_EQ(gxImageProc(image, 9), 0);
}

TEST_F(ImageHost, PngRecordsAndQuadrilateralCopy) {
  WriteFile(folder / "b.png", MakePng(4, 2));
  GXHANDLE png = gxDrwAddImage(drawing, u"b", Path("b.png").c_str());
  ASSERT_NE(png, nullptr);
  int r = -1, g = -1, b = -1;
  const char* hidden = std::getenv("VEXTRAL64_NO_FREEIMAGE");
  // The record is made even when the image library is hidden, but it holds no readable pixels, so
  // the rest of the test can't run.
  if (hidden && std::string(hidden) == "1") {
    EXPECT_EQ(gxImageGetPixelRGB(png, 0, 0, &r, &g, &b), 0) << "BMP only without the image library";
    return;
  }
  // Bottom-up rows: stored row 0 is the PNG's last (top row index 1).
  ASSERT_EQ(gxImageGetPixelRGB(png, 3, 0, &r, &g, &b), 1);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(g, 41);
  EXPECT_EQ(b, 200);

  // Two 24-bit pixels take 6 bytes, padded to 8, so two rows need 16. The temporary vector lives
  // until the call has returned.
  GXHANDLE copy = gxDrwAddImage2(drawing, u"copy", 2, 2, 24, std::vector<std::uint8_t>(16).data(), 16);
  ASSERT_NE(copy, nullptr);
  // The corners enclose the whole 4 x 2 source, so the copy is one to one. Reading column 3
  // afterwards also shows that the 2 x 2 record has taken the new size.
  ASSERT_EQ(gxImageCopyQuad(copy, png, 4, 2, 0, 0, 4, 0, 4, 2, 0, 2), 1);
  ASSERT_EQ(gxImageGetPixelRGB(copy, 3, 0, &r, &g, &b), 1);
  EXPECT_EQ(g, 41);
  // The same quadrilateral moved 2 to the right: target column 3 now falls near source column 5,
  // past the source's width of 4.
  ASSERT_EQ(gxImageCopyQuad(copy, png, 4, 2, 2, 0, 6, 0, 6, 2, 2, 2), 1);
  ASSERT_EQ(gxImageGetPixelRGB(copy, 3, 0, &r, &g, &b), 1);
  EXPECT_EQ(r + g + b, 3 * 255) << "beyond the source is white";
  // A target width of 1 is refused.
  EXPECT_EQ(gxImageCopyQuad(copy, png, 1, 2, 0, 0, 4, 0, 4, 2, 0, 2), 0);

  EXPECT_EQ(gxImageProc(png, 2), 0);
  // Red equals the column in this PNG, so finding 3 in column 0 means the four columns were
  // reversed.
  ASSERT_EQ(gxImageGetPixelRGB(png, 0, 0, &r, &g, &b), 1);
  EXPECT_EQ(r, 3) << "mirrored left-right";
}

TEST_F(ImageHost, RecordsSurviveSaveAndReload) {
  WriteFile(folder / "c.bmp", MakeBmp24(3, 2));
  ASSERT_NE(gxDrwAddImage(drawing, u"c", Path("c.bmp").c_str()), nullptr);
  // Rows of 8-bit pixels are padded too: 2 bytes become 4, so two rows make 8 bytes.
  GXHANDLE made = gxDrwAddImage2(drawing, u"made", 2, 2, 8, std::vector<std::uint8_t>(8, 5).data(), 8);
  ASSERT_NE(made, nullptr);
  // This picture would need 4 rows of 12 bytes, 48 in all, and gets 8.
  EXPECT_EQ(gxDrwAddImage2(drawing, u"short", 4, 4, 24, std::vector<std::uint8_t>(8).data(), 8), nullptr)
      << "fewer bytes than the rows need";
  const std::u16string file = Path("images.vxl");
  ASSERT_EQ(gxDrwSave(drawing, file.c_str(), 0, nullptr), 1);

  // A second drawing takes the file, so what is found in it comes from the file and not from the
  // first drawing's memory. The test owns it and deletes it at the end.
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, file.c_str(), nullptr), 1);
  GXHANDLE image = gxDrwGetObjectByName(again, 6, u"c");
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(gxImageLoad(image, Path("c.bmp").c_str(), nullptr), 1);
  int r = -1, g = -1, b = -1;
  // The top right pixel of the 3 x 2 picture: red 10 * 2 + 1, green 100 + 1.
  ASSERT_EQ(gxImageGetPixelRGB(image, 2, 1, &r, &g, &b), 1);
  EXPECT_EQ(r, 21);
  EXPECT_EQ(g, 101);
  EXPECT_EQ(gxImageLoad(image, nullptr, nullptr), 0) << "no file: the open question answers cancelled";
  EXPECT_EQ(gxImageLoad(image, Path("absent.bmp").c_str(), nullptr), 0);
  EXPECT_EQ(gxImageGetPixelRGB(image, 0, 0, &r, &g, &b), 0) << "a failed read drops the old picture";
  // A file named again after a failure is read.
  EXPECT_EQ(gxImageLoad(image, Path("c.bmp").c_str(), nullptr), 1);
  gxDeleteDrawing(again);
}

TEST_F(ImageHost, CameraFramesBecomeImageRecords) {
  // A camera record needs three steps in order: library loaded, camera connected, frame taken. The
  // first two refusals each stop one step earlier.
  EXPECT_EQ(gxDrwAddImageCam(drawing, u"none"), nullptr) << "no camera library loaded";
  ASSERT_EQ(gxTIS_InitLibrary(nullptr, 0), 1);
  EXPECT_EQ(gxDrwAddImageCam(drawing, u"none"), nullptr) << "no camera connected";
  ASSERT_EQ(gxCameraConnect(u"", 0, 0), 1);
  ASSERT_EQ(gxCameraShot(), 1);
  GXHANDLE image = gxDrwAddImageCam(drawing, u"cam");
  ASSERT_NE(image, nullptr);
  int v = -1;
  // The last pixel of a 640 x 480 frame. Reading it as an index also shows that the record is
  // 8-bit.
  EXPECT_EQ(gxImageGetPixelI(image, 639, 479, &v), 1);
  EXPECT_EQ(gxImageGetPixelI(image, 640, 0, &v), 0);
  EXPECT_EQ(gxImageGetPixelI(image, 0, 480, &v), 0);
  // Starts as a 24-bit 3 x 2 picture, so both size and depth must change when the frame replaces
  // it.
  WriteFile(folder / "d.bmp", MakeBmp24(3, 2));
  GXHANDLE other = gxDrwAddImage(drawing, u"d", Path("d.bmp").c_str());
  ASSERT_EQ(gxImageLoadCamera(other), 1);
  EXPECT_EQ(gxImageGetPixelI(other, 639, 0, &v), 1) << "the record now holds the 640 x 480 frame";
  EXPECT_EQ(gxTIS_CloseLibrary(), 1);
  EXPECT_EQ(gxImageLoadCamera(other), 0);
}

TEST_F(ImageHost, CameraViewsShowTheConnectedCameraOffScreen) {
  // A camera view of 64 x 48 units rendered at one unit a pixel.
  ASSERT_NE(gxBlockAddCamview(model, 0, 0, 64, 48), nullptr);
  const int w = 64, h = 48;
  std::vector<std::uint8_t> dib;
  // Asks for the size with a null buffer, then draws into one of exactly that size. It is run
  // again after each change of camera state and answers false if there is nothing beyond the
  // 40-byte header or the two sizes differ.
  auto render = [&] {
    const int size = gxBlockRasterizeMem(model, nullptr, 0, 0, w, h, w, h);
    dib.assign(static_cast<std::size_t>(size > 0 ? size : 0), 0);
    return size > 40 && gxBlockRasterizeMem(model, dib.data(), 0, 0, w, h, w, h) == size;
  };
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  // Skips the header and packs the three bytes with blue lowest. That order is enough here,
  // because colours are just compared with each other or tested for grey.
  auto pixel = [&](int col, int row) {
    const std::uint8_t* p = dib.data() + 40 + static_cast<std::size_t>(row) * rowBytes + 3 * col;
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
  };
  auto grey = [](std::uint32_t c) { return (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF); };
  ASSERT_TRUE(render());
  const std::uint32_t empty = pixel(20, 20);  // no library: no picture

  ASSERT_EQ(gxTIS_InitLibrary(nullptr, 0), 1);
  ASSERT_TRUE(render());
  // Kept to compare with the picture after the camera is disconnected, while the library is still
  // loaded.
  const std::uint32_t notice = pixel(20, 20);
  EXPECT_NE(notice, empty) << "without a camera the no-camera picture shows";

  ASSERT_EQ(gxCameraConnect(u"", 0, 0), 1);
  ASSERT_TRUE(render());
  int differing = 0;
  // Samples columns 4, 11, 18 and so on to 53, keeping clear of the view's edges. The first is
  // compared with itself and adds nothing, so the count rises only if a later column differs.
  for (int col = 4; col < w - 4; col += 7) {
    EXPECT_TRUE(grey(pixel(col, 20))) << col << ": the camera's grey frame";
    differing += pixel(col, 20) != pixel(4, 20);
  }
  EXPECT_GT(differing, 0) << "the frame's stripes, not one flat colour";
  EXPECT_EQ(gxCameraDisconnect(), 1);
  ASSERT_TRUE(render());
  EXPECT_EQ(pixel(20, 20), notice);
  EXPECT_EQ(gxTIS_CloseLibrary(), 1);
}

}  // namespace

namespace {

class ImageRefHost : public HostDrawingTest {
 protected:
  ImageRefHost() : HostDrawingTest("image-ref-host") {}
  std::u16string Path(const char* name) const { return (folder / name).u16string(); }
  // Collects every entity of the block in its stored order. The tests here put nothing but
  // references in the model, so index 0 is the first reference added.
  static std::vector<GXHANDLE> Refs(GXHANDLE block) {
    std::vector<GXHANDLE> out;
    for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) out.push_back(e);
    return out;
  }
};

struct PixelCase {
  // The index into the list from Refs, then the pixel counted from the left and from the bottom.
  int ref, column, row;
  int colour;  // 0x00BBGGRR
  // Centre of the pixel in drawing units. At 2 units per pixel, column 7, row 3 lies at 7.5 * 2 =
  // 15 and 3.5 * 2 = 7.
  double x, y;
};

// BMP pixel (x, row) = (10x + row, 100 + row, 7); PNG pixel (x, row from the bottom
// of 3) = (x, 40 + 2 - row, 200).
const PixelCase kRefPixels[] = {
    {0, 0, 0, 0 | (100 << 8) | (7 << 16), 1, 1},
    {0, 7, 3, 73 | (103 << 8) | (7 << 16), 15, 7},
    {1, 5, 0, 5 | (42 << 8) | (200 << 16), 20 + 5.5 * 2, 1},
    {1, 0, 2, 0 | (40 << 8) | (200 << 16), 21, 5},
};

// Run on the references as made and again on those read back from the file, so one table proves
// that both answer alike. The list must hold at least two entries.
void ExpectRefPixels(const std::vector<GXHANDLE>& refs) {
  for (const PixelCase& c : kRefPixels) {
    double x = -1, y = -1;
    int colour = -1;
    ASSERT_EQ(gxImgRefGetPixel(refs[std::size_t(c.ref)], c.column, c.row, &x, &y, &colour), 1) << c.ref;
    EXPECT_EQ(colour, c.colour) << c.ref << " " << c.column << " " << c.row;
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_DOUBLE_EQ(y, c.y);
  }
}

TEST_F(ImageRefHost, ReferencesOfBmpAndPngRecordsSurviveSaveAndDrawInPlace) {
  if (std::getenv("VEXTRAL64_NO_FREEIMAGE")) GTEST_SKIP() << "PNG needs the image library";
  WriteFile(folder / "a.bmp", MakeBmp24(8, 4));
  WriteFile(folder / "b.png", MakePng(6, 3));
  GXHANDLE bmp = gxDrwAddImage(drawing, u"a", Path("a.bmp").c_str());
  GXHANDLE png = gxDrwAddImage(drawing, u"b", Path("b.png").c_str());
  ASSERT_NE(bmp, nullptr);
  ASSERT_NE(png, nullptr);
  // 2 drawing units per pixel: the BMP over (0,0)-(16,8), the PNG over (20,0)-(32,6).
  ASSERT_NE(gxBlockAddImageRef(model, bmp, 0, 0, 16, 0, 1), nullptr);
  // A side given as 0 follows from the picture's proportions: height 6 for 6 x 3 pixels gives
  // width 12, just as width 16 gave the 8 x 4 BMP height 8.
  ASSERT_NE(gxBlockAddImageRef(model, png, 20, 0, 0, 6, 0), nullptr);
  ExpectRefPixels(Refs(model));

  // Bad input: nothing made, outputs cleared.
  EXPECT_EQ(gxBlockAddImageRef(model, bmp, 0, 0, 0, 0, 1), nullptr);
  EXPECT_EQ(gxBlockAddImageRef(model, model, 0, 0, 1, 1, 1), nullptr) << "not an image record";
  EXPECT_EQ(gxBlockAddImageRef(bmp, bmp, 0, 0, 1, 1, 1), nullptr) << "not a block";
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxBlockAddImagePlace(model, 0, 0, 0, 1, 1, 1), nullptr);
  // Set to 1 so that clearing shows. Unlike gxImageGetPixelRGB, which leaves its outputs alone on
  // refusal, this export zeroes them.
  double x = 1, y = 1;
  int colour = 1;
  EXPECT_EQ(gxImgRefGetPixel(Refs(model)[0], -1, 0, &x, &y, &colour), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(colour, 0);
  EXPECT_EQ(gxImgRefGetPixel(bmp, 0, 0, &x, &y, &colour), 0) << "a record is not a reference";
  EXPECT_EQ(gxImgRefResize(Refs(model)[0], 10, 10, 6), 0);
  // None of the refused calls above left an entity behind.
  EXPECT_EQ(Refs(model).size(), 2u);

  const std::u16string file = Path("refs.vxl");
  ASSERT_EQ(gxDrwSave(drawing, file.c_str(), 0, nullptr), 1);
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, file.c_str(), nullptr), 1);
  GXHANDLE againModel = gxDrwGetFirstObject(again, 10);
  const std::vector<GXHANDLE> back = Refs(againModel);
  ASSERT_EQ(back.size(), 2u);
  ExpectRefPixels(back);

  // Off-screen, 1 drawing unit per pixel over (-2,-2)-(38,14): the pictures in place.
  const int w = 40, h = 16;
  const int size = gxBlockRasterizeMem(againModel, nullptr, -2, -2, 38, 14, w, h);
  ASSERT_GT(size, 40);
  std::vector<std::uint8_t> dib(static_cast<std::size_t>(size));
  ASSERT_EQ(gxBlockRasterizeMem(againModel, dib.data(), -2, -2, 38, 14, w, h), size);
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  // The window starts at -2, so 2 is added to reach a pixel: (9, 5) becomes column 11, row 7,
  // counted from the bottom.
  auto pixel = [&](double wx, double wy) {
    const int col = int(wx + 2), row = int(wy + 2);
    const std::uint8_t* p = dib.data() + 40 + std::size_t(row) * rowBytes + 3 * col;
    // The bitmap holds blue first; swapping the ends gives the 0x00BBGGRR order of the colours in
    // kRefPixels.
    return int(p[2] | p[1] << 8 | p[0] << 16);
  };
  // BMP column 4 (x 8..10), row 2 (y 4..6): (42, 102, 7); PNG column 2, row 1: (2, 41, 200).
  EXPECT_EQ(pixel(9, 5), 42 | (102 << 8) | (7 << 16));
  EXPECT_EQ(pixel(25, 3), 2 | (41 << 8) | (200 << 16));
  // The first point lies in the gap between x 16 and 20, the second to the right of x 32. They are
  // compared with each other, so no particular background colour is assumed.
  EXPECT_EQ(pixel(18, 10), pixel(36, 12)) << "between and beside the pictures the background";
  gxDeleteDrawing(again);
}

TEST_F(ImageRefHost, ResizedReferencesAnswerFromTheResampledPicture) {
  WriteFile(folder / "a.bmp", MakeBmp24(8, 4));
  GXHANDLE bmp = gxDrwAddImage(drawing, u"a", Path("a.bmp").c_str());
  GXHANDLE ref = gxBlockAddImageRef(model, bmp, 0, 0, 16, 8, 1);
  ASSERT_NE(ref, nullptr);
  if (!std::getenv("VEXTRAL64_NO_FREEIMAGE")) {
    // Resampling 8 x 4 pixels to 16 x 8 over the same 16 x 8 units makes a pixel one unit wide, so
    // column 15 has its centre at 15.5.
    ASSERT_EQ(gxImgRefResize(ref, 16, 8, 0), 1);
    double x = 0, y = 0;
    int colour = 0;
    ASSERT_EQ(gxImgRefGetPixel(ref, 15, 7, &x, &y, &colour), 1) << "16 x 8 after resampling";
    EXPECT_DOUBLE_EQ(x, 15.5);
    EXPECT_EQ(gxImgRefGetPixel(ref, 16, 0, &x, &y, &colour), 0);
  }
  // One side below 5 is enough, even with 100 for the other. This runs without the image library
  // too, as nothing is resampled.
  ASSERT_EQ(gxImgRefResize(ref, 4, 100, 2), 1) << "below 5: back to the record's pixels";
  double x = 0, y = 0;
  int colour = 0;
  // The record is 8 pixels wide again, so column 8 is outside and column 7 is the last.
  EXPECT_EQ(gxImgRefGetPixel(ref, 8, 0, &x, &y, &colour), 0);
  EXPECT_EQ(gxImgRefGetPixel(ref, 7, 0, &x, &y, &colour), 1);
}

}  // namespace

namespace {

class ImageRefNameHost : public HostDrawingTest {
 protected:
  ImageRefNameHost() : HostDrawingTest("image-ref-name-host") {}
  GXHANDLE Record(const char16_t* name) {
    // Rows of 4 * 3 = 12 bytes need no padding. All records get equal pixels, so the tests can
    // tell them apart by handle and name alone.
    const std::vector<std::uint8_t> pixels(4 * 2 * 3, 90);
    return gxDrwAddImage2(drawing, name, 4, 2, 24, pixels.data(), int(pixels.size()));
  }
};

// The record of a reference (property 5551) is read as a handle and as its name,
// and put either way.
TEST_F(ImageRefNameHost, TheRecordIsReadAndPutAsHandleOrName) {
  GXHANDLE a = Record(u"A");
  GXHANDLE b = Record(u"B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  GXHANDLE ref = gxBlockAddImageRef(model, a, 0, 0, 8, 4, 0);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(gxPropGetHandle(ref, 5551), a);
  // Wrapped in a string so that the characters are compared and not the pointers.
  EXPECT_EQ(std::u16string(gxPropGetStr(ref, 5551)), u"A");

  EXPECT_EQ(gxPropPutHandle(ref, 5551, b), 1);
  EXPECT_EQ(gxPropGetHandle(ref, 5551), b);
  EXPECT_EQ(std::u16string(gxPropGetStr(ref, 5551)), u"B");

  // The record is called "A"; the lower-case name must find it and replace B.
  EXPECT_EQ(gxPropPutStr(ref, 5551, u"a"), 1) << "names ignore case";
  EXPECT_EQ(gxPropGetHandle(ref, 5551), a);

  // What is not an image record of the drawing is refused; the record stays.
  EXPECT_EQ(gxPropPutHandle(ref, 5551, model), 0) << "a block";
  EXPECT_EQ(gxPropPutHandle(ref, 5551, ref), 0) << "an entity";
  EXPECT_EQ(gxPropPutStr(ref, 5551, u"C"), 0);
  EXPECT_EQ(gxPropPutStr(ref, 5551, u""), 0);
  EXPECT_EQ(gxPropGetHandle(ref, 5551), a);
  GXHANDLE other = gxCreateDrawing();
  const std::vector<std::uint8_t> pixels(4 * 2 * 3, 90);
  // This drawing also has a record named B, so a matching name does not make a foreign handle
  // acceptable.
  GXHANDLE foreign = gxDrwAddImage2(other, u"B", 4, 2, 24, pixels.data(), int(pixels.size()));
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(gxPropPutHandle(ref, 5551, foreign), 0) << "a record of another drawing";
  EXPECT_EQ(gxPropGetHandle(ref, 5551), a);
  gxDeleteDrawing(other);
}

}  // namespace
