// The font exports over the engine's font registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

#include "engine/api/font_props.h"
#include "engine/api/vextral64.h"
#include "engine/core/object_registry.h"
#include "engine/text/font.h"
#include "engine/text/font_registry.h"
#include "engine/text/text_services.h"

namespace {

// Gives each test a registry holding just the built-in fonts, and a directory with one good font
// file and one too short to load. The registry is a single shared object, so it is cleared both
// before and after a test.
class FontExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gx::InstallFontProps();
    reg.Clear();
    gx::text::AddBuiltInFonts();
    // The process id keeps test processes running at the same time out of each other's files.
    dir = std::filesystem::temp_directory_path() / ("font_exports_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    image = BuiltInFontImage(GxFontReg::kResComplex, imageSize);
    // A fatal failure here leaves SetUp before the null image would be written to a file.
    ASSERT_NE(image, nullptr);
    // The unnamed stream closes at the end of the statement, so the file is complete before a test
    // reads it.
    std::ofstream(dir / "complex-copy.vxg", std::ios::binary)
        .write(reinterpret_cast<const char*>(image), static_cast<std::streamsize>(imageSize));
    std::ofstream(dir / "short.vxg", std::ios::binary) << std::string(99, 'V');
  }
  void TearDown() override {
    reg.Clear();
    std::filesystem::remove_all(dir);
  }
  // Widens byte by byte, which is right only while the path is plain ASCII.
  std::u16string PathOf(const char* name) const {
    const std::string s = (dir / name).string();
    return std::u16string(s.begin(), s.end());
  }

  GxFontReg& reg = GxFontReg::Get();
  std::filesystem::path dir;
  const unsigned char* image = nullptr;
  std::size_t imageSize = 0;
};

TEST_F(FontExportsTest, RegistryFontsAnswerTheirCharactersAndName) {
  GXHANDLE simplex = gx::HandleOf(reg.BuiltInByName(u"simplex"));
  ASSERT_NE(simplex, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(simplex, 602)), u"simplex");
  EXPECT_EQ(gxPropGetBool(simplex, 603), 1);
  GXHANDLE a = gxFontGetChar(simplex, 'A');
  ASSERT_NE(a, nullptr);
  EXPECT_GT(static_cast<CQvFontChar*>(a)->PolylineCount(), 0u);
  // No fallback to the default box, and nothing for foreign handles or codes.
  EXPECT_EQ(gxFontGetChar(simplex, 0xFFFF), nullptr);
  // This code and -1 fail the export's own range check of 0 to 0xFFFF; 0xFFFF above passes it and
  // gets null from the font's lookup.
  EXPECT_EQ(gxFontGetChar(simplex, 0x10000), nullptr);
  EXPECT_EQ(gxFontGetChar(simplex, -1), nullptr);
  int notAFont = 0;
  EXPECT_EQ(gxFontGetChar(&notAFont, 'A'), nullptr);
  EXPECT_EQ(gxFontGetChar(nullptr, 'A'), nullptr);
}

TEST_F(FontExportsTest, FontNameIsReadFromTheFileHeader) {
  CQvFont loaded;
  ASSERT_TRUE(loaded.LoadFromMemory(image, imageSize));
  ASSERT_FALSE(loaded.name.empty());
  const char16_t* name = gxFontGetName(PathOf("complex-copy.vxg").c_str());
  // The name is copied and compared at once, because the next gxFontGetName call overwrites the
  // buffer it points to.
  EXPECT_EQ(std::u16string(name), loaded.name);
  // A file too short for a header, or none at all, gives an empty text in the same buffer.
  EXPECT_EQ(gxFontGetName(PathOf("short.vxg").c_str()), name);
  // The pointer from the first call now reads as empty, since the buffer is filled with zeros
  // before each read.
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(std::u16string(gxFontGetName(PathOf("missing.vxg").c_str())), u"");
  EXPECT_EQ(std::u16string(gxFontGetName(nullptr)), u"");
}

TEST_F(FontExportsTest, AddedFontsTakeSlotsByName) {
  GXHANDLE first = gxFontAddFile(u"mine", PathOf("complex-copy.vxg").c_str());
  ASSERT_NE(first, nullptr);
  // The three built-in fonts plus the new one make 4.
  EXPECT_EQ(reg.BuiltInCount(), 4);
  EXPECT_EQ(std::u16string(gxPropGetStr(first, 602)), u"mine");
  EXPECT_NE(gxFontGetChar(first, 'B'), nullptr);
  // The same name loads again into the same slot.
  EXPECT_EQ(gxFontAddBin(u"mine", image, static_cast<long long>(imageSize)), first);
  EXPECT_EQ(reg.BuiltInCount(), 4);

  // A font that cannot be loaded gives its new slot back.
  EXPECT_EQ(gxFontAddFile(u"broken", PathOf("short.vxg").c_str()), nullptr);
  // Passing 50 bytes cuts the valid image short, so the load fails in the registry; the null image
  // on the next line is refused by the export before that.
  EXPECT_EQ(gxFontAddBin(u"broken", image, 50), nullptr);
  EXPECT_EQ(gxFontAddBin(u"broken", nullptr, 100), nullptr);
  EXPECT_EQ(reg.BuiltInCount(), 4);

  // An empty name keeps the header's name, so the search for "" finds nothing.
  EXPECT_EQ(gxFontAddBin(u"", image, static_cast<long long>(imageSize)), nullptr);
  // The font was added although the export answered null: the count rises from 4 to 5, and only
  // the lookup by the empty name failed.
  EXPECT_EQ(reg.BuiltInCount(), 5);

  // The engine's own resources, not a host module's.
  GXHANDLE res = gxFontAddRes(u"mono2", nullptr, GxFontReg::kResMonotxt);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(res, 602)), u"mono2");
  // Any non-null module pointer is refused, so the address of a local is enough here.
  int module = 0;
  EXPECT_EQ(gxFontAddRes(u"other", &module, GxFontReg::kResMonotxt), nullptr);
  EXPECT_EQ(gxFontAddRes(u"other", nullptr, 999), nullptr);
  // Only mono2 was added since the count of 5.
  EXPECT_EQ(reg.BuiltInCount(), 6);
}

TEST_F(FontExportsTest, AvailableFontsAreWalkedOnceEach) {
  // Joining an empty name leaves the directory path with a trailing separator.
  reg.Init(PathOf(""));
  ASSERT_GE(reg.AvailableCount(), 1u);
  std::set<GXHANDLE> seen;
  bool sawCopy = false;
  for (GXHANDLE f = gxFontGetFirst(); f; f = gxFontGetNext(f)) {
    // The insert reports false for a handle already in the set, so a font visited twice fails
    // here; the size check after the loop catches fonts left out.
    EXPECT_TRUE(seen.insert(f).second);
    if (std::u16string(gxPropGetStr(f, 601)) == u"complex-copy.vxg") {
      sawCopy = true;
      EXPECT_EQ(gxPropGetBool(f, 603), 1);
      EXPECT_EQ(gxPropGetBool(f, 606), 0);
      EXPECT_FALSE(std::u16string(gxPropGetStr(f, 602)).empty());
    }
  }
  EXPECT_EQ(seen.size(), reg.AvailableCount());
  EXPECT_TRUE(sawCopy);
  // Neither a foreign pointer nor null resolves to an available font, so the walk ends instead of
  // starting again.
  int other = 0;
  EXPECT_EQ(gxFontGetNext(&other), nullptr);
  EXPECT_EQ(gxFontGetNext(nullptr), nullptr);
}

}  // namespace
