#include "engine/kernel/hatch_pattern.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr double kDeg = M_PI / 180.0;

struct PatternTextCase {
  const char16_t* text;
  std::size_t families;
  double angle;  // first family, degrees
  double originX;
  double spacing;
  int dashes;
  double length;
};

TEST(HatchPatternText, FamiliesFieldsAndDashesAreRead) {
  const PatternTextCase cases[] = {
      {u"135,0,0,0,3.175,2,-1,0,-1", 1, 135, 0, 3.175, 4, 4.0},
      {u"45, 0,0, 0,3.175", 1, 45, 0, 3.175, 0, 0.0},
      // Six dashes at most; the seventh dash field is ignored.
      {u"0,0,0,0,1,1,2,3,4,5,6,7", 1, 0, 0, 1, 6, 21.0},
      // Runs of commas are one separator; leading and trailing ones make no field.
      {u",,30,,7,0,0,0.5,", 1, 30, 7, 0.5, 0, 0.0},
      // A field that is no number reads 0; a number stops at the first other character.
      {u"45,abc,0,0,2.5mm", 1, 45, 0, 2.5, 0, 0.0},
      // Lines of at most 3 characters make no family; CR ends the fields.
      {u"abc\n0,2,0,0,1\r\n\n90,0,0,0,1", 2, 0, 2, 1, 0, 0.0},
      {u"", 0, 0, 0, 0, 0, 0.0},
  };
  for (const PatternTextCase& c : cases) {
    const auto lines = ParsePatternLines(c.text);
    ASSERT_EQ(lines.size(), c.families) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    if (lines.empty()) continue;
    EXPECT_NEAR(lines[0].angle, c.angle * kDeg, 1e-12);
    EXPECT_EQ(lines[0].originX, c.originX);
    EXPECT_EQ(lines[0].spacing, c.spacing);
    EXPECT_EQ(lines[0].dashCount, c.dashes);
    EXPECT_DOUBLE_EQ(lines[0].patternLength, c.length);
  }
}

TEST(HatchPatternText, DashValuesKeepTheirSignsAndTheCountIsCapped) {
  const auto lines = ParsePatternLines(u"135,0,0,0,3.175,2,-1,0,-1");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].dashes[0], 2);
  EXPECT_EQ(lines[0].dashes[1], -1);
  EXPECT_EQ(lines[0].dashes[2], 0);
  EXPECT_EQ(lines[0].dashes[3], -1);

  std::u16string many;
  for (int i = 0; i < 301; ++i) many += u"0,0,0,0,1\n";
  EXPECT_EQ(ParsePatternLines(many).size(), kMaxTextPatternLines);
  EXPECT_EQ(LargestPatternDimension(ParsePatternLines(u"0,0,0,-7,1,2\n0,0,0,3,-9")), 9.0);
  EXPECT_EQ(LargestPatternDimension({}), 0.0);
}

TEST(HatchPatternText, FamiliesAreWrittenBackAsText) {
  GxHatchPatLine a;
  a.angle = M_PI / 4;
  a.spacing = 0.125;
  std::u16string text;
  ASSERT_TRUE(PatternLinesToText({a}, text));
  EXPECT_EQ(text, u"45.0, 0.0,0.0, 0.0,0.125");

  GxHatchPatLine b = ParsePatternLines(u"135,1.5,-2,0.25,3.175,2,-1,0,-1")[0];
  ASSERT_TRUE(PatternLinesToText({a, b}, text));
  EXPECT_EQ(text, u"45.0, 0.0,0.0, 0.0,0.125\n135.0, 1.5,-2.0, 0.25,3.175,  2.0,-1.0,0.0,-1.0");
  // Text written back reads as the same families.
  const auto again = ParsePatternLines(text);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_NEAR(again[1].angle, b.angle, 1e-12);
  EXPECT_EQ(again[1].dashCount, 4);

  // A text that would reach the limit stops before the family that does not fit.
  ASSERT_FALSE(PatternLinesToText({a, a, a}, text, 40));
  EXPECT_EQ(text, u"45.0, 0.0,0.0, 0.0,0.125");
}

class PatternFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("hatch-pat-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(CV_TESTDATA) + "/hatch/patterns.pat", folder / "patterns.pat",
                               std::filesystem::copy_options::overwrite_existing);
    Folder() = folder.u16string();
    RegisterHatchFolderProvider([] { return Folder(); });
  }
  void TearDown() override {
    RegisterHatchFolderProvider(nullptr);
    std::filesystem::remove_all(folder);
  }
  static std::u16string& Folder() {
    static std::u16string f;
    return f;
  }
  std::u16string Path(const char* name) const { return (folder / name).u16string(); }
  std::filesystem::path folder;
};

TEST_F(PatternFileTest, DefinitionsAreFoundByExactNameUpToTheirEnd) {
  struct Case {
    const char16_t* name;
    bool found;
    const char16_t* text;
  };
  const Case cases[] = {
      {u"LINES", true, u"0, 0,0, 0,1\n"},  // a blank line ends it
      // A comment inside does not end a definition; the next header does.
      {u"Dashes", true, u"0, 0,0, 0,2, 1,-1\n90, 0,0, 0,2, 1,-1\n"},
      {u"DASHES", false, u""},  // names differ in case: no match
      {u"NOCOMMA", false, u""},  // a header without a comma never matches
      {u"NEXT", true, u"0, 0,0, 0,3\n"},  // only the first definition of a name
      {u"NEXT,whatever", true, u"0, 0,0, 0,3\n"},  // the name counts up to its comma
      {u"MISSING", false, u""},
  };
  for (const Case& c : cases) {
    std::u16string out;
    EXPECT_EQ(ReadHatchPatternFile(Path("patterns.pat"), c.name, out), c.found);
    EXPECT_EQ(out, c.text);
  }
}

TEST_F(PatternFileTest, BareNamesComeFromTheEngineFolderAndPathsAreUsedAsGiven) {
  std::u16string out;
  EXPECT_TRUE(ReadHatchPatternFile(u"patterns.pat", u"LINES", out));
  EXPECT_EQ(out, u"0, 0,0, 0,1\n");
  // A name with a folder part is not looked for in the engine folder.
  EXPECT_FALSE(ReadHatchPatternFile(u"sub/patterns.pat", u"LINES", out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(ReadHatchPatternFile(u"", u"LINES", out));
  EXPECT_FALSE(ReadHatchPatternFile(Path("none.pat"), u"LINES", out));
}

TEST_F(PatternFileTest, ALongDefinitionStopsAtTheCollectionBuffer) {
  std::ofstream(folder / "long.pat") << "*BIG,many families\n";
  {
    std::ofstream f(folder / "long.pat", std::ios::app);
    for (int i = 0; i < 4000; ++i) f << "0, 0,0, 0,1\n";
  }
  std::u16string out;
  ASSERT_TRUE(ReadHatchPatternFile(Path("long.pat"), u"BIG", out));
  EXPECT_EQ(out.size(), kPatternCollectLimit - 1);
  // Lines longer than a read are taken in pieces of 254 characters.
  std::ofstream(folder / "wide.pat") << "*WIDE,x\n0,0,0,0,1," << std::string(300, '0') << "\n";
  ASSERT_TRUE(ReadHatchPatternFile(Path("wide.pat"), u"WIDE", out));
  EXPECT_EQ(out.size(), 10u + 300u + 1u);
}

TEST(HatchPatternFiles, TheCurrentFileIsNoneUntilPointedAtTheDefault) {
  SetCurrentHatchFile(nullptr);
  EXPECT_EQ(CurrentHatchFile(), nullptr);
  RegisterDefaultHatchFileProvider([] { return std::u16string(u"/lib/hatches.pat"); });
  PointCurrentHatchFileAtDefault();
  ASSERT_NE(CurrentHatchFile(), nullptr);
  EXPECT_EQ(*CurrentHatchFile(), u"/lib/hatches.pat");
  RegisterDefaultHatchFileProvider(nullptr);
  SetCurrentHatchFile(nullptr);
}

}  // namespace
