// Code marks through the engine's interface alone: a host adds a QR code and a
// Data Matrix symbol to a drawing, has the engine rasterise the block to PNG and
// has outside readers decode it, before and after a trip through the native file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../../barcode/symbol_reader.h"
#include "vextral64.h"

namespace {

constexpr int kQrCode = 21;
constexpr int kDataMatrix = 23;
constexpr int kPropErrorLevel = 5773;
constexpr int kPropType = 5756;
constexpr int kPropEntityType = 5030;
constexpr int kTypeBarcode = 150;
const char kMark[] = "PANEL-0042-\xC3\xA9";  // UTF-8 of the mark below
const char16_t kMark16[] = u"PANEL-0042-\u00e9";

class BarcodeHost : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("vextral-barcode-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Config");
    ASSERT_EQ(gxPropPutStr(nullptr, 17, (folder / "Config").u16string().c_str()), 1);
    ASSERT_EQ(gxInitialize(), 1);
  }
  void TearDown() override {
    gxUninitialize(0);
    if (!std::getenv("KEEP_BARCODE_PICTURES")) std::filesystem::remove_all(folder);
  }

  // The block's picture of the box around (x, y) with a white margin, decoded.
  std::string ReadBack(GXHANDLE block, double x, double y, double size, bool dataMatrix, const char* name) {
    const std::filesystem::path png = folder / name;
    const double m = size * 0.75;
    EXPECT_EQ(gxBlockRasterize(block, png.u16string().c_str(), x - m, y - m, x + m, y + m, 600, 600), 1) << name;
    // The view draws marks light on its dark background: the readers want them dark.
    const std::string negative = png.string() + ".neg.png";
    symbol_reader::RunTool({"convert", png.string(), "-negate", negative});
    return dataMatrix ? symbol_reader::ReadWithDmtx(negative) : symbol_reader::ReadWithZbar(negative);
  }

  std::filesystem::path folder;
};

TEST_F(BarcodeHost, CodeMarksDecodeBeforeAndAfterAFileTrip) {
  const bool haveZbar = symbol_reader::HaveTool("zbarimg");
  const bool haveDmtx = symbol_reader::HaveTool("dmtxread");
  const bool haveConvert = symbol_reader::HaveTool("convert");
  if (!haveZbar || !haveDmtx || !haveConvert)
    GTEST_SKIP() << "zbarimg (zbar-tools), dmtxread (dmtx-utils) or convert (imagemagick) is not installed";

  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  ASSERT_NE(model, nullptr);
  GXHANDLE qr = gxBlockAddBarcode(model, kQrCode, 0, 0, 20, 0, kMark16);
  ASSERT_NE(qr, nullptr);
  ASSERT_EQ(gxPropPutInt(qr, kPropErrorLevel, 2), 1);
  GXHANDLE dm = gxBlockAddBarcode(model, kDataMatrix, 100, 0, 20, 0, kMark16);
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(gxPropGetInt(dm, kPropType), kDataMatrix);
  EXPECT_EQ(gxPropGetInt(dm, kPropEntityType), kTypeBarcode);

  EXPECT_EQ(ReadBack(model, 0, 0, 20, false, "qr.png"), kMark);
  EXPECT_EQ(ReadBack(model, 100, 0, 20, true, "dm.png"), kMark);

  const std::u16string file = (folder / "marks.vxl").u16string();
  ASSERT_EQ(gxDrwSave(drawing, file.c_str(), 0, nullptr), 1);
  GXHANDLE loaded = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(loaded, file.c_str(), nullptr), 1);
  GXHANDLE model2 = gxDrwGetFirstObject(loaded, 10);
  int barcodes = 0;
  for (GXHANDLE e = gxBlockGetFirstEnt(model2); e; e = gxBlockGetNextEnt(model2, e)) {
    if (gxPropGetInt(e, kPropEntityType) == kTypeBarcode) ++barcodes;
  }
  EXPECT_EQ(barcodes, 2);
  EXPECT_EQ(ReadBack(model2, 0, 0, 20, false, "qr2.png"), kMark);
  EXPECT_EQ(ReadBack(model2, 100, 0, 20, true, "dm2.png"), kMark);

  // A refused block gives no barcode and error 1.
  EXPECT_EQ(gxBlockAddBarcode(drawing, kQrCode, 0, 0, 1, 1, u"X"), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxDeleteDrawing(loaded), 1);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

// C40 and TEXT end their data with the unlatch even when the triples would just
// fill a size, so such a text is no shorter than in ASCII and takes ASCII (the
// earlier on a tie) in the next size; the symbol reads back.
TEST_F(BarcodeHost, DataMatrixTriplesThatFillASizeStillEndWithTheUnlatch) {
  constexpr int kPropDataType = 5775, kPropSize = 5776;
  struct Case {
    const char16_t* text;
    const char* utf8;
    int dataType;  // 2 ASCII, 3 C40
    int version;   // the size's row: 1 is 10 x 10, 2 12 x 12, 3 14 x 14, ...
  };
  const Case cases[] = {
      {u"ABCDEF", "ABCDEF", 2, 3},
      {u"abcdef", "abcdef", 2, 3},
      {u"ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", 3, 6},  // one codeword left: none
  };
  const bool canRead =
      symbol_reader::HaveTool("dmtxread") && symbol_reader::HaveTool("convert");
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  ASSERT_NE(model, nullptr);
  double x = 0;
  for (const Case& c : cases) {
    GXHANDLE dm = gxBlockAddBarcode(model, kDataMatrix, x, 0, 20, 0, c.text);
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(gxPropGetInt(dm, kPropDataType), c.dataType) << c.utf8;
    EXPECT_EQ(gxPropGetInt(dm, kPropSize), c.version) << c.utf8;
    if (canRead) {
      EXPECT_EQ(ReadBack(model, x, 0, 20, true, "fill.png"), c.utf8);
    }
    x += 100;
  }
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

// A payload is kept whole up to the longest text a barcode holds, through the
// property interface and a file trip, and a longer one is refused, never cut.
TEST_F(BarcodeHost, LongPayloadsAreKeptWholeOrRefused) {
  constexpr int kPropCode = 5757;
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  const std::u16string qrFull(2953, u'q');  // a version-40 QR code at level L, byte mode
  GXHANDLE qr = gxBlockAddBarcode(model, kQrCode, 0, 0, 50, 50, qrFull.c_str());
  ASSERT_NE(qr, nullptr);
  ASSERT_EQ(gxPropPutInt(qr, kPropErrorLevel, 0), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(qr, kPropCode)), qrFull);

  const std::u16string longest(4080, u'7');
  EXPECT_NE(gxBlockAddBarcode(model, kDataMatrix, 0, 0, 50, 50, longest.c_str()), nullptr);
  EXPECT_EQ(gxBlockAddBarcode(model, kDataMatrix, 0, 0, 50, 50, (longest + u"7").c_str()), nullptr);
  EXPECT_EQ(gxPropPutStr(qr, kPropCode, (longest + u"7").c_str()), 0);
  EXPECT_EQ(std::u16string(gxPropGetStr(qr, kPropCode)), qrFull);

  const std::u16string path = (folder / "payload.vxl").u16string();
  ASSERT_EQ(gxDrwSave(drawing, path.c_str(), 0, nullptr), 1);
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, path.c_str(), nullptr), 1);
  GXHANDLE back = gxBlockGetFirstEnt(gxDrwGetFirstObject(again, 10));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(back, kPropCode)), qrFull);
  back = gxBlockGetNextEnt(gxDrwGetFirstObject(again, 10), back);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(back, kPropCode)), longest);
  gxDeleteDrawing(again);
  gxDeleteDrawing(drawing);
}

}  // namespace
