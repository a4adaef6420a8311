#include "engine/text/font.h"

#include <gtest/gtest.h>

#include "engine/text/font_registry.h"
#include "engine/text/text_test_support.h"
#include "platform/core/text.h"

namespace {

VxFontDesc ThreeChars(const std::string& version, bool flags) {
  VxFontDesc s;
  s.version = version;
  s.pointFlags = flags;
  s.chars = {SquareChar('A'), SquareChar('B'), SquareChar('C')};
  // B alone gets a name here, so tests can look it up as "bee" and see which versions keep names.
  s.chars[1].name = "bee";
  return s;
}

// Of the refused versions, 03 is one past the highest accepted, 0A has a letter as its second
// character, and 12 differs in the first digit. A refused file must leave the object closed and
// without characters.
TEST(FontFile, VersionDigitsDecideWhetherTheFileOpens) {
  struct Case {
    std::string version;
    bool opens;
  } cases[] = {{"00", true}, {"01", true}, {"02", true}, {"03", false}, {"0A", false}, {"12", false}};
  // Declared before the fonts, so it is destroyed after them and outlives any file they still hold
  // open.
  TempFolder dir;
  for (const Case& c : cases) {
    const auto path = dir.path() / ("v" + c.version + ".vxg");
    WriteBytes(path, BuildVxFont(ThreeChars(c.version, false)));
    CQvFont f;
    EXPECT_EQ(f.LoadFile(U16(path), false), c.opens) << c.version;
    EXPECT_EQ(f.IsOpen(), c.opens) << c.version;
    if (!c.opens) {
      EXPECT_EQ(f.CharCount(), 0u);
      continue;
    }
    const CQvFontChar* b = f.GetChar('B', false);
    ASSERT_NE(b, nullptr) << c.version;
    EXPECT_DOUBLE_EQ(b->width, 0.5);
    // Version 1 records carry one width, used as the advance too, and no name.
    EXPECT_DOUBLE_EQ(b->advance, c.version == "01" ? 0.5 : 0.6) << c.version;
    EXPECT_EQ(b->name, c.version == "01" ? u"" : u"bee") << c.version;
    EXPECT_EQ(b->GetPointCount(), 5u);
  }
}

TEST(FontFile, FiveBytePointsCarryOnCurveFlags) {
  for (bool flags : {false, true}) {
    VxFontDesc s = ThreeChars("02", flags);
    // The third value of each point is its on-curve flag. Coordinates are divided by 10000, so the
    // middle point's y of 10000 reads back as 1.0.
    s.chars[0].polylines = {{{0, 0, 1}, {2500, 10000, 0}, {5000, 0, 1}}};
    const auto img = BuildVxFont(s);
    CQvFont f;
    ASSERT_TRUE(f.LoadFromMemory(img.data(), img.size()));
    EXPECT_EQ(f.pointFlags, flags);
    const CQvFontChar* a = f.GetChar('A', false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->HasFlags(), flags);
    ASSERT_EQ(a->GetPointCount(), 3u);
    EXPECT_DOUBLE_EQ(a->points[1].y, 1.0);
    // onCurve is indexed only for the flagged build; for the other one HasFlags is false and no
    // entry can be relied on.
    if (flags) {
      EXPECT_EQ(a->onCurve[1], 0);
    }
    EXPECT_EQ(f.fileName, u"<embedded>");
  }
}

TEST(FontFile, AHeaderWithoutCharactersGivesTheDefaultBox) {
  TempFolder dir;
  VxFontDesc s;
  const auto img = BuildVxFont(s);
  // Without characters the image is the bare header. Its 100 bytes explain the 60 and 99 used
  // elsewhere as lengths that are too short.
  ASSERT_EQ(img.size(), 100u);
  WriteBytes(dir.path() / "empty.vxg", img);
  CQvFont f;
  ASSERT_TRUE(f.LoadFile(U16(dir.path() / "empty.vxg"), false));
  EXPECT_EQ(f.GetChar('A', false), nullptr);
  const CQvFontChar* box = f.GetChar('A', true);
  ASSERT_NE(box, nullptr);
  EXPECT_DOUBLE_EQ(box->width, 0.8);
  EXPECT_DOUBLE_EQ(box->advance, 0.9);
  EXPECT_EQ(box->GetPointCount(), 5u);
}

TEST(FontFile, BlockSearchFindsEveryCodeOfALongTable) {
  VxFontDesc s;
  // Codes run 100, 102, up to 338, so the odd codes in between are gaps inside the table's range.
  for (std::uint16_t i = 0; i < 120; ++i) s.chars.push_back(SquareChar(static_cast<std::uint16_t>(100 + 2 * i)));
  TempFolder dir;
  WriteBytes(dir.path() / "long.vxg", BuildVxFont(s));
  CQvFont f;
  ASSERT_TRUE(f.LoadFile(U16(dir.path() / "long.vxg"), false));
  EXPECT_EQ(f.DecodedCount(), 0u);  // decoded on demand
  // The entries probe both ends of the table and either side of 50 and 100, where a search in
  // blocks of 50 would slip first. Entry 50, for example, asks for code 200.
  for (int entry : {0, 1, 49, 50, 51, 99, 100, 101, 119}) {
    EXPECT_NE(f.GetChar(static_cast<std::uint32_t>(100 + 2 * entry), false), nullptr) << entry;
  }
  // Codes between, below and above the table's are missing.
  for (std::uint32_t code : {99u, 101u, 199u, 339u, 340u, 70000u}) EXPECT_EQ(f.GetChar(code, false), nullptr) << code;
  // Nine different entries were found above; the six failed lookups must add nothing to the count.
  EXPECT_EQ(f.DecodedCount(), 9u);
}

TEST(FontFile, DamagedRecordsAreMissingCharacters) {
  VxFontDesc s = ThreeChars("02", false);
  // C comes last and is made long, so the ten bytes cut from the end fall inside its record and
  // leave A and B whole. The font still opens, and the damage shows only when C is looked up.
  s.chars[2].polylines = {std::vector<VxPoint>(200, VxPoint{1, 1})};
  auto img = BuildVxFont(s);
  img.resize(img.size() - 10);  // the record of C is cut short
  TempFolder dir;
  WriteBytes(dir.path() / "cut.vxg", img);
  CQvFont f;
  ASSERT_TRUE(f.LoadFile(U16(dir.path() / "cut.vxg"), false));
  EXPECT_NE(f.GetChar('A', false), nullptr);
  EXPECT_EQ(f.GetChar('C', false), nullptr);

  // The same cut in a memory image: nothing is read past its end.
  CQvFont m;
  ASSERT_TRUE(m.LoadFromMemory(img.data(), img.size()));
  EXPECT_NE(m.GetChar('B', false), nullptr);
  EXPECT_EQ(m.GetChar('C', false), nullptr);

  // A record claiming more than 10000 bytes of points is refused.
  VxFontDesc big = ThreeChars("02", false);
  // 11 polylines of 250 points give 2750 points, which at four bytes each is 11000 bytes. Only A
  // is oversized, so B must still load.
  big.chars[0].polylines.assign(11, std::vector<VxPoint>(250, VxPoint{1, 1}));
  const auto bigImg = BuildVxFont(big);
  CQvFont b;
  ASSERT_TRUE(b.LoadFromMemory(bigImg.data(), bigImg.size()));
  EXPECT_EQ(b.GetChar('A', false), nullptr);
  EXPECT_NE(b.GetChar('B', false), nullptr);
}

TEST(FontFile, UnreadableFilesLeaveTheFontEmpty) {
  TempFolder dir;
  std::vector<std::uint8_t> shortHeader(60, 0);
  WriteBytes(dir.path() / "short.vxg", shortHeader);
  auto wrongMagic = BuildVxFont(ThreeChars("02", false));
  wrongMagic[0] = 'X';
  WriteBytes(dir.path() / "magic.vxg", wrongMagic);
  for (const char* name : {"short.vxg", "magic.vxg", "missing.vxg"}) {
    CQvFont f;
    EXPECT_FALSE(f.LoadFile(U16(dir.path() / name), true)) << name;
    EXPECT_FALSE(f.IsOpen());
    // The header of magic.vxg holds a readable name, so an empty name here shows that a refused
    // file leaves nothing behind.
    EXPECT_TRUE(f.name.empty());
  }
  CQvFont m;
  EXPECT_FALSE(m.LoadFromMemory(wrongMagic.data(), 99));
  // The header name is readable without the magic, as the font lists need.
  std::u16string name;
  EXPECT_TRUE(CQvFont::ReadFileName(U16(dir.path() / "magic.vxg"), name));
  EXPECT_EQ(name, u"test");
  EXPECT_FALSE(CQvFont::ReadFileName(U16(dir.path() / "short.vxg"), name));
}

TEST(FontFile, MonoWidthCentresEveryGlyphInItsCell) {
  const auto img = BuildVxFont(ThreeChars("02", false));
  CQvFont f;
  ASSERT_TRUE(f.LoadFromMemory(img.data(), img.size()));
  EXPECT_FALSE(f.SetMonoWidth(3.5));
  ASSERT_TRUE(f.SetMonoWidth(1.0));
  const CQvFontChar* a = f.GetChar('A', false);
  EXPECT_DOUBLE_EQ(a->advance, 1.0);
  EXPECT_DOUBLE_EQ(a->points[0].x, 0.25);  // 0.5 wide, centred in 1.0
  // The width includes the shift: 0.25 of space on the left plus the glyph's own 0.5.
  EXPECT_DOUBLE_EQ(a->width, 0.75);
  // Below 0.1 the glyph keeps its advance but is still centred in it.
  CQvFont g;
  ASSERT_TRUE(g.LoadFromMemory(img.data(), img.size()));
  g.SetMonoWidth(0.05);
  const CQvFontChar* b = g.GetChar('B', false);
  EXPECT_DOUBLE_EQ(b->advance, 0.6);
  // Half of the spare advance, (0.6 - 0.5) / 2 = 0.05; that it equals the width passed to
  // SetMonoWidth is a coincidence.
  EXPECT_NEAR(b->points[0].x, 0.05, 1e-12);
}

TEST(FontFile, CopiesAndNamesMatchLikeFileTitles) {
  TempFolder dir;
  WriteBytes(dir.path() / "RomanS.vxg", BuildVxFont(ThreeChars("02", false)));
  CQvFont f;
  ASSERT_TRUE(f.LoadFile(U16(dir.path() / "RomanS.vxg"), true));
  EXPECT_FALSE(f.IsOpen());  // preloaded and closed
  // Matching by file drops the folder, ignores case and lets .shx stand for .vxg, so this path
  // meets RomanS.vxg.
  EXPECT_TRUE(f.MatchesFile(u"C:\\fonts\\romans.shx"));
  EXPECT_FALSE(f.MatchesFile(u"romanc.shx"));
  EXPECT_TRUE(f.MatchesFile(u"TEST"));  // no extension: the font name
  EXPECT_EQ(f.FindCharByName(u"bee")->width, 0.5);
  std::uint16_t code = 0;
  f.FindCharByName(u"bee", &code);
  EXPECT_EQ(code, 'B');

  CQvFont copy;
  // The source holds no open file by now, yet the copy must still yield C, which nothing has
  // looked up before.
  ASSERT_TRUE(copy.CopyFrom(f));
  EXPECT_EQ(copy.CharCount(), 3u);
  EXPECT_NE(copy.GetChar('C', false), nullptr);
  const auto img = BuildVxFont(ThreeChars("02", false));
  CQvFont mem;
  ASSERT_TRUE(mem.LoadFromMemory(img.data(), img.size()));
  mem.SetName(u"builtin.vxg");
  EXPECT_TRUE(mem.MatchesFile(u"BUILTIN.shx"));
}

TEST(FontFile, BuiltInSimplexHasTheDrawingSymbols) {
  std::size_t size = 0;
  const unsigned char* img = BuiltInFontImage(GxFontReg::kResSimplex, size);
  ASSERT_NE(img, nullptr);
  CQvFont f;
  ASSERT_TRUE(f.LoadFromMemory(img, size));
  EXPECT_EQ(f.version, 2);
  EXPECT_DOUBLE_EQ(f.divisor, 10000.0);
  EXPECT_EQ(f.CodeAt(0), u' ');
  const CQvFontChar* a = f.GetChar('A', false);
  ASSERT_NE(a, nullptr);
  double top = 0;
  for (const CGePoint& p : a->points) top = std::max(top, p.y);
  EXPECT_NEAR(top, 1.0, 1e-9);  // a capital is one font unit high
  const CQvFontChar* space = f.GetChar(' ', false);
  ASSERT_NE(space, nullptr);
  // A space draws nothing but must still advance, or words would run together.
  EXPECT_EQ(space->PolylineCount(), 0u);
  EXPECT_GT(space->advance, 0.0);
  for (std::uint32_t code : {0xB0u, 0xB1u, 0x2205u, 0xD8u}) EXPECT_NE(f.GetChar(code, false), nullptr) << code;
  // Each call overwrites size, so from here on it no longer belongs to img.
  for (int id : {GxFontReg::kResComplex, GxFontReg::kResMonotxt}) EXPECT_NE(BuiltInFontImage(id, size), nullptr);
  EXPECT_EQ(BuiltInFontImage(104, size), nullptr);
}

TEST(TrueTypeFont, RendersLatinAndChineseOutlines) {
  CQvFont f;
  ASSERT_TRUE(f.OpenTrueType(u"WenQuanYi Zen Hei", u"")) << "scripts/deps installs fonts-wqy-zenhei";
  EXPECT_TRUE(f.trueType);
  EXPECT_TRUE(f.outline);
  for (char16_t code : std::u16string(u"Hello 你好")) {
    const CQvFontChar* ch = f.GetChar(code, false);
    ASSERT_NE(ch, nullptr) << static_cast<int>(code);
    EXPECT_GT(ch->advance, 0.0);
    // A space has an advance but no outline, so the checks below would fail on it.
    if (code == u' ') continue;
    EXPECT_GT(ch->PolylineCount(), 0u) << static_cast<int>(code);
    EXPECT_TRUE(ch->HasFlags());
    double top = 0;
    for (const CGePoint& p : ch->points) top = std::max(top, p.y);
    // The bounds are loose because they must hold for small letters, capitals and Chinese
    // characters alike.
    EXPECT_GT(top, 0.5);
    EXPECT_LT(top, 1.6);
  }
  const CQvFontChar* H = f.GetChar('H', false);
  double top = 0;
  for (const CGePoint& p : H->points) top = std::max(top, p.y);
  EXPECT_NEAR(top, 1.0, 0.02);  // the em unit is the capital's height
  // A code the face lacks is missing; the default is the double box.
  EXPECT_EQ(f.GetChar(0xE000, false), nullptr);
  // Ten points are two boxes of five, unlike the single five-point box of a stroke font.
  EXPECT_EQ(f.GetChar(0xE000, true)->GetPointCount(), 10u);
  // Reopening with another face starts afresh.
  ASSERT_TRUE(f.OpenTrueType(u"DejaVu Sans", u""));
  EXPECT_EQ(f.name, u"DejaVu Sans");
  EXPECT_NE(f.GetChar('H', false), nullptr);
}

// A face keeps the file name it is given, and none without one; the point flags of
// vector fonts are not touched.
TEST(TrueTypeFont, KeepsTheGivenFileNameAndThePointFlags) {
  CQvFont f;
  ASSERT_TRUE(f.OpenTrueType(u"DejaVu Sans", u""));
  EXPECT_EQ(f.fileName, u"");
  EXPECT_FALSE(f.pointFlags);
  ASSERT_TRUE(f.OpenTrueType(u"DejaVu Sans", u"dejavusans.ttf"));
  EXPECT_EQ(f.fileName, u"dejavusans.ttf");
  // Set to true by hand, since a reopening that reset the flag would go unnoticed if it were still
  // false. The same reopening must also clear the earlier file name.
  f.pointFlags = true;
  ASSERT_TRUE(f.OpenTrueType(u"DejaVu Sans", u""));
  EXPECT_TRUE(f.pointFlags);
  EXPECT_EQ(f.fileName, u"");
}

}  // namespace
