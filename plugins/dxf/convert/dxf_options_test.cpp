// The DXF plug-in's options and their file.
#include "plugins/dxf/convert/dxf_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Gives the tests a scratch folder named after the process, so that runs in parallel processes do
// not share a dxf.cfg; it is removed after each test.
class DxfOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("dxf-options-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // a load reads it.
  void WriteCfg(const std::string& text) { std::ofstream(folder / "dxf.cfg", std::ios::binary) << text; }
  std::string ReadCfg() {
    std::ifstream in(folder / "dxf.cfg", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Starts from default options, so a refused value shows up as the default.
  DxfOptions Loaded(const std::string& text) {
    WriteCfg(text);
    DxfOptions o;
    DxfLoadOptions(o, folder.u16string());
    return o;
  }
  std::filesystem::path folder;
};

// Mixes refused and accepted lines. IMP_DIMBLOCK=T gives false because the file wants a number and
// the letter reads as 0; of two EXP_DXFPREC pairs the first, 3, is kept over 5.
TEST_F(DxfOptionsTest, FileValuesOutOfRangeAreIgnored) {
  struct Case {
    const char* file;
    int precision, fileVersion;
    bool dimBlock, plineCircle;
  };
  const Case cases[] = {
      {"EXP_DXFPREC=17\nEXP_FILEVER=2\n", 10, 1, true, false},
      {"EXP_DXFPREC=-1\n", 10, 1, true, false},
      {"exp_dxfprec=4\n", 4, 1, true, false},
      {"EXP_DXFPREC=3\nEXP_DXFPREC=5\n", 3, 1, true, false},
      {"EXP_DXFPREC=3", 10, 1, true, false},  // no line feed: not read
      {"IMP_DIMBLOCK=T\nIMP_PLINECIRCLE=7\n", 10, 1, false, true},
      {"IMP_DIMBLOCK=0\r\nIMP_PLINECIRCLE=1\r\n", 10, 1, false, true},
      {"garbage without equals\n=\n", 10, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const DxfOptions o = Loaded(c.file);
    EXPECT_EQ(o.precision, c.precision);
    EXPECT_EQ(o.fileVersion, c.fileVersion);
    EXPECT_EQ(o.dimBlock, c.dimBlock);
    EXPECT_EQ(o.plineCircle, c.plineCircle);
  }
}

TEST_F(DxfOptionsTest, MissingFileKeepsTheOptions) {
  DxfOptions o;
  o.precision = 7;
  // The folder does not exist and is not created; the path is remembered all the same.
  DxfLoadOptions(o, (folder / "none").u16string());
  EXPECT_EQ(o.precision, 7);
  EXPECT_EQ(o.cfgPath, (folder / "none" / "dxf.cfg").u16string());
}

// The five refused pairs run first and must leave no trace; the accepted ones then build up one
// state, which the final text of the file shows. "6x" is taken as 6, and "yes" turns the hatch
// option off because just T or t means on.
TEST_F(DxfOptionsTest, SetOptionTakesExactKeysAndWritesTheFile) {
  DxfOptions o;
  DxfLoadOptions(o, folder.u16string());
  struct Case {
    const char16_t* key;
    const char16_t* value;
    bool accepted;
  };
  const Case cases[] = {
      {u"EXP_FILEVER", u"AC1015", false}, {u"exp_dxfprec", u"4", false}, {u"EXP_DXFPREC", u"17", false},
      {u"EXP_DXFPREC", u"-1", false},     {u"OTHER", u"1", false},       {u"EXP_FILEVER", u"AC12", true},
      {u"EXP_DXFPREC", u"6x", true},      {u"IMP_DIMBLOCK", u"t", true}, {u"IMP_HATCHBLOCK", u"yes", true},
      {u"IMP_PLINECIRCLE", u"1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(DxfSetOption(o, c.key, c.value, false), c.accepted) << (int)c.accepted;
  EXPECT_EQ(o.precision, 6);
  EXPECT_TRUE(o.dimBlock);
  EXPECT_FALSE(o.hatchBlock);
  EXPECT_TRUE(o.plineCircle);
  EXPECT_EQ(ReadCfg(), "EXP_FILEVER=1\nEXP_DXFPREC=6\nIMP_DIMBLOCK=1\nIMP_HATCHBLOCK=0\nIMP_PLINECIRCLE=1\n");
}

// Default options have an empty path, since a load is what sets it.
TEST_F(DxfOptionsTest, NothingIsWrittenWithoutAPath) { EXPECT_FALSE(DxfSaveOptions(DxfOptions())); }

}  // namespace
