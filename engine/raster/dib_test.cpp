/*
 * Checks CQvDib by giving it BMP images assembled by hand, reading pixels, strides and palette
 * entries back, and comparing saved files with what an outside program sees. The image library is
 * process-wide state, so tests that depend on it either unload it through a guard object or load
 * it in the ImageBridge fixture, which skips when the library is absent. Files go to a temporary
 * directory named after the process id, removed at the end of the tests that use it. Pixel
 * coordinates follow memory rows, so row 0 is the bottom line of the pictures made here, whereas
 * ToArgb counts rows from the top.
 */
#include "engine/raster/dib.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/raster/image_bridge.h"

namespace dib_test {

namespace fs = std::filesystem;

// A BMP file image built field by field from the format's rules (not by our
// writer), so the reader is checked against the format itself.
struct BmpFixture {
  // The defaults describe a 2 x 2 24-bit picture that is valid once pixels are supplied. A test
  // changes one field to get one specific defect. Bytes() writes the values as they stand and
  // checks nothing, so a header can be made to contradict the data behind it.
  std::uint32_t infoSize = 40;
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  // Kept apart from tableEntries on purpose: this is the count the header declares, the other is
  // how many entries really follow. The refusal test declares 100000 while writing 256.
  std::uint32_t clrUsed = 0;
  std::uint32_t tableEntries = 0;  // colour table entries actually written
  // The caller supplies complete memory rows, bottom row first, including the padding to 4 bytes.
  // Nothing is added here.
  std::vector<std::uint8_t> pixels;

  // Emits fields in file order, low byte first, independent of the host's byte order and struct
  // layout. The pixel offset is derived from the header size and table: 14 + 40 + 0 = 54 for the
  // 24-bit default, and 14 + 40 + 4 * 3 = 66 with three colours.
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> out;
    auto u16 = [&](std::uint32_t v) {
      out.push_back(std::uint8_t(v));
      out.push_back(std::uint8_t(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    const std::uint32_t offset = 14 + infoSize + 4 * tableEntries;
    u16(0x4D42);
    u32(offset + std::uint32_t(pixels.size()));
    u32(0);
    u32(offset);
    u32(infoSize);
    u32(std::uint32_t(width));
    u32(std::uint32_t(height));
    u16(1);
    u16(bits);
    u32(compression);
    u32(std::uint32_t(pixels.size()));
    u32(2835);
    u32(2835);
    u32(clrUsed);
    u32(0);
    // Headers longer than 40 bytes are filled up with zeros, 84 of them for a size of 124, so the
    // pixel offset stays true and the header size remains the one thing the reader can object to.
    for (std::uint32_t i = 40; i < infoSize; ++i) out.push_back(0);
    for (std::uint32_t i = 0; i < tableEntries; ++i) {
      // Spreads the greys evenly from 0 to 255: three entries give 0, 127, 255 and four give 0,
      // 85, 170, 255. The max keeps a one-entry table from dividing by zero.
      const std::uint8_t v = std::uint8_t(i * 255 / std::max<std::uint32_t>(tableEntries - 1, 1));
      out.insert(out.end(), {v, v, v, 0});
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
  }
};

// The smallest complete file, 54 header bytes plus 16 pixel bytes, 70 in all. Every pixel byte is
// different from the others, so a swapped channel, column or row shows up as a wrong number.
BmpFixture Bmp24x2x2() {
  BmpFixture f;
  // Rows of 2 pixels * 3 bytes, padded to 8 bytes; bottom row first.
  f.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  return f;
}

// The process id keeps test programs running at the same time apart. Within one process each call
// gives the same directory, so a test has to remove it when done or its files are still there for
// the next one.
fs::path TempDir() {
  fs::path dir = fs::temp_directory_path() / ("dib_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

std::vector<std::uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Widens byte by byte without decoding, which is right for ASCII paths such as the file names used
// here.
std::u16string U16(const fs::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

// Runs a program with an argument vector (no shell) and gives its exit status.
int RunProgram(const std::vector<std::string>& args, std::string* output) {
  // Standard error is joined to standard output because compare prints its metric there, and the
  // text then appears in the failure message.
  std::string line;
  for (const auto& a : args) line += "'" + a + "' ";
  line += "2>&1";
  FILE* p = popen(line.c_str(), "r");
  if (!p) return -1;
  char buf[256];
  while (fgets(buf, sizeof buf, p))
    if (output) *output += buf;
  // This is the wait status from pclose, not the bare exit code: on Linux an exit code of 1
  // arrives as 256. The callers compare with 0, which means success in both forms.
  return pclose(p);
}

// The library hidden for the fallback tests and shown for the bridge tests.
struct WithoutImageLibrary {
  // Must be a named local, so that the library stays unloaded until the test ends. The
  // premultiplication table is built here because LoadBmpImage premultiplies 32-bit pixels only
  // when it exists; the destructor does not call FreePremultiplyTable.
  WithoutImageLibrary() {
    gx::raster::ImageLibUnload();
    BuildPremultiplyTable();
  }
  ~WithoutImageLibrary() { gx::raster::ImageLibUnload(); }
};

TEST(DibCreate, RefusesSizesAndDepthsItCannotHold) {
  struct Case {
    int w, h, bits;
    bool ok;
    std::uint32_t stride;
  };
  // Strides are row bits rounded up to whole 32-bit words: 33 pixels at 1 bit need two words, 8
  // bytes, and 3 pixels at 24 bits are 72 bits, three words, 12 bytes. Refused sizes must leave
  // the stride of the fresh picture at 0.
  const Case cases[] = {
      {1, 10, 8, false, 0}, {10, 1, 8, false, 0}, {10, 10, 16, false, 0}, {10, 10, 2, false, 0},
      {2, 2, 1, true, 4},   {33, 2, 1, true, 8},  {3, 2, 24, true, 12},   {5, 2, 4, true, 4},
      {5, 2, 32, true, 20}, {5, 3, 8, true, 8},
  };
  for (const Case& c : cases) {
    CQvDib dib;
    EXPECT_EQ(dib.Create(c.w, c.h, c.bits), c.ok) << c.w << "x" << c.h << "x" << c.bits;
    EXPECT_EQ(dib.Stride(), c.stride) << c.w << "x" << c.h << "x" << c.bits;
    if (c.ok) {
      EXPECT_EQ(dib.ImageSize(), c.stride * std::uint32_t(c.h));
    }
  }
}

TEST(DibCreate, OneBitPicturesGetBlackAndWhiteAndDeeperOnesAGreyRamp) {
  CQvDib mono;
  ASSERT_TRUE(mono.Create(2, 2, 1));
  EXPECT_EQ(mono.GetPaletteColour(0), 0x000000u);
  EXPECT_EQ(mono.GetPaletteColour(1), 0xFFFFFFu);
  CQvDib grey;
  ASSERT_TRUE(grey.Create(4, 4, 8));
  EXPECT_EQ(grey.GetPaletteColour(200), 0xC8C8C8u);
  // 5905 pixels per metre is about 150 dots per inch, the resolution Create writes into a new
  // header.
  EXPECT_EQ(grey.Header().xPelsPerMeter, 5905);
  CQvDib huge;
  // 280000 bytes per row times 70000 rows is 19.6 billion. In 32 bits the product would wrap to
  // 2420130816, which is below kMaxImageBytes, so the size check has to be done in 64 bits.
  EXPECT_FALSE(huge.Create(70000, 70000, 32)) << "over the largest pixel block";
}

TEST(DibBmpReader, ReadsPixelsAfterTheColourTableAndChecksEveryDeclaredSize) {
  WithoutImageLibrary hidden;
  CQvDib dib;
  const auto good = Bmp24x2x2().Bytes();
  ASSERT_TRUE(dib.LoadBmpImage(good.data(), good.size()));
  std::uint8_t r, g, b;
  // Memory row 1 starts at byte 8 and its pixel 1 at byte 11, where the fixture holds 10, 11, 12,
  // stored as blue, green, red.
  dib.GetPixel24(1, 1, r, g, b);
  EXPECT_EQ(r, 12);
  EXPECT_EQ(g, 11);
  EXPECT_EQ(b, 10);
  // Every shorter file image declares more than it holds.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<std::uint8_t> shorter(good.begin(), good.begin() + std::ptrdiff_t(cut));
    CQvDib truncated;
    EXPECT_FALSE(truncated.LoadBmpImage(shorter.data(), shorter.size())) << "cut at " << cut;
    EXPECT_FALSE(truncated.IsValid());
  }
}

TEST(DibBmpReader, RefusesHeadersAndTablesItDoesNotRead) {
  struct Case {
    const char* what;
    BmpFixture f;
  };
  std::vector<Case> cases;
  BmpFixture v5 = Bmp24x2x2();
  v5.infoSize = 124;
  cases.push_back({"V5 header", v5});
  BmpFixture rle = Bmp24x2x2();
  rle.compression = 1;
  cases.push_back({"RLE compression", rle});
  BmpFixture twoBits = Bmp24x2x2();
  twoBits.bits = 2;
  cases.push_back({"2 bits per pixel", twoBits});
  BmpFixture manyColours;
  manyColours.bits = 8;
  // The 256 entries and the 8 pixel bytes are really there; only the declared count is beyond what
  // the 256-entry palette can take.
  manyColours.clrUsed = 100000;
  manyColours.tableEntries = 256;
  manyColours.pixels.assign(8, 0);
  cases.push_back({"more colours than a table holds", manyColours});
  BmpFixture noWidth = Bmp24x2x2();
  noWidth.width = 0;
  cases.push_back({"zero width", noWidth});
  BmpFixture tall = Bmp24x2x2();
  // Rows of 8 bytes times 0x40000000 rows make 2^33, which is 0 in 32 bits. The comparison with
  // the file length therefore needs wider arithmetic, or this height would appear to fit.
  tall.height = 0x40000000;
  cases.push_back({"rows far beyond the file", tall});
  for (const Case& c : cases) {
    const auto bytes = c.f.Bytes();
    CQvDib dib;
    EXPECT_FALSE(dib.LoadBmpImage(bytes.data(), bytes.size())) << c.what;
  }
}

TEST(DibBmpReader, UsesTheDeclaredColourCountOfPalettePictures) {
  BmpFixture f;
  f.bits = 8;
  f.width = 4;
  // The whole file is 54 + 12 + 8 = 74 bytes. A reader that expected a full 256-entry table would
  // run past its end, so the load succeeds only if the declared count is used.
  f.clrUsed = 3;
  f.tableEntries = 3;
  f.pixels = {0, 1, 2, 2, 2, 1, 0, 0};
  const auto bytes = f.Bytes();
  CQvDib dib;
  ASSERT_TRUE(dib.LoadBmpImage(bytes.data(), bytes.size()));
  EXPECT_EQ(dib.GetPixel8(1, 1), 1);
  EXPECT_EQ(dib.GetPaletteColour(2), 0xFFFFFFu);
  // Entry 1 of 3 is 255 / 2 = 127 in integer division, hence 0x7F in each channel.
  EXPECT_EQ(dib.GetPaletteColour(1), 0x7F7F7Fu);
}

TEST(DibBmpReader, APictureReadWithAnotherColourCountIsWrittenSoThatItReadsBack) {
  // Fewer colours than the depth holds, and more (a 1-bit picture with a table of 4).
  BmpFixture fewer;
  fewer.bits = 8;
  fewer.width = 4;
  fewer.clrUsed = 3;
  fewer.tableEntries = 3;
  fewer.pixels = {0, 1, 2, 2, 2, 1, 0, 0};
  BmpFixture more;
  more.bits = 1;
  more.width = 4;
  more.clrUsed = 4;
  more.tableEntries = 4;
  // Two rows of 4 bytes, with 0xA0 setting pixels 0 and 2 and 0x50 setting pixels 1 and 3. If the
  // two extra table entries were miscounted, the pixels would be read 8 bytes off.
  more.pixels = {0xA0, 0, 0, 0, 0x50, 0, 0, 0};
  for (const BmpFixture& f : {fewer, more}) {
    const auto bytes = f.Bytes();
    CQvDib dib;
    ASSERT_TRUE(dib.LoadBmpImage(bytes.data(), bytes.size())) << f.bits;
    // Called twice: without a buffer to learn the size, then to fill a buffer of exactly that
    // size.
    std::vector<std::uint8_t> written(dib.GetPackedBmp(nullptr, false));
    dib.GetPackedBmp(written.data(), false);
    CQvDib again;
    ASSERT_TRUE(again.LoadBmpImage(written.data(), written.size())) << f.bits;
    ASSERT_EQ(again.ImageSize(), dib.ImageSize());
    EXPECT_EQ(std::vector<std::uint8_t>(again.Bits(), again.Bits() + again.ImageSize()),
              std::vector<std::uint8_t>(dib.Bits(), dib.Bits() + dib.ImageSize()))
        << f.bits << ": the pixels read back are the ones written";
    for (int i = 0; i < dib.PaletteSize(); ++i) EXPECT_EQ(again.GetPaletteColour(i), dib.GetPaletteColour(i));
  }
}

TEST(DibBmpReader, ThirtyTwoBitPicturesWithoutAlphaLoadOpaque) {
  WithoutImageLibrary hidden;  // builds the premultiplication table
  BmpFixture f;
  f.bits = 32;
  f.pixels = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0, 100, 110, 120, 128};
  const auto bytes = f.Bytes();
  CQvDib dib;
  ASSERT_TRUE(dib.LoadBmpImage(bytes.data(), bytes.size()));
  std::uint8_t r, g, b, a;
  dib.GetPixel32(0, 0, r, g, b, a);
  // The alpha of 0 becomes 255 before premultiplying, so the colours stay as stored. In the
  // opposite order they would all turn to 0.
  EXPECT_EQ(a, 255);
  EXPECT_EQ(r, 30);
  EXPECT_EQ(b, 10);
  // A pixel with its own alpha is premultiplied: 120 * 128 / 255 rounds to 60.
  dib.GetPixel32(1, 1, r, g, b, a);
  EXPECT_EQ(a, 128);
  EXPECT_EQ(r, 60);
  EXPECT_EQ(b, 50);
}

TEST(DibBmpFile, SavedFileMatchesAnIndependentReaderAndReadsBackIdentically) {
  WithoutImageLibrary hidden;
  const fs::path dir = TempDir();
  CQvDib dib;
  ASSERT_TRUE(dib.Create(5, 3, 24));
  for (int row = 0; row < 3; ++row)
    for (int x = 0; x < 5; ++x) dib.SetPixel24(x, row, std::uint8_t(40 * x), std::uint8_t(70 * row), 200);
  const fs::path bmp = dir / "five.bmp";
  ASSERT_TRUE(dib.Save(U16(bmp)));
  // The same picture as a plain-text PPM: top row first, red green blue.
  const fs::path ppm = dir / "five.ppm";
  {
    // The inner scope closes the stream, so the text is on disk before the outside program opens
    // it. Rows run from 2 down to 0 because the picture is stored bottom-up and PPM starts at the
    // top.
    std::ofstream out(ppm);
    out << "P3\n5 3\n255\n";
    for (int row = 2; row >= 0; --row)
      for (int x = 0; x < 5; ++x) out << 40 * x << ' ' << 70 * row << " 200\n";
  }
  std::string diff;
  // The AE metric counts differing pixels, and compare exits with 0 only when the images match.
  // The ImageMagick program has to be on the path for this test.
  EXPECT_EQ(RunProgram({"compare", "-metric", "AE", bmp.string(), ppm.string(), "null:"}, &diff), 0) << diff;

  CQvDib back;
  ASSERT_TRUE(back.Load(U16(bmp)));
  EXPECT_EQ(back.FileSize(), fs::file_size(bmp));
  const fs::path again = dir / "again.bmp";
  ASSERT_TRUE(back.SaveBmp(U16(again)));
  EXPECT_EQ(ReadAll(bmp), ReadAll(again));
  EXPECT_FALSE(back.Save(U16(dir / "five.png"))) << "other formats need the image library";
  // The same object held a good picture until here, so the next check shows that a failed Load
  // clears the old content.
  EXPECT_FALSE(back.Load(U16(dir / "missing.bmp")));
  EXPECT_FALSE(back.IsValid()) << "a failed load leaves the picture empty";
  fs::remove_all(dir);
}

TEST(DibBmpFile, PaletteDepthsMatchAnIndependentReader) {
  const fs::path dir = TempDir();
  for (int bits : {1, 4, 8}) {
    CQvDib dib;
    // A width of 11 ends in the middle of a byte at 1 and 4 bits, and at all three depths the rows
    // need padding: 2, 6 and 11 bytes become 4, 8 and 12.
    ASSERT_TRUE(dib.Create(11, 3, bits));
    dib.SetPaletteEntry(1, 200, 30, 10);
    // Pixel (x, row) takes palette index 1 where x + row is odd, else 0.
    for (int row = 0; row < 3; ++row) {
      std::uint8_t* line = dib.Bits() + std::size_t(row) * dib.Stride();
      for (int x = 0; x < 11; ++x) {
        if ((x + row) % 2 == 0) continue;
        // The leftmost pixel sits in the highest bits: x = 0 is 0x80 at 1 bit and the upper half
        // of the byte at 4 bits. Or-ing is enough because Create started from zeros.
        if (bits == 1) line[x / 8] |= std::uint8_t(0x80 >> (x % 8));
        if (bits == 4) line[x / 2] |= std::uint8_t(x % 2 ? 0x01 : 0x10);
        if (bits == 8) line[x] = 1;
      }
    }
    const fs::path bmp = dir / ("p" + std::to_string(bits) + ".bmp");
    ASSERT_TRUE(dib.SaveBmp(U16(bmp)));
    const fs::path ppm = dir / ("p" + std::to_string(bits) + ".ppm");
    {
      std::ofstream out(ppm);
      out << "P3\n11 3\n255\n";
      for (int row = 2; row >= 0; --row)
        for (int x = 0; x < 11; ++x) out << ((x + row) % 2 ? "200 30 10\n" : "0 0 0\n");
    }
    std::string diff;
    EXPECT_EQ(RunProgram({"compare", "-metric", "AE", bmp.string(), ppm.string(), "null:"}, &diff), 0)
        << bits << " bits: " << diff;
  }
  fs::remove_all(dir);
}

TEST(DibPacked, PackedImagesAndTheCompressedForm) {
  const auto file = Bmp24x2x2().Bytes();
  CQvDib withHeader;
  ASSERT_TRUE(withHeader.LoadPackedDib(file.data(), file.size(), true, false));
  std::vector<std::uint8_t> packed(withHeader.GetPackedBmp(nullptr, false));
  withHeader.GetPackedBmp(packed.data(), false);
  // Equality of all bytes means that the resolution fields, 2835 in the fixture, survive as well
  // as the pixels.
  EXPECT_EQ(packed, file);
  EXPECT_EQ(withHeader.GetPackedBmp(nullptr, true), 54u);

  // Clipboard form: no file header, 32 bits reduced to 24.
  BmpFixture f32;
  f32.bits = 32;
  f32.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const auto b32 = f32.Bytes();
  CQvDib reduced;
  ASSERT_TRUE(reduced.LoadPackedDib(b32.data() + 14, b32.size() - 14, false, true));
  EXPECT_EQ(reduced.BitsPerPixel(), 24);
  // Two pixels shrink from 8 to 6 bytes and are padded back to 8, so equal strides do not mean the
  // rows were merely copied. Pixel (1, 1) comes from 13, 14, 15, 16, and the 16 is dropped.
  EXPECT_EQ(reduced.Stride(), 8u);
  std::uint8_t r, g, b;
  reduced.GetPixel24(1, 1, r, g, b);
  EXPECT_EQ(b, 13);
  EXPECT_EQ(r, 15);
  // 50 bytes remain: the 40-byte header and 10 of the 16 pixel bytes.
  EXPECT_FALSE(reduced.LoadPackedDib(b32.data() + 14, b32.size() - 20, false, true)) << "short pixel rows";

  // The first 8 bytes are left free for the two lengths. n goes in as the room available and comes
  // out as the packed size, to which the block is then trimmed.
  std::vector<std::uint8_t> block(8 + compressBound(uLong(file.size())));
  uLongf n = uLongf(block.size() - 8);
  ASSERT_EQ(compress2(block.data() + 8, &n, file.data(), uLong(file.size()), 9), Z_OK);
  block.resize(8 + n);
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) block[at + i] = std::uint8_t(v >> (8 * i));
  };
  put(0, std::uint32_t(file.size()));
  put(4, std::uint32_t(n));
  CQvDib unpacked;
  ASSERT_TRUE(unpacked.LoadCompressedBmp(block.data(), block.size()));
  EXPECT_EQ(unpacked.Width(), 2);
  put(0, std::uint32_t(file.size() + 1));
  EXPECT_FALSE(unpacked.LoadCompressedBmp(block.data(), block.size())) << "unpacked length differs";
  // The first length is put right again, so the refusal below can only come from the packed
  // length.
  put(0, std::uint32_t(file.size()));
  put(4, std::uint32_t(n + 100));
  EXPECT_FALSE(unpacked.LoadCompressedBmp(block.data(), block.size())) << "packed length beyond the block";
}

TEST(DibPacked, ACompressedLengthItsBytesCannotGiveIsRefused) {
  // A 2000 x 1000 picture of one colour packs as tightly as deflate packs anything.
  BmpFixture plain;
  plain.bits = 24;
  plain.width = 2000;
  plain.height = 1000;
  // 2000 pixels of 3 bytes are 6000, already a multiple of 4, so no padding breaks the run of
  // equal bytes.
  plain.pixels.assign(6000u * 1000u, 0x5A);
  const auto file = plain.Bytes();
  std::vector<std::uint8_t> block(8 + compressBound(uLong(file.size())));
  uLongf n = uLongf(block.size() - 8);
  ASSERT_EQ(compress2(block.data() + 8, &n, file.data(), uLong(file.size()), 9), Z_OK);
  block.resize(8 + n);
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) block[at + i] = std::uint8_t(v >> (8 * i));
  };
  put(0, std::uint32_t(file.size()));
  put(4, std::uint32_t(n));
  CQvDib dib;
  ASSERT_TRUE(dib.LoadCompressedBmp(block.data(), block.size())) << n << " packed bytes";
  EXPECT_EQ(dib.Width(), 2000);
  // 1.6 GB declared behind those few thousand bytes: refused without making its buffer.
  const std::uint32_t declared = 0x64646400u;
  // Makes sure the declared size really is impossible: 0x64646400 / 1032 is 1632074 packed bytes,
  // far more than the block has. The successful load before it guards the other side, since a
  // stricter ratio would refuse genuine pictures.
  ASSERT_GT(declared / CQvDib::kZlibMaxRatio, n);
  put(0, declared);
  EXPECT_FALSE(dib.LoadCompressedBmp(block.data(), block.size()));
  EXPECT_FALSE(dib.IsValid());
}

TEST(DibRows, CopyBitsAndSetBitsFlippedReverseRows) {
  CQvDib dib;
  ASSERT_TRUE(dib.Create(4, 3, 8));
  for (int row = 0; row < 3; ++row) dib.SetPixel8(0, row, std::uint8_t(row + 1));
  std::vector<std::uint8_t> out(dib.ImageSize());
  // With a stride of 4 the flipped copy holds the rows marked 3, 2, 1 at bytes 0, 4 and 8.
  // SetBitsFlipped reverses them once more, which restores the original order.
  dib.CopyBits(out.data(), true);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[8], 1);
  dib.SetBitsFlipped(out.data());
  EXPECT_EQ(dib.GetPixel8(0, 0), 1);
  EXPECT_EQ(dib.GetPixel8(0, 2), 3);
}

TEST(DibFilters, GreyResizeAndQuadrilateralCopyWithoutTheLibrary) {
  WithoutImageLibrary hidden;
  CQvDib colour;
  ASSERT_TRUE(colour.Create(4, 2, 24));
  colour.SetPixel24(1, 0, 255, 0, 0);
  CQvDib grey;
  ASSERT_TRUE(grey.ToGray(colour));
  EXPECT_EQ(grey.BitsPerPixel(), 8);
  EXPECT_EQ(grey.GetPixel8(1, 0), 76);  // 0.299 * 255 + 0.5
  CQvDib four;
  ASSERT_TRUE(four.Create(4, 2, 4));
  EXPECT_FALSE(grey.ToGray(four));
  EXPECT_FALSE(colour.Resize(8, 4, 1)) << "24-bit resampling needs the library";
  EXPECT_FALSE(colour.Rotate180());
  // An angle of 0 succeeds even without the library because there is nothing to do, while the half
  // turn just above needs the bridge.
  EXPECT_TRUE(colour.Rotate(0.0));

  CQvDib ramp;
  ASSERT_TRUE(ramp.Create(2, 2, 8));
  ramp.SetPixel8(1, 0, 100);
  ASSERT_TRUE(ramp.Resize(4, 2, 1));
  EXPECT_EQ(ramp.Width(), 4);
  // Target x 2 maps to source 0.5: halfway between 0 and 100.
  EXPECT_EQ(ramp.GetPixel8(2, 0), 50);
  EXPECT_EQ(ramp.GetPixel8(0, 0), 0);

  CQvDib source;
  ASSERT_TRUE(source.Create(4, 3, 24));
  for (int row = 0; row < 3; ++row)
    for (int x = 0; x < 4; ++x) source.SetPixel24(x, row, std::uint8_t(x), std::uint8_t(row), 7);
  // Corners lie on pixel edges, not centres: the full 4 x 3 source runs to 4 and 3, not 3 and 2.
  // Rows of 4 * 3 = 12 bytes have no padding, so the raw buffers can be compared whole.
  const double same[8] = {0, 0, 4, 0, 4, 3, 0, 3};
  CQvDib copy;
  ASSERT_TRUE(copy.CopyQuad(source, 4, 3, same));
  std::vector<std::uint8_t> a(source.ImageSize()), b(copy.ImageSize());
  source.CopyBits(a.data(), false);
  copy.CopyBits(b.data(), false);
  EXPECT_EQ(a, b);
  // The same quadrilateral moved left by the full width of 4, so that no target pixel falls on the
  // source.
  const double shifted[8] = {-4, 0, 0, 0, 0, 3, -4, 3};
  ASSERT_TRUE(copy.CopyQuad(source, 4, 3, shifted));
  std::uint8_t r, g, bl;
  copy.GetPixel24(0, 0, r, g, bl);
  EXPECT_EQ(r + g + bl, 3 * 255) << "outside the source is white";
  EXPECT_FALSE(copy.CopyQuad(ramp, 4, 3, same)) << "8-bit sources are refused";
}

TEST(DibExtension, LowerCasedAtMostFiveCharacters) {
  EXPECT_EQ(GetFileExtension(u"a/b.JPEG"), u"jpeg");
  EXPECT_EQ(GetFileExtension(u"c.abcdefg"), u"abcde");
  EXPECT_EQ(GetFileExtension(u"ab"), u"");
  EXPECT_EQ(GetFileExtension(u"noext"), u"");
}

// The real image library through the bridge.
class ImageBridge : public ::testing::Test {
 protected:
  // Unloading first gives each test the same start, whatever ran before it. After a skip the test
  // body does not run but TearDown still does, with dir_ empty, which is why it checks before
  // removing.
  void SetUp() override {
    gx::raster::ImageLibUnload();
    if (!gx::raster::ImageLibLoadFile("libfreeimage.so.3")) GTEST_SKIP() << "libfreeimage3 is not installed";
    dir_ = TempDir();
  }
  void TearDown() override {
    gx::raster::ImageLibUnload();
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(ImageBridge, FilterStringsFollowTheLibrary) {
  // The 30 characters end in a bar, which shows that further formats follow. Without the library
  // the same entry stands alone and has no bar.
  EXPECT_EQ(gx::raster::GetImageSaveFilter().substr(0, 30), u"Windows bitmap  (*.bmp)|*.bmp|");
  EXPECT_EQ(gx::raster::GetImageOpenFilter().substr(0, 16), u"All image files|");
  gx::raster::ImageLibUnload();
  EXPECT_EQ(gx::raster::GetImageSaveFilter(), u"Windows bitmap  (*.bmp)|*.bmp");
  EXPECT_EQ(gx::raster::GetImageOpenFilter(), u"Windows bitmap  (*.bmp)|*.bmp");
  EXPECT_FALSE(gx::raster::ImageLibLoadFile((dir_ / "absent.so").string()));
  EXPECT_FALSE(gx::raster::ImageLibLoaded());
}

TEST_F(ImageBridge, SaveFormatsByExtension) {
  // These are FreeImage's own format numbers, 2 for JPEG and 18 for TIFF. An extension that gives
  // -1 makes Save fail, as checked below.
  EXPECT_EQ(gx::raster::SaveFormatOf(u"x.JPEG"), 2);
  EXPECT_EQ(gx::raster::SaveFormatOf(u"x.tiff"), 18);
  EXPECT_EQ(gx::raster::SaveFormatOf(u"x.webp"), -1);
  CQvDib dib;
  ASSERT_TRUE(dib.Create(4, 4, 24));
  EXPECT_FALSE(dib.Save(U16(dir_ / "x.webp")));
  EXPECT_TRUE(dib.Save(U16(dir_ / "x.JPEG")));
}

// A disk that fills while the library writes (a file-size limit in a child process):
// the save fails and the old picture stays whole, with no temporary file left.
TEST_F(ImageBridge, APictureCutShortByAFullDiskKeepsTheOldFile) {
  CQvDib dib;
  ASSERT_TRUE(dib.Create(512, 512, 24));
  std::uint32_t seed = 1;
  for (int row = 0; row < 512; ++row)
    for (int x = 0; x < 512; ++x) {
      // Noise keeps the formats from compressing the 786432 pixel bytes into the 4096-byte limit;
      // a plain picture might fit and the save would rightly succeed.
      seed = seed * 1664525u + 1013904223u;
      dib.SetPixel24(x, row, std::uint8_t(seed >> 24), std::uint8_t(seed >> 16), std::uint8_t(seed >> 8));
    }
  for (const char* name : {"old.png", "old.jpg", "old.tif"}) {
    SCOPED_TRACE(name);
    const fs::path file = dir_ / name;
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before the fork.
    std::ofstream(file, std::ios::binary) << "the old picture";
    // Empties the stdio buffers, so the child does not inherit pending output that could be
    // written twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      // With SIGXFSZ ignored, a write past 4096 bytes fails with an error instead of killing the
      // process. The limit is set in the child alone, and _exit leaves without running the test
      // framework's shutdown there. Exit code 0 means that Save reported failure, as it should.
      const rlimit rl{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &rl);
      ::_exit(dib.Save(U16(file)) ? 1 : 0);
    }
    // If waitpid failed, -1 would remain and not count as a normal exit, so the assertion below
    // also catches that case, as well as a child that crashed.
    int status = -1;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut save reported success";
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "the old picture");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{name});
    // The next name needs an empty directory, because the listing above must show exactly one
    // file.
    fs::remove(file);
  }
}

TEST_F(ImageBridge, PngRoundTripKeepsPixelsAndGifQuantizesColour) {
  CQvDib dib;
  ASSERT_TRUE(dib.Create(6, 4, 24));
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 6; ++x) dib.SetPixel24(x, row, std::uint8_t(30 * x), std::uint8_t(50 * row), 9);
  const fs::path png = dir_ / "p.png";
  ASSERT_TRUE(dib.Save(U16(png)));
  CQvDib back;
  ASSERT_TRUE(back.Load(U16(png)));
  ASSERT_EQ(back.BitsPerPixel(), 24);
  std::uint8_t r, g, b;
  // The last column and row give 30 * 5 = 150 and 50 * 3 = 150; a picture that came back upside
  // down would have green 0 here.
  back.GetPixel24(5, 3, r, g, b);
  EXPECT_EQ(r, 150);
  EXPECT_EQ(g, 150);
  EXPECT_EQ(b, 9);
  EXPECT_EQ(back.FileSize(), fs::file_size(png));

  const fs::path gif = dir_ / "p.gif";
  ASSERT_TRUE(dib.Save(U16(gif)));
  CQvDib palette;
  ASSERT_TRUE(palette.Load(U16(gif)));
  EXPECT_EQ(palette.BitsPerPixel(), 8);
}

TEST_F(ImageBridge, RescaleRotateAndFlip) {
  CQvDib dib;
  ASSERT_TRUE(dib.Create(4, 2, 24));
  dib.SetPixel24(0, 0, 255, 0, 0);
  CQvDib copy;
  ASSERT_TRUE(gx::raster::RescaleFreeImage(copy, dib, 40, 40, 7));
  EXPECT_EQ(copy.Width(), 4) << "filter 7 copies";
  // A size beyond what a picture may hold (as a damaged drawing's image size gives)
  // is refused before the library allocates it; the picture stays as it was.
  EXPECT_FALSE(copy.Resize(2000000000, 2000000000, 1));
  // At 24 bits this is 120000 * 40000 = 4.8 billion bytes, just over kMaxImageBytes, though it
  // would wrap to 505032704 in 32 bits. The larger size above exceeds 32 bits within a single row.
  EXPECT_FALSE(copy.Resize(40000, 40000, 1));
  EXPECT_EQ(copy.Width(), 4);
  ASSERT_TRUE(copy.Resize(8, 4, 1));
  EXPECT_EQ(copy.Width(), 8);
  EXPECT_EQ(copy.RowCount(), 4u);
  ASSERT_TRUE(dib.FlipHorizontal());
  std::uint8_t r, g, b;
  // The red pixel is followed through the steps: (0, 0) goes to (3, 0), the vertical flip takes it
  // to (3, 1), and the half turn brings it back to (0, 0).
  dib.GetPixel24(3, 0, r, g, b);
  EXPECT_EQ(r, 255);
  ASSERT_TRUE(dib.FlipVertical());
  dib.GetPixel24(3, 1, r, g, b);
  EXPECT_EQ(r, 255);
  ASSERT_TRUE(dib.Rotate180());
  EXPECT_EQ(dib.Width(), 4);
  dib.GetPixel24(0, 0, r, g, b);
  EXPECT_EQ(r, 255);
}

}  // namespace dib_test

namespace dib_argb_test {

TEST(DibArgb, DrawModesDecideAlphaAndRowsComeTopFirst) {
  // 2 x 2, 24-bit, bottom-up: bottom row red, white; top row green, blue.
  const std::uint8_t rows[16] = {0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0};
  CQvDib dib;
  ASSERT_TRUE(dib.Create(2, 2, 24, nullptr, rows));
  struct Case {
    const char* what;
    std::uint32_t mode;
    std::uint32_t expected[4];
  } cases[] = {
      {"opaque", 0, {0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0xFFFFFFFF}},
      {"white left out", 1, {0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0x00FFFFFF}},
      {"constant alpha", 2, {0x4000FF00, 0x400000FF, 0x40FF0000, 0x40FFFFFF}},
  };
  for (const Case& c : cases) {
    // The attributes are read when ToArgb runs, so one picture serves all three modes. The alpha
    // of 0x40 is set in each round but shows only in mode 2, and in mode 1 the white pixel loses
    // its alpha and keeps its colour.
    dib.drawMode = c.mode;
    dib.alpha = 0x40;
    dib.transparentColour = 0xFFFFFF;
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(dib.ToArgb(0, 1, 0, 1, out)) << c.what;
    EXPECT_EQ(out, std::vector<std::uint32_t>(c.expected, c.expected + 4)) << c.what;
  }
  std::vector<std::uint32_t> part;
  dib.drawMode = 0;
  ASSERT_TRUE(dib.ToArgb(1, 1, 1, 1, part));
  EXPECT_EQ(part, std::vector<std::uint32_t>{0xFFFFFFFF}) << "column 1 of the bottom row";
  // Ranges are inclusive, so column 2 is already outside a picture 2 pixels wide.
  EXPECT_FALSE(dib.ToArgb(0, 2, 0, 1, part)) << "a column past the picture";
  EXPECT_FALSE(dib.ToArgb(0, 1, 1, 0, part)) << "rows reversed";
  EXPECT_FALSE(CQvDib().ToArgb(0, 0, 0, 0, part)) << "no picture";
}

TEST(DibArgb, PaletteDepthsAndOwnAlpha) {
  // Pictures are at least 2 x 2; the first memory row is read.
  CQvDib one;
  // Create takes stride * height bytes, 4 * 2 = 8 here, so the array needs its full size even
  // though only the first byte matters. ToArgb is then asked for picture row 1, the bottom one,
  // which is memory row 0.
  const std::uint8_t bits1[8] = {0x40, 0, 0, 0};  // pixel 1 set
  ASSERT_TRUE(one.Create(2, 2, 1, nullptr, bits1));
  std::vector<std::uint32_t> out;
  ASSERT_TRUE(one.ToArgb(0, 1, 1, 1, out));
  EXPECT_EQ(out, (std::vector<std::uint32_t>{0xFF000000, 0xFFFFFFFF}));

  CQvDib eight;
  const std::uint8_t bits8[8] = {7, 0, 0, 0};
  ASSERT_TRUE(eight.Create(2, 2, 8, nullptr, bits8));
  eight.SetPaletteEntry(7, 1, 2, 3);
  ASSERT_TRUE(eight.ToArgb(0, 0, 1, 1, out));
  EXPECT_EQ(out, std::vector<std::uint32_t>{0xFF010203});

  CQvDib four;
  // The upper half of the byte is pixel 0 with index 1, the lower half pixel 1 with index 15,
  // whose colour 200, 100, 50 is 0xC86432.
  const std::uint8_t bits4[8] = {0x1F, 0, 0, 0};
  ASSERT_TRUE(four.Create(2, 2, 4, nullptr, bits4));
  four.SetPaletteEntry(1, 9, 9, 9);
  four.SetPaletteEntry(15, 200, 100, 50);
  ASSERT_TRUE(four.ToArgb(0, 1, 1, 1, out));
  EXPECT_EQ(out, (std::vector<std::uint32_t>{0xFF090909, 0xFFC86432}));

  CQvDib rgba;
  const std::uint8_t bits32[16] = {10, 20, 30, 0x80};
  ASSERT_TRUE(rgba.Create(2, 2, 32, nullptr, bits32));
  ASSERT_TRUE(rgba.ToArgb(0, 0, 1, 1, out));
  // Stored as blue 10, green 20, red 30, alpha 0x80, which reads 80 1E 14 0A from the top byte
  // down. Mode 2 below replaces the picture's own alpha with the constant one.
  EXPECT_EQ(out, std::vector<std::uint32_t>{0x801E140A}) << "its own alpha in mode 0";
  rgba.drawMode = 2;
  rgba.alpha = 0xFF;
  ASSERT_TRUE(rgba.ToArgb(0, 0, 1, 1, out));
  EXPECT_EQ(out, std::vector<std::uint32_t>{0xFF1E140A});
}

}  // namespace dib_argb_test
