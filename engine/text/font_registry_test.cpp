#include "engine/text/font_registry.h"

#include <gtest/gtest.h>

#include "engine/database/style_tables.h"
#include "engine/text/font.h"
#include "engine/text/style_font.h"
#include "engine/text/text_test_support.h"
#include "platform/core/text.h"

namespace {

class FontRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reg.Clear();
    gx::text::AddBuiltInFonts();
  }
  void TearDown() override { reg.Clear(); }
  GxFontReg& reg = GxFontReg::Get();
};

TEST_F(FontRegistryTest, BuiltInFontsAreFoundByExactName) {
  EXPECT_EQ(reg.BuiltInCount(), 3);
  EXPECT_EQ(reg.BuiltIn(0)->name, u"simplex");
  EXPECT_EQ(reg.BuiltIn(-1)->name, u"monotxt");
  EXPECT_EQ(reg.BuiltIn(3), nullptr);
  EXPECT_NE(reg.BuiltInByName(u"complex"), nullptr);
  EXPECT_EQ(reg.BuiltInByName(u"Complex"), nullptr);
  // Loading a text style's font compares built-in names ignoring case.
  CQvFont f;
  EXPECT_EQ(reg.LoadFont(f, u"SIMPLEX", false), 0);
  EXPECT_NE(f.GetChar('A', false), nullptr);
  EXPECT_EQ(reg.LoadFont(f, u"no-such-font", false), 2);
  EXPECT_EQ(f.name, u"simplex");
}

TEST_F(FontRegistryTest, SixteenthFontTakesSlotZero) {
  const auto img = BuildVxFont({});
  auto one = BuildVxFont(VxFontDesc{"02", "x", 10000, false, 0, {SquareChar('A')}});
  for (int i = 3; i < GxFontReg::kMaxBuiltIn; ++i)
    ASSERT_TRUE(reg.AddBinFont(u"f" + platform::Utf8ToUtf16Lossy(std::to_string(i)), one.data(), one.size()));
  EXPECT_EQ(reg.BuiltInCount(), 15);
  ASSERT_TRUE(reg.AddBinFont(u"sixteenth", one.data(), one.size()));
  EXPECT_EQ(reg.BuiltInCount(), 15);
  EXPECT_EQ(reg.BuiltIn(0)->name, u"sixteenth");
  // A failed load gives its new slot back and changes nothing else.
  reg.Clear();
  gx::text::AddBuiltInFonts();
  EXPECT_FALSE(reg.AddBinFont(u"bad", img.data(), 50));
  EXPECT_EQ(reg.BuiltInCount(), 3);
  EXPECT_EQ(reg.BuiltInByName(u"bad"), nullptr);
  // Adding an existing name reloads that slot.
  ASSERT_TRUE(reg.AddBinFont(u"complex", one.data(), one.size()));
  EXPECT_EQ(reg.BuiltInCount(), 3);
  EXPECT_EQ(reg.BuiltInByName(u"complex")->CharCount(), 1u);
}

TEST_F(FontRegistryTest, StrokeFontFilesAreFoundByHeaderNameOrFileName) {
  TempFolder dir;
  WriteBytes(dir.path() / "romans.vxg", BuildVxFont(VxFontDesc{"02", "romans", 10000, false, 0, {SquareChar('Z')}}));
  WriteBytes(dir.path() / "broken.vxg", std::vector<std::uint8_t>(20, 0));
  reg.Init(U16(dir.path()));
  GxAvaFont* romans = reg.FindFont(u"romans", 2);
  ASSERT_NE(romans, nullptr);
  EXPECT_FALSE(romans->trueType);
  EXPECT_EQ(romans->file, u"romans.vxg");
  EXPECT_EQ(reg.FindFont(u"romans", 1), nullptr);
  EXPECT_EQ(reg.FindFont(u"romans.shx", 0), romans);
  EXPECT_EQ(reg.FindFont(u"Romans.shx", 0), nullptr);  // file names compare exactly
  EXPECT_EQ(reg.FindFont(u"romans", 3), nullptr);
  ASSERT_NE(reg.FindFont(u"broken", 2), nullptr);  // an unreadable file goes by its title
  // Keys count the order of addition; the stroke files come first.
  EXPECT_EQ(reg.First()->key, 1);
  EXPECT_EQ(reg.Next(reg.First())->key, 2);

  CQvFont f;
  EXPECT_EQ(reg.LoadFont(f, u"romans.shx", false), 0);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_NE(f.GetChar('Z', false), nullptr);
  // A stroke font that cannot be opened falls back to the default.
  EXPECT_EQ(reg.LoadFont(f, u"broken", false), 2);
  EXPECT_EQ(f.name, u"simplex");
}

TEST_F(FontRegistryTest, TrueTypeFamiliesAndTheirFallback) {
  reg.Init(u"");
  ASSERT_NE(reg.DefaultTrueType(), nullptr);
  GxAvaFont* wqy = reg.FindFont(u"WenQuanYi Zen Hei", 1);
  ASSERT_NE(wqy, nullptr);
  EXPECT_TRUE(wqy->trueType);
  EXPECT_GT(wqy->fileSize, 0);
  CQvFont f;
  EXPECT_EQ(reg.LoadFont(f, u"WenQuanYi Zen Hei", true), 0);
  EXPECT_NE(f.GetChar(u'你', false), nullptr);
  EXPECT_EQ(reg.LoadFont(f, u"No Such Face", true), 1);
  EXPECT_TRUE(f.trueType);
  // A stroke font wanted by a family name opens the family.
  EXPECT_EQ(reg.LoadFont(f, u"WenQuanYi Zen Hei", false), 0);
  EXPECT_TRUE(f.trueType);
}

TEST_F(FontRegistryTest, FamilyNamesLoseStyleWordsAndSplitAtAmpersands) {
  EXPECT_EQ(GxFontReg::StripStyleWords(u"Arial Bold Italic"), u"Arial");
  EXPECT_EQ(GxFontReg::StripStyleWords(u"Segoe UI Semibold"), u"Segoe UI Semibold");
  EXPECT_EQ(GxFontReg::StripStyleWords(u"Arial"), u"Arial");
  EXPECT_EQ(GxFontReg::StripStyleWords(u"Gill Sans Extra Bold"), u"Gill Sans");
  reg.Init(u"");
  const std::size_t before = reg.AvailableCount();
  GxAvaFont* last = reg.AddTrueTypeFamily(u"Cambria & Cambria Math ", u"cambria.ttc", 10);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->name, u"Cambria Math");
  ASSERT_NE(reg.FindFont(u"cambria", 1), nullptr);
  EXPECT_EQ(reg.FindFont(u"cambria", 1)->file, u"cambria.ttc");
  EXPECT_EQ(reg.AddTrueTypeFamily(u"Cambria Bold", u"cambriab.ttf", 10), nullptr);
  EXPECT_EQ(reg.AvailableCount(), before + 2);
  EXPECT_EQ(reg.FindFont(u"x.ttc", 0), nullptr);
  EXPECT_EQ(reg.FindFont(u"cambria.ttc", 0), reg.FindFont(u"Cambria", 1));
}

TEST_F(FontRegistryTest, ReplacementFileKeepsWellFormedPairs) {
  TempFolder dir;
  const auto path = dir.path() / "Vextral.fmp";
  {
    std::ofstream f(path, std::ios::binary);
    f << "A;B;C\r\nnoseparator\n;nothing before\nnothing after;\nromans;simplex\n\nlate;skipped\n";
  }
  ASSERT_TRUE(reg.LoadReplacements(U16(path)));
  const auto& pairs = reg.Replacements();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first, u"A");
  EXPECT_EQ(pairs[0].second, u"BC");
  EXPECT_EQ(pairs[1].first, u"romans");
  EXPECT_EQ(pairs[1].second, u"simplex");
  reg.AddReplacement(u"宋体", u"simplex");
  ASSERT_TRUE(reg.SaveReplacements());
  ASSERT_TRUE(reg.LoadReplacements(U16(path)));
  ASSERT_EQ(reg.Replacements().size(), 3u);
  EXPECT_EQ(reg.Replacements()[2].first, u"宋体");  // through the ANSI code page
  // A file written with CR LF line ends: its empty line ends the table too.
  {
    std::ofstream f(path, std::ios::binary);
    f << "A;B\r\nC;D\r\n\r\nE;F\r\n";
  }
  ASSERT_TRUE(reg.LoadReplacements(U16(path)));
  ASSERT_EQ(reg.Replacements().size(), 2u);
  EXPECT_EQ(reg.Replacements()[1].second, u"D");
  // A missing file gives no pairs, and nothing is written back for none.
  EXPECT_FALSE(reg.LoadReplacements(U16(dir.path() / "none.fmp")));
  EXPECT_TRUE(reg.Replacements().empty());
  EXPECT_FALSE(reg.SaveReplacements());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.fmp"));
}

// Text styles on the same font file draw with one font object, and whether a
// style can be filled follows the font it is given.
TEST_F(FontRegistryTest, StylesOnOneFontFileShareItsObjectAndLearnWhetherItFills) {
  gx::text::ForgetStyleFonts();
  reg.AddTrueTypeFamily(u"Roundhand", u"roundhand.ttf", 2048);
  GxDbTextStyle a, b, c;
  b.SetFont(u"Simplex", false);  // the same file in another case
  c.SetFont(u"roundhand.ttf", true);
  c.filledGlyphs = 0;
  EXPECT_EQ(gx::text::StyleFont(a), gx::text::StyleFont(b));
  EXPECT_NE(gx::text::StyleFont(a), gx::text::StyleFont(c));
  gx::text::StyleFont(a)->monoWidth = 2.0;
  EXPECT_EQ(gx::text::StyleFont(b)->monoWidth, 2.0);
  EXPECT_EQ(gx::text::StyleFont(c)->monoWidth, 0.0);
  EXPECT_EQ(a.filledGlyphs, 0);
  EXPECT_EQ(c.filledGlyphs, 1);
  c.SetFont(u"simplex", false);
  EXPECT_EQ(gx::text::StyleFont(c), gx::text::StyleFont(a));
  EXPECT_EQ(c.filledGlyphs, 0);
  gx::text::ForgetStyleFonts();
}

// Styles share a font object exactly when the registry loads the same font for the
// names they give: different spellings of one file share it, while names the
// registry resolves apart ("simplex" is the engine's own font, "simplex.shx" the file
// in the Fonts folder; file names compare exactly) keep objects of their own.
TEST_F(FontRegistryTest, StylesShareAFontObjectWhenTheirFontNamesLoadTheSameFont) {
  TempFolder dir;
  WriteBytes(dir.path() / "romans.vxg", BuildVxFont(VxFontDesc{"02", "romans", 10000, false, 0, {SquareChar('Z')}}));
  WriteBytes(dir.path() / "simplex.vxg",
             BuildVxFont(VxFontDesc{"02", "simplex", 10000, false, 0, {SquareChar('Q'), SquareChar('R')}}));
  // Listed, but no font can be read from it.
  WriteBytes(dir.path() / "broken.vxg", std::vector<std::uint8_t>(64, 0x5A));
  reg.Init(U16(dir.path()));
  gx::text::ForgetStyleFonts();
  const struct {
    const char16_t* first;
    const char16_t* second;
    bool shared;
  } cases[] = {
      {u"romans", u"romans.shx", true},        // the header name and the file
      {u"romans.shx", u"romans.vxg", true},    // the file under both extensions
      {u"ROMANS", u"romans.vxg", true},        // header names ignore case
      {u"simplex", u"SIMPLEX", true},          // the engine's own font by name
      {u"simplex", u"simplex.shx", false},     // the engine's font, and the file of that name
      {u"simplex", u"simplex.vxg", false},
      {u"romans.shx", u"Romans.shx", false},   // no file is named so: the default font instead
      {u"complex", u"monotxt", false},
      {u"isocp", u"ISOCP", true},              // one missing font: one stand-in
      {u"isocp.SHX", u"isocp.shx", true},
      {u"isocp", u"gothic", false},            // two missing fonts keep their own
      // A file name is looked up without its folder, found or missing.
      {u"C:\\Fonts\\romans.shx", u"romans.shx", true},
      {u"C:\\Fonts\\isocp.shx", u"isocp.shx", true},
      {u"/usr/share/fonts/isocp.shx", u"C:\\Fonts\\ISOCP.SHX", true},
      {u"C:\\Fonts\\isocp.shx", u"C:\\Fonts\\gothic.shx", false},
      {u"C:\\Fonts\\isocp.shx", u"isocp", false},  // a file and a name
      {u"isocp.shx", u"isocp.shp", true},      // both looked up as isocp.vxg
      {u"romans.shp", u"romans.shx", true},
      {u"isocp.fnt", u"isocp", false},         // a bare file title is still no name
      {u"broken.shx", u"C:\\Fonts\\broken.shp", true},  // one listed file that cannot be read
      {u"broken", u"broken.shx", true},        // listed under its title too
      {u"broken.shx", u"isocp.shx", false},   // and a file that is not there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8Lossy(c.first) + " / " + platform::Utf16ToUtf8Lossy(c.second));
    GxDbTextStyle a, b;
    a.SetFont(c.first, false);
    b.SetFont(c.second, false);
    CQvFont* fa = gx::text::StyleFont(a);
    CQvFont* fb = gx::text::StyleFont(b);
    EXPECT_EQ(fa == fb, c.shared);
    // Each style draws with what the registry loads for its own name.
    for (const auto& [style, font] : {std::pair{&a, fa}, std::pair{&b, fb}}) {
      CQvFont loaded;
      // The file's own extension names it under the shape-file name.
      std::u16string asked = style->FontFile();
      if (asked.ends_with(u".vxg")) asked.replace(asked.size() - 4, 4, u".shx");
      reg.LoadFont(loaded, asked, false);
      EXPECT_EQ(font->name, loaded.name);
      EXPECT_EQ(font->CharCount(), loaded.CharCount());
    }
    fa->monoWidth = 1.5;
    EXPECT_EQ(fb->monoWidth, c.shared ? 1.5 : 0.0);
    fa->monoWidth = 0.0;
  }
  // A stroke font draws alike in bold: bold and regular styles on it share.
  GxDbTextStyle regular, bold;
  regular.SetFont(u"romans", false);
  bold.SetFont(u"romans.shx", false);
  bold.flags |= GxDbTextStyle::kBold;
  EXPECT_EQ(gx::text::StyleFont(regular), gx::text::StyleFont(bold));
  // Another font added to the registry leaves the width set on this one.
  gx::text::StyleFont(regular)->monoWidth = 1.5;
  ASSERT_TRUE(reg.AddFileFont(u"extra", U16(dir.path() / "simplex.vxg")));
  EXPECT_EQ(gx::text::StyleFont(regular)->monoWidth, 1.5);
  EXPECT_EQ(gx::text::StyleFont(bold)->monoWidth, 1.5);
  // A style flagged TrueType on a stroke font opens that stroke font: it shares
  // with the stroke style and draws its glyphs.
  GxDbTextStyle flagged;
  flagged.SetFont(u"romans", true);
  CQvFont* flaggedFont = gx::text::StyleFont(flagged);
  EXPECT_EQ(flaggedFont, gx::text::StyleFont(regular));
  EXPECT_FALSE(flaggedFont->trueType);
  EXPECT_NE(flaggedFont->GetChar('Z', false), nullptr);
  EXPECT_EQ(flaggedFont->CharCount(), 1u);
  // Bold and regular of a TrueType family are two faces: two objects, each
  // drawing its own weight.
  ASSERT_NE(reg.FindFont(u"DejaVu Sans", 1), nullptr);
  GxDbTextStyle regularFace, boldFace;
  regularFace.SetFont(u"DejaVu Sans", true);
  boldFace.SetFont(u"DejaVu Sans", true);
  boldFace.flags |= GxDbTextStyle::kBold;
  CQvFont* regularObject = gx::text::StyleFont(regularFace);
  CQvFont* boldObject = gx::text::StyleFont(boldFace);
  ASSERT_NE(regularObject, boldObject);
  EXPECT_TRUE(regularObject->trueType);
  EXPECT_FALSE(regularObject->bold);
  EXPECT_TRUE(boldObject->bold);
  const CQvFontChar* regularW = regularObject->GetChar('W', false);
  const CQvFontChar* boldW = boldObject->GetChar('W', false);
  ASSERT_NE(regularW, nullptr);
  ASSERT_NE(boldW, nullptr);
  EXPECT_GT(boldW->advance, regularW->advance);  // the bold face is the wider one
  regularObject->monoWidth = 1.5;
  EXPECT_EQ(boldObject->monoWidth, 0.0);
  regularObject->monoWidth = 0.0;
  gx::text::ForgetStyleFonts();
}

}  // namespace
