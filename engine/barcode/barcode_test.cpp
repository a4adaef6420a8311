/*
 * Drives the barcode generator through its setters and Generate, then compares its out values and
 * outlines with numbers worked out by hand or taken from the symbologies' rules. Options are set
 * before Generate, which fills a caller's list or, given null, the generator's own outlines; a
 * last argument of 1 measures without drawing. A second fixture closes the loop by rasterising the
 * outlines to a PNG and having an external reader decode it. Those tests skip themselves where the
 * reader program is not installed, so a pass there may mean that nothing was decoded.
 */
#include "engine/barcode/barcode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/barcode/reed_solomon.h"
#include "engine/barcode/symbol_reader.h"
#include "platform/core/text.h"
#include "shared/geometry/ge_context.h"
#include "shared/util/qv_stream.h"

namespace {

// Copies the linked list into vectors by following the next pointers. Drawing order is kept, so
// front() is the outline drawn first and the points can be indexed as corners.
std::vector<BarcodeOutline> Outlines(const CItemPlineList& list) {
  std::vector<BarcodeOutline> out;
  for (CItemPline* o = list.First(); o; o = o->NextPline()) {
    BarcodeOutline pts;
    for (CGeVertex* v = o->First(); v; v = v->NextVertex()) pts.push_back(v->Point());
    out.push_back(pts);
  }
  return out;
}

// Generates the code for a text in a 100-wide box; the generator is kept for its
// out values.
struct Made {
  CGeBarcode g;
  bool ok = false;
};

// Overwrites text, width and height only, so options a test sets on m.g beforehand, such as the
// checksum or the ratio, still apply. With a null list the bars end up in m.g.ownOutlines.
void Make(Made& m, std::uint64_t code, std::u16string_view text) {
  m.g.SetText(text);
  m.g.SetWidth(100);
  m.g.SetHeight(30);
  m.ok = m.g.Generate(code, nullptr, 0);
}

class BarcodeTest : public ::testing::Test {
 protected:
  // Runs before each test so that none inherits geometry settings from the one before. A derived
  // fixture that overrides SetUp has to call this one itself.
  void SetUp() override { ResetGeContext(); }
};

TEST_F(BarcodeTest, CheckCharactersAndCompletedTexts) {
  struct Case {
    std::uint64_t code;
    const char16_t* text;
    bool checksum;
    const char16_t* textAfter;
  };
  // EAN texts are filled with zeros on the right and then given a check digit: 400638133393
  // weighted 1, 3, 1, 3 and so on sums to 89, and 1 more reaches 90. ITF instead replaces the last
  // digit by the check digit: 123456 sums to 45, so the 7 becomes 5, and a leading zero makes the
  // count even. Code 39 keeps its check character out of the text.
  const Case cases[] = {
      {gx::kBarcodeEan13, u"400638133393", false, u"4006381333931"},
      {gx::kBarcodeEan13, u"123", false, u"1230000000000"},
      {gx::kBarcodeEan8, u"9638507", false, u"96385074"},
      {gx::kBarcodeItf, u"1234567", false, u"01234565"},
      {gx::kBarcodeItf, u"12", false, u"17"},
      {gx::kBarcodeCode39, u"CODE39", true, u"CODE39"},
  };
  for (const Case& c : cases) {
    Made m;
    m.g.SetAddChecksum(c.checksum);
    Make(m, c.code, c.text);
    EXPECT_TRUE(m.ok) << c.code;
    EXPECT_EQ(m.g.text, c.textAfter) << c.code;
    // The length follows the completed text, so twelve EAN-13 digits report 13.
    EXPECT_EQ(m.g.textLength, m.g.text.size());
  }
  // The values of C, O, D, E, 3 and 9 are 12, 24, 13, 14, 3 and 9. They sum to 75, and 75 modulo
  // 43 is 32, which is the value of W.
  Made code39;
  code39.g.SetAddChecksum(true);
  Make(code39, gx::kBarcodeCode39, u"CODE39");
  EXPECT_EQ(code39.g.checkCharacter, u'W');
}

TEST_F(BarcodeTest, Code128DigitsUseCodeSetC) {
  // Set C 105, pairs 12 and 34, Code A 101, '5' as 21, check 57, stop: seven
  // symbols of 11 modules and the stop of 13.
  Made m;
  // The check is the start value plus each value times its position: 105 + 12 * 1 + 34 * 2 + 101 *
  // 3 + 21 * 4 = 572, and 572 modulo 103 is 57.
  Make(m, gx::kBarcodeCode128, u"12345");
  ASSERT_TRUE(m.ok);
  EXPECT_DOUBLE_EQ(m.g.moduleSize, 100.0 / (6 * 11 + 13));
  Made b;
  // A single pair of digits gains nothing from set C: the switch and the pair take two symbols, as
  // many as the digits 1 and 2 do in set B.
  Make(b, gx::kBarcodeCode128, u"AB12");
  EXPECT_DOUBLE_EQ(b.g.moduleSize, 100.0 / (6 * 11 + 13));  // B, A, B, 1, 2, check
}

TEST_F(BarcodeTest, Code39WidthFollowsTheRatio) {
  Made m;
  m.g.SetRatio(2.0);
  Make(m, gx::kBarcodeCode39, u"A");
  ASSERT_TRUE(m.ok);
  // Each Code 39 character has six narrow and three wide elements, 6 + 3 * 2 = 12 modules at ratio
  // 2. Three characters make 36, which leaves 2.2 modules for the two gaps between them.
  EXPECT_NEAR(m.g.moduleSize, 100.0 / 38.2, 1e-12);
  EXPECT_EQ(m.g.columns, 15);  // start, A and stop, five bars each
}

TEST_F(BarcodeTest, RejectedTextsDrawThePlaceholder) {
  struct Case {
    std::uint64_t code;
    const char16_t* text;
    bool checksum;
  };
  // Each row holds something its symbology cannot carry. The asterisk is Code 39's own start and
  // stop character, and a lone ITF digit would be replaced by the check digit, leaving no data.
  // Code 128 and Code 93 take no character beyond ASCII here.
  const Case cases[] = {
      {gx::kBarcodeCode39, u"code39", true},
      {gx::kBarcodeCode39, u"AB*", false},
      {gx::kBarcodeEan13, u"12A", false},
      {gx::kBarcodeItf, u"1", false},
      {gx::kBarcodeItf, u"12X4", false},
      {gx::kBarcodeCode128, u"caf\u00e9", false},
      {gx::kBarcodeCode93, u"\u00e9", false},
  };
  for (const Case& c : cases) {
    CGeBarcode g;
    g.SetText(c.text);
    g.SetAddChecksum(c.checksum);
    g.SetWidth(200);
    g.SetHeight(50);
    EXPECT_FALSE(g.Generate(c.code, nullptr, 0)) << c.code;
    // A text with unusable characters returns false but leaves the status at 0, unlike blank,
    // unknown or too long input. Callers must look at the return value, not at the status alone.
    EXPECT_EQ(g.status, 0u);
    GxExtents box;
    g.ownOutlines.GetExtents(box);
    // The placeholder fills the width and height that were set, so a rejected text still shows the
    // space its barcode would take.
    EXPECT_NEAR(box.xMin, 0, 1e-9);
    EXPECT_NEAR(box.xMax, 200, 1e-9);
    EXPECT_NEAR(box.yMax, 50, 1e-9);
  }
  // Without a character drawn first the placeholder is the thirteen pieces alone,
  // and outlines already in a caller's list keep their places.
  CGeBarcode g;
  g.SetText(u"12A");
  CItemPlineList list;
  // A caller's list is appended to, never cleared: this segment plus the thirteen pieces gives the
  // count of 14 below, and the segment stays first.
  list.AddSegment(CGePoint{-5, -5}, CGePoint{-6, -6});
  EXPECT_FALSE(g.Generate(gx::kBarcodeEan13, &list, 0));
  EXPECT_EQ(list.Count(), 14u);
  EXPECT_EQ(list.First()->First()->Point(), (CGePoint{-5, -5}));
}

TEST_F(BarcodeTest, BlankTextAndUnknownCodeDrawNothing) {
  CGeBarcode g;
  g.SetText(u"HELLO");
  // A successful symbol has to come first: only with bars already in ownOutlines can the blank
  // text be seen to remove them.
  ASSERT_TRUE(g.Generate(gx::kBarcodeQr, nullptr, 0));
  ASSERT_FALSE(g.ownOutlines.IsEmpty());
  g.SetText(u"   ");
  EXPECT_FALSE(g.Generate(gx::kBarcodeQr, nullptr, 0));
  EXPECT_EQ(g.status, gx::kBarcodeBlankText);
  EXPECT_TRUE(g.ownOutlines.IsEmpty());  // the old bars go too
  g.SetText(u"1");
  EXPECT_FALSE(g.Generate(5, nullptr, 0));
  EXPECT_EQ(g.status, gx::kBarcodeUnknownCode);
  EXPECT_TRUE(g.ownOutlines.IsEmpty());
}

TEST_F(BarcodeTest, EanGuardBarsReachBelowTheBaseLine) {
  Made m;
  m.g.SetGuardExtension(2);
  Make(m, gx::kBarcodeEan13, u"400638133393");
  ASSERT_TRUE(m.ok);
  int guards = 0, bars = 0;
  for (const BarcodeOutline& o : Outlines(m.g.ownOutlines)) {
    ++bars;
    if (o[2].y == -2) ++guards;
    EXPECT_EQ(o[0].y, 30);
  }
  // Two bars each at the start, the middle and the end make 6 guards. The twelve digits drawn as
  // bars have two bars each, so the total is 24 + 6 = 30.
  EXPECT_EQ(guards, 6);
  EXPECT_EQ(bars, 30);
  double slots[5];
  ASSERT_TRUE(m.g.GetEanTextSlots(slots));
  const double u = m.g.moduleSize;
  // Slot 0 is where the first digit's room ends, left of the symbol. The other four bound the two
  // halves of the text: the start guard ends at module 3, the middle bars cover modules 46 to 49
  // and the end guard starts at 92. Each limit keeps two modules clear of those bars.
  EXPECT_NEAR(slots[0], -2 * u, 1e-9);
  EXPECT_NEAR(slots[1], 3 * u + 2 * u, 1e-9);
  EXPECT_NEAR(slots[2], 46 * u - 2 * u, 1e-9);
  EXPECT_NEAR(slots[3], 49 * u + 2 * u, 1e-9);
  EXPECT_NEAR(slots[4], 92 * u - 2 * u, 1e-9);
}

TEST_F(BarcodeTest, QrVersionDataTypeAndLevel) {
  struct Case {
    const char16_t* text;
    std::uint64_t level;
    std::uint64_t dataType;
    std::uint64_t version;
  };
  // The data type is 1 for digits, 2 for the upper-case alphanumeric set and 4 for bytes. Version
  // 1 at level 0 holds 17 bytes, so the 18th letter moves the symbol to version 2. The row with
  // level 7 asks for more than the four levels there are.
  const Case cases[] = {
      {u"0123456789", 1, 1, 1},
      {u"HELLO WORLD", 1, 2, 1},
      {u"hello world", 1, 4, 1},
      {u"abcdefghijklmnopq", 0, 4, 1},
      {u"abcdefghijklmnopqr", 0, 4, 2},
      {u"caf\u00e9", 7, 4, 1},
  };
  for (const Case& c : cases) {
    CGeBarcode g;
    g.SetText(c.text);
    g.SetCorrectionLevel(c.level);
    EXPECT_TRUE(g.Generate(gx::kBarcodeQr, nullptr, 0));
    EXPECT_EQ(g.dataType, c.dataType) << platform::Utf16ToUtf8Lossy(c.text);
    EXPECT_EQ(g.version, c.version) << platform::Utf16ToUtf8Lossy(c.text);
    // A QR side grows by four modules a version: 21 for version 1 and 25 for version 2.
    EXPECT_EQ(g.columns, static_cast<std::int64_t>(4 * c.version + 17));
    EXPECT_LE(g.correctionLevel, 3u);
  }
  EXPECT_EQ(BarcodeSizeText(gx::kBarcodeQr, 1), u"21 x 21 (1)");
  EXPECT_EQ(BarcodeDataTypeText(gx::kBarcodeQr, 1), u"Numeric");
}

TEST_F(BarcodeTest, QrTooLongAndForcedMask) {
  CGeBarcode g;
  // The length that counts is in UTF-8 bytes, not in characters: 1500 characters pass the text
  // limit, but their 3000 bytes exceed the 2953 that the largest QR symbol holds at level 0.
  g.SetText(std::u16string(1500, u'\u00e9'));  // 3000 UTF-8 bytes
  g.SetCorrectionLevel(0);
  EXPECT_FALSE(g.Generate(gx::kBarcodeQr, nullptr, 1));
  EXPECT_EQ(g.status, gx::kBarcodeTooLong);

  CGeBarcode f;
  f.SetText(u"MASK");
  f.forcedMask = 5;
  ASSERT_TRUE(f.Generate(gx::kBarcodeQr, nullptr, 0));
  EXPECT_EQ(f.mask, 5u);
  // Stepping: from automatic with mask 7 the next is 0; back to automatic once.
  CGeBarcode s;
  // Type and mask are written directly, standing for a symbol already generated with mask 7. A
  // forcedMask of -1 means automatic, so stepping back from there changes nothing and returns
  // false; stepping forward from 7 wraps to 0.
  s.type = gx::kBarcodeQr;
  s.mask = 7;
  EXPECT_FALSE(s.CycleMask(false));
  EXPECT_TRUE(s.CycleMask(true));
  EXPECT_EQ(s.forcedMask, 0);
  EXPECT_TRUE(s.CycleMask(false));
  EXPECT_EQ(s.forcedMask, -1);
}

TEST_F(BarcodeTest, MicroQrLevelsAndSizes) {
  struct Case {
    std::u16string text;
    std::uint64_t level;
    bool ok;
    std::uint64_t version;
    std::uint64_t levelAfter;
  };
  // Levels run from 0 for L to 3 for H. The smallest size that fits is chosen: five digits fill
  // M1, and five letters at level M fill M2. A level that the text does not fit at is lowered
  // before the text is refused.
  const Case cases[] = {
      {std::u16string(35, u'7'), 0, true, 4, 0},
      {std::u16string(36, u'7'), 0, false, 0, 0},
      {std::u16string(15, u'x'), 1, true, 4, 0},  // M4-M holds 13 bytes: lowered to L
      {u"12345", 3, true, 4, 2},  // H is encoded as Q, which only M4 has
      {u"12345", 0, true, 1, 0},
      {u"HELLO", 1, true, 2, 1},
  };
  for (const Case& c : cases) {
    CGeBarcode g;
    g.SetText(c.text);
    g.SetCorrectionLevel(c.level);
    EXPECT_EQ(g.Generate(gx::kBarcodeMicroQr, nullptr, 0), c.ok) << platform::Utf16ToUtf8Lossy(c.text);
    // The last two columns are compared only for texts that fit, so the zeros in the refused row
    // are fillers.
    if (c.ok) {
      EXPECT_EQ(g.version, c.version);
      EXPECT_EQ(g.correctionLevel, c.levelAfter);
      EXPECT_EQ(g.columns, static_cast<std::int64_t>(2 * c.version + 9));
    } else {
      EXPECT_EQ(g.status, gx::kBarcodeTooLong);
    }
  }
  EXPECT_EQ(BarcodeSizeText(gx::kBarcodeMicroQr, 1), u"11 x 11 (1)");
}

TEST_F(BarcodeTest, DataMatrixEncodationsAndSizes) {
  struct Case {
    std::u16string text;
    std::uint64_t code;
    std::uint64_t dataType;
    std::int64_t rows, cols;
  };
  // Types 1 to 4 are bytes, ASCII, C40 and TEXT. C40 and TEXT pack three characters into two
  // codewords after a latch, so 30 letters take 1 + 20 = 21, and 20 x 20 holds 22. ASCII packs two
  // digits into one codeword: 90 digits take 45, one more than 26 x 26 holds, hence 32 x 32.
  const Case cases[] = {
      {u"123456", gx::kBarcodeDataMatrix, 2, 10, 10},
      {u"ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", gx::kBarcodeDataMatrix, 3, 20, 20},  // 21 codewords, ASCII 30
      {u"abcdefghijklmnopqrstuvwxyzabcd", gx::kBarcodeDataMatrix, 4, 20, 20},
      {u"AB\u007f", gx::kBarcodeDataMatrix, 2, 10, 10},
      {u"\u00e9t\u00e9", gx::kBarcodeDataMatrix, 1, 14, 14},  // latch, length and 5 bytes
      {u"AB", gx::kBarcodeDataMatrixRect, 2, 8, 18},
      {std::u16string(90, u'1'), gx::kBarcodeDataMatrix, 2, 32, 32},  // 45 codewords
      {std::u16string(90, u'1'), gx::kBarcodeDataMatrixRect, 2, 16, 48},
  };
  for (const Case& c : cases) {
    CGeBarcode g;
    g.SetText(c.text);
    EXPECT_TRUE(g.Generate(c.code, nullptr, 0)) << platform::Utf16ToUtf8Lossy(c.text);
    EXPECT_EQ(g.dataType, c.dataType) << platform::Utf16ToUtf8Lossy(c.text);
    EXPECT_EQ(g.rows, c.rows);
    EXPECT_EQ(g.columns, c.cols);
  }
  CGeBarcode tooLong;
  // The largest rectangle, 16 x 48, holds 49 codewords, so 100 digits are over by one.
  tooLong.SetText(std::u16string(100, u'1'));  // 50 codewords
  EXPECT_FALSE(tooLong.Generate(gx::kBarcodeDataMatrixRect, nullptr, 0));
  EXPECT_EQ(tooLong.status, gx::kBarcodeTooLong);
  EXPECT_EQ(BarcodeSizeText(gx::kBarcodeDataMatrixRect, 1), u"8 x 18");
  EXPECT_EQ(BarcodeSizeText(gx::kBarcodeDataMatrix, 1), u"10 x 10");
}

TEST_F(BarcodeTest, RectangularMeasureSetsHeightAndDrawsNothing) {
  CGeBarcode g;
  g.SetText(u"AB");
  g.SetWidth(18);
  g.SetQuietZone(1);
  EXPECT_TRUE(g.Generate(gx::kBarcodeDataMatrixRect, nullptr, 1));
  EXPECT_EQ(g.status, 0u);
  // The quiet zone comes off both sides: 18 - 2 leaves 16 for 18 columns.
  EXPECT_DOUBLE_EQ(g.moduleSize, 16.0 / 18);
  // The height is an output here. Eight rows of 16 / 18 plus the quiet zone above and below give
  // about 9.11, replacing whatever was set before.
  EXPECT_DOUBLE_EQ(g.height, 8 * 16.0 / 18 + 2);
  EXPECT_TRUE(g.ownOutlines.IsEmpty());
}

TEST_F(BarcodeTest, ReedSolomonOfKnownSymbols) {
  // "123456" in a 10 x 10 Data Matrix: codewords 142, 164, 186 and five checks.
  const std::uint8_t dm[] = {142, 164, 186};
  // Each codeword is a digit pair plus 130, so 12, 34 and 56 become 142, 164 and 186. Data Matrix
  // and QR use different field polynomials, 301 and 285, and their generator roots start at
  // exponent 1 and 0, which is why both are passed in.
  EXPECT_EQ(gx::RsEncode(dm, 3, 5, 301, 1), (std::vector<std::uint8_t>{114, 25, 5, 88, 102}));
  // QR 1-M "01234567": the codewords of the well-known worked example.
  const std::uint8_t qr[] = {16, 32, 12, 86, 97, 128, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17};
  EXPECT_EQ(gx::RsEncode(qr, 16, 10, 285, 0),
            (std::vector<std::uint8_t>{165, 36, 212, 193, 237, 54, 199, 135, 44, 85}));
}

TEST_F(BarcodeTest, BarWidthReductionIsCappedAtAThirdOfAModule) {
  CGeBarcode g;
  g.SetText(u"1");
  g.SetWidth(3.3);  // 11 modules of 0.3
  // The reduction asked for is wider than a whole module and would wipe out single modules if
  // taken as it stands.
  g.SetBarWidthReduction(0.5);
  ASSERT_TRUE(g.Generate(gx::kBarcodeDataMatrix, nullptr, 0) || g.moduleSize > 0);
  // The same symbol without reduction gives the edges to measure against.
  CGeBarcode plain;
  plain.SetText(u"1");
  plain.SetWidth(3.3);
  ASSERT_TRUE(plain.Generate(gx::kBarcodeDataMatrix, nullptr, 0));
  GxExtents a, b;
  g.ownOutlines.GetExtents(a);
  plain.ownOutlines.GetExtents(b);
  // The left and top edges each move inwards by the capped amount, so the cap holds for each edge
  // and not for the sum of two opposite ones.
  EXPECT_NEAR(a.xMin - b.xMin, plain.moduleSize / 3, 1e-9);
  EXPECT_NEAR(b.yMax - a.yMax, plain.moduleSize / 3, 1e-9);
}

TEST_F(BarcodeTest, InvertedQrStartsWithTheWholeBox) {
  CGeBarcode g;
  g.SetText(u"INVERT");
  g.SetInvert(true);
  g.SetWidth(20);
  g.SetQuietZone(2);
  g.SetPosition({5, 7});
  ASSERT_TRUE(g.Generate(gx::kBarcodeQr, nullptr, 0));
  const auto outlines = Outlines(g.ownOutlines);
  // The box runs clockwise from the lower left corner and includes the quiet zone: 20 wide from
  // the position (5, 7), and as high as it is wide.
  EXPECT_EQ(outlines.front(), (BarcodeOutline{{5, 7}, {5, 27}, {25, 27}, {25, 7}}));
}

TEST_F(BarcodeTest, RecordRoundTripAndLimits) {
  CGeBarcode a;
  a.SetType(gx::kBarcodeQr);
  a.SetText(u"PANEL-1");
  a.SetAddChecksum(true);
  a.SetGuardExtension(0.5);
  a.SetAngle(1.0);
  a.SetRatio(2.2);
  a.SetQuietZone(0.25);
  a.SetBarWidthReduction(0.01);
  a.SetInvert(true);
  a.SetCorrectionLevel(3);
  a.SetModuleMode(2);
  CQvStream w;
  w.OpenMemoryWrite();
  ASSERT_TRUE(a.Save(w));
  std::vector<std::uint8_t> bytes = w.TakeMemory();
  CGeBarcode b;
  CQvStream r;
  r.OpenMemoryRead(bytes.data(), bytes.size());
  ASSERT_TRUE(b.Load(r));
  // Nothing may be left over: a field written by Save but not read by Load would shift whatever
  // follows the record in a stream.
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_EQ(b.type, a.type);
  EXPECT_EQ(b.text, a.text);
  EXPECT_TRUE(b.addChecksum);
  EXPECT_EQ(b.angle, a.angle);
  EXPECT_EQ(b.ratio, 2.2);
  EXPECT_TRUE(b.invert);
  EXPECT_EQ(b.correctionLevel, 3u);
  EXPECT_EQ(b.moduleMode, 2u);

  // A stored text length above 4080 is refused; a longer text is refused whole,
  // never cut.
  std::vector<std::uint8_t> bad = {21, 0xF1, 0x0F};
  CQvStream rb;
  rb.OpenMemoryRead(bad.data(), bad.size());
  EXPECT_FALSE(b.Load(rb));
  EXPECT_EQ(b.text, a.text);
  CGeBarcode big;
  ASSERT_TRUE(big.SetText(u"kept"));
  // A refused text leaves the old one in place, so the caller can go on with the barcode as it
  // was.
  EXPECT_FALSE(big.SetText(std::u16string(gx::kBarcodeMaxText + 1, u'A')));
  EXPECT_EQ(big.text, u"kept");
  // The longest text travels through the record whole.
  ASSERT_TRUE(big.SetText(std::u16string(gx::kBarcodeMaxText, u'9')));
  CQvStream wl;
  wl.OpenMemoryWrite();
  ASSERT_TRUE(big.Save(wl));
  std::vector<std::uint8_t> longBytes = wl.TakeMemory();
  CQvStream rl;
  rl.OpenMemoryRead(longBytes.data(), longBytes.size());
  CGeBarcode back;
  ASSERT_TRUE(back.Load(rl));
  EXPECT_EQ(back.text, big.text);
}

TEST_F(BarcodeTest, SettersRefuseOutOfRangeValues) {
  CGeBarcode g;
  EXPECT_FALSE(g.SetType(5));
  EXPECT_FALSE(g.SetWidth(0.0001));
  EXPECT_FALSE(g.SetQuietZone(-1));
  EXPECT_FALSE(g.SetRatio(3.5));
  EXPECT_FALSE(g.SetModuleMode(3));
  // NaN compares false with every bound, so a setter that only rejects values below the minimum or
  // above the maximum would let it through.
  EXPECT_FALSE(g.SetWidth(std::nan("")));
  EXPECT_EQ(g.width, 1.0);
  EXPECT_TRUE(g.SetType(gx::kBarcodeDataMatrix));
  // A version number selects a different size in each symbology, so a change of type must drop it.
  // Zero leaves the size to be chosen from the text.
  g.version = 4;
  EXPECT_TRUE(g.SetType(gx::kBarcodeQr));
  EXPECT_EQ(g.version, 0u);
}

// The largest text each 2D symbology holds, and what one character more does: the
// generator refuses it (status 3) rather than encoding part of it.
TEST_F(BarcodeTest, TwoDimensionalCodesHoldTheirCapacityAndRefuseOneMore) {
  struct Case {
    const char* what;
    std::uint64_t code;
    int level;
    char16_t fill;  // '7' numeric, 'A' alphanumeric, 'a' bytes
    std::size_t capacity;
  };
  // Two digits fit a codeword, so 1304 codewords hold 2608 digits and the 49 of the largest
  // rectangle hold 98. For lower-case letters the latch takes one codeword, 651 pairs carry 1953
  // letters, and the codeword left over takes one more, which makes 1954.
  const Case cases[] = {
      {"QR L bytes", gx::kBarcodeQr, 0, u'a', 2953},
      {"QR M bytes", gx::kBarcodeQr, 1, u'a', 2331},
      {"QR Q bytes", gx::kBarcodeQr, 2, u'a', 1663},
      {"QR H bytes", gx::kBarcodeQr, 3, u'a', 1273},
      {"QR M alphanumeric", gx::kBarcodeQr, 1, u'A', 3391},
      {"QR H numeric", gx::kBarcodeQr, 3, u'7', 3057},
      {"Micro QR L digits", gx::kBarcodeMicroQr, 0, u'7', 35},
      // The largest square Data Matrix offered is 132 x 132: 1304 data codewords.
      {"Data Matrix digits", gx::kBarcodeDataMatrix, 0, u'7', 2608},
      {"Data Matrix lower-case letters", gx::kBarcodeDataMatrix, 0, u'a', 1954},
      {"rectangular Data Matrix digits", gx::kBarcodeDataMatrixRect, 0, u'7', 98},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGeBarcode g;
    g.SetCorrectionLevel(static_cast<std::uint64_t>(c.level));
    g.SetWidth(100);
    ASSERT_TRUE(g.SetText(std::u16string(c.capacity, c.fill)));
    EXPECT_TRUE(g.Generate(c.code, nullptr, 1));
    EXPECT_EQ(g.status, gx::kBarcodeOk);
    // The text must come back at full length, which shows that success was not reached by
    // shortening it.
    EXPECT_EQ(g.text.size(), c.capacity);
    ASSERT_TRUE(g.SetText(std::u16string(c.capacity + 1, c.fill)));
    EXPECT_FALSE(g.Generate(c.code, nullptr, 1));
    EXPECT_EQ(g.status, gx::kBarcodeTooLong);
    EXPECT_TRUE(g.ownOutlines.IsEmpty()) << "no symbol of a cut payload";
  }
  // Beyond what any barcode keeps, the text is refused before any encoding.
  CGeBarcode g;
  ASSERT_TRUE(g.SetText(std::u16string(gx::kBarcodeMaxText, u'7')));
  EXPECT_FALSE(g.SetText(std::u16string(gx::kBarcodeMaxText + 1, u'7')));
  EXPECT_EQ(g.text.size(), gx::kBarcodeMaxText);
}

// ---- Decoding by outside readers -------------------------------------------------------------------

class BarcodeReadTest : public BarcodeTest {
 protected:
  void SetUp() override {
    BarcodeTest::SetUp();
    // The process id keeps test processes that run at the same time from overwriting or removing
    // each other's images.
    folder = std::filesystem::temp_directory_path() / ("barcode-read-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Renders the generator's outlines (inverted ones light on dark) and reads them.
  std::string Read(const CGeBarcode& g, bool dataMatrix, double pixels) {
    std::vector<symbol_reader::Outline> outlines;
    for (const BarcodeOutline& o : Outlines(g.ownOutlines)) {
      symbol_reader::Outline s;
      for (const CGePoint& p : o) s.push_back({p.x, p.y});
      outlines.push_back(s);
    }
    GxExtents box;
    g.ownOutlines.GetExtents(box);
    // An inverted symbol brings its own dark box with the quiet zone inside, so it is painted
    // light and gets no margin. A normal symbol relies on the 40 pixel margin for the clear space
    // readers need.
    const std::uint8_t ink = g.invert ? 255 : 0;
    const int margin = g.invert ? 0 : 40;
    // The image covers both the nominal box and the real extents. The extents alone would lose an
    // empty quiet zone, and the box alone would cut off guard bars that reach below the position.
    const symbol_reader::Image img =
        symbol_reader::Rasterise(outlines, g.position.x, std::min(box.yMin, g.position.y), g.position.x + g.width,
                                 std::max(box.yMax, g.position.y + g.height), pixels, margin, ink);
    const std::string png = (folder / ("s" + std::to_string(++count) + ".png")).string();
    EXPECT_TRUE(symbol_reader::WritePng(img, png));
    return dataMatrix ? symbol_reader::ReadWithDmtx(png) : symbol_reader::ReadWithZbar(png);
  }

  std::filesystem::path folder;
  int count = 0;
};

TEST_F(BarcodeReadTest, LinearCodesReadBack) {
  if (!symbol_reader::HaveTool("zbarimg")) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  struct Case {
    std::uint64_t code;
    const char16_t* text;
    const char* expected;
    bool invert;
  };
  // The reader returns what was encoded, so EAN and ITF rows expect the completed text with its
  // check digit and not the text that was set.
  const Case cases[] = {
      {gx::kBarcodeCode39, u"CODE-39 $/+%", "CODE-39 $/+%", false},
      {gx::kBarcodeCode39, u"INVERTED", "INVERTED", true},
      {gx::kBarcodeCode93, u"Code 93 mixed: a=b!", "Code 93 mixed: a=b!", false},
      {gx::kBarcodeCode128, u"Panel #42 {ok}", "Panel #42 {ok}", false},
      {gx::kBarcodeCode128, u"1234567890", "1234567890", false},
      {gx::kBarcodeCode128, u"12345", "12345", true},
      {gx::kBarcodeEan13, u"400638133393", "4006381333931", false},
      {gx::kBarcodeEan8, u"9638507", "96385074", false},
      {gx::kBarcodeItf, u"1234567", "01234565", false},
  };
  for (const Case& c : cases) {
    CGeBarcode g;
    g.SetText(c.text);
    g.SetInvert(c.invert);
    g.SetWidth(120);
    g.SetHeight(30);
    g.SetQuietZone(10);
    ASSERT_TRUE(g.Generate(c.code, nullptr, 0)) << c.expected;
    std::string read = Read(g, false, 8);
    // zbar reports EAN-8 and ITF like the others; no prefix to strip.
    EXPECT_EQ(read, c.expected) << "symbology " << c.code;
  }
}

TEST_F(BarcodeReadTest, QrCodesReadBack) {
  if (!symbol_reader::HaveTool("zbarimg")) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  struct Case {
    std::u16string text;
    std::uint64_t level;
    bool invert;
    std::uint64_t moduleMode;
  };
  std::u16string longText;
  // The loop builds 1090 characters, enough to need a large version whose data is split over
  // several blocks.
  for (int i = 0; i < 120; ++i) longText += u"Line " + platform::Utf8ToUtf16Lossy(std::to_string(i)) + u"; ";
  const Case cases[] = {
      {u"0123456789", 1, false, 0},
      {u"HELLO WORLD 2026", 0, false, 0},
      {u"PANEL-0042-\u00e9", 2, false, 0},
      {u"https://example.com/q?id=17&x=y", 3, false, 0},
      {u"INVERTED SYMBOL", 1, true, 0},
      {u"SQUARES", 1, false, 2},
      {u"DOTS", 1, false, 1},
      {u"INVERTED SQUARES", 1, true, 2},
      {std::u16string(300, u'9'), 0, false, 0},  // version 7 and above carry version information
      {longText, 1, false, 0},
  };
  for (const Case& c : cases) {
    CGeBarcode g;
    g.SetText(c.text);
    g.SetCorrectionLevel(c.level);
    g.SetInvert(c.invert);
    g.SetModuleMode(c.moduleMode);
    g.SetWidth(100);
    g.SetQuietZone(c.invert ? 8 : 0);
    ASSERT_TRUE(g.Generate(gx::kBarcodeQr, nullptr, 0));
    // Dots are read at about three pixels a module, as a scanner blurs them.
    const double perModule = c.moduleMode == 1 ? 3.0 : 6.0;
    // Read takes pixels per drawing unit, so the figure per module is scaled by the columns over
    // the width: 21 columns at 6 pixels give 1.26 pixels a unit. An inverted symbol gets somewhat
    // less per module, because its quiet zone takes part of the 100 units.
    const double pixels = perModule * static_cast<double>(g.columns) / 100.0;
    EXPECT_EQ(Read(g, false, pixels), platform::Utf16ToUtf8Lossy(c.text))
        << "version " << g.version << " mode " << c.moduleMode << " invert " << c.invert;
  }
}

TEST_F(BarcodeReadTest, QrCodesOfEveryVersionReadBack) {
  if (!symbol_reader::HaveTool("zbarimg")) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  // Byte texts that fill their version exactly, so every block layout, alignment
  // grid and version block is exercised: each version at one level, a few at all.
  std::vector<std::pair<int, int>> symbols;
  // Taking the level as version modulo 4 spreads the four levels over the 40 versions. The loop
  // after it adds the three missing levels for versions 2, 7 and 40, which makes 49 symbols.
  for (int v = 1; v <= 40; ++v) symbols.emplace_back(v, v % 4);
  for (int v : {2, 7, 40}) {
    for (int level = 0; level < 4; ++level) {
      if (level != v % 4) symbols.emplace_back(v, level);
    }
  }
  for (const auto& [v, level] : symbols) {
    const int length = QrCharacterCapacity(v, level, 4);
    std::u16string text;
    // Lower-case letters force byte encoding, matching the data type 4 used for the capacity.
    // Steps of 7 visit all 26 letters before repeating, and v shifts the start so that versions
    // differ.
    for (int i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(u'a' + (i * 7 + v) % 26));
    CGeBarcode g;
    g.SetText(text.substr(0, gx::kBarcodeMaxText));
    g.SetCorrectionLevel(static_cast<std::uint64_t>(level));
    g.SetWidth(100);
    ASSERT_TRUE(g.Generate(gx::kBarcodeQr, nullptr, 0));
    // A text cut to the limit would neither fill its version nor equal the full text, so the
    // checks below apply only to texts that fit.
    if (length > static_cast<int>(gx::kBarcodeMaxText)) continue;
    EXPECT_EQ(g.version, static_cast<std::uint64_t>(v));
    // No padding proves that the text fills the data area to the last codeword, so an error in any
    // block shows up when it is read.
    EXPECT_EQ(g.padCodewords, 0u);
    EXPECT_EQ(Read(g, false, 4.0 * static_cast<double>(g.columns) / 100.0), platform::Utf16ToUtf8Lossy(text))
        << "version " << v << " level " << level;
  }
}

TEST_F(BarcodeReadTest, DataMatrixReadsBack) {
  if (!symbol_reader::HaveTool("dmtxread")) GTEST_SKIP() << "dmtxread (dmtx-utils) is not installed";
  struct Case {
    std::u16string text;
    std::uint64_t code;
    bool invert;
    std::uint64_t moduleMode;
  };
  const Case cases[] = {
      {u"123456", gx::kBarcodeDataMatrix, false, 0},
      {u"PANEL-0042-\u00e9", gx::kBarcodeDataMatrix, false, 0},
      {u"ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", gx::kBarcodeDataMatrix, false, 0},
      {u"abcdefghijklmnopqrstuvwxyzabcd", gx::kBarcodeDataMatrix, false, 0},
      {u"EDIFACT=:;<>?@ABCDEFG", gx::kBarcodeDataMatrix, false, 0},
      {u"Rect 42", gx::kBarcodeDataMatrixRect, false, 0},
      {u"INVERTED", gx::kBarcodeDataMatrix, true, 0},
      {u"SQUARES", gx::kBarcodeDataMatrix, false, 2},
      {u"DOTS", gx::kBarcodeDataMatrix, false, 1},
      {std::u16string(600, u'7'), gx::kBarcodeDataMatrix, false, 0},  // several regions and blocks
  };
  for (const Case& c : cases) {
    CGeBarcode g;
    g.SetText(c.text);
    g.SetInvert(c.invert);
    g.SetModuleMode(c.moduleMode);
    g.SetWidth(100);
    g.SetQuietZone(c.invert ? 10 : 0);
    ASSERT_TRUE(g.Generate(c.code, nullptr, 0));
    // Small symbols have modules many units wide, so the scaled figure would give a tiny image: 10
    // columns come to 0.6 pixels a unit and are raised to 3. Above 50 columns the scaled figure
    // takes over and keeps about 6 pixels a module.
    const double pixels = std::max(3.0, 6.0 * static_cast<double>(g.columns) / 100.0);
    EXPECT_EQ(Read(g, true, pixels), platform::Utf16ToUtf8Lossy(c.text)) << "type " << g.dataType;
  }
}

TEST_F(BarcodeReadTest, DataMatrixEndsOfDataReadBack) {
  if (!symbol_reader::HaveTool("dmtxread")) GTEST_SKIP() << "dmtxread (dmtx-utils) is not installed";
  // Every length of C40, TEXT and EDIFACT texts up to a few sizes: each way the
  // data can end against the symbol's capacity.
  const char16_t* alphabets[] = {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", u"abcdefghijklmnopqrstuvwxyz",
                                 u"ABC=:;<>?@DEF"};
  for (const char16_t* alphabet : alphabets) {
    const std::u16string a(alphabet);
    // C40 and TEXT work in groups of three characters and EDIFACT in groups of four, so 24
    // consecutive lengths meet each remainder several times, with different room left in the
    // symbol.
    for (std::size_t len = 1; len <= 24; ++len) {
      std::u16string text;
      // The step of 5 shares no factor with the alphabet sizes 36, 26 and 13, so the whole
      // alphabet is used before a character repeats.
      for (std::size_t i = 0; i < len; ++i) text.push_back(a[(i * 5) % a.size()]);
      CGeBarcode g;
      g.SetText(text);
      g.SetWidth(100);
      ASSERT_TRUE(g.Generate(gx::kBarcodeDataMatrix, nullptr, 0));
      EXPECT_EQ(Read(g, true, 4), platform::Utf16ToUtf8Lossy(text)) << "type " << g.dataType << " size " << g.rows;
    }
  }
}

}  // namespace
