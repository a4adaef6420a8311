/*
 * Pins the version parser with accepted and refused texts, then checks that the build's version
 * reaches a host through property 2 and that the module folder is found. The engine is linked into
 * the test program, so its functions are called directly as well as through the interface.
 */
#include "engine/api/library_identity.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/api/library_settings.h"
#include "engine/api/vextral64.h"

namespace gx {
namespace {

TEST(LibraryIdentityTest, VersionTextsBecomeFourNumbers) {
  const struct {
    const char* build;
    const char16_t* text;
  } cases[] = {
      {"1.4.2.17", u"1.4.2.17"}, {"2.1", u"2.1.0.0"}, {"3", u"3.0.0.0"}, {"01.002.0.7", u"1.2.0.7"},
      {"65535.0.0.0", u"65535.0.0.0"},
      {"", u"?"}, {"1.2.3.4.5", u"?"}, {"1..2", u"?"}, {"1.2-beta", u"?"}, {"65536.0", u"?"}, {"v1.2", u"?"},
  };
  for (const auto& c : cases) EXPECT_EQ(FourPartVersion(c.build), c.text) << c.build;
}

TEST(LibraryIdentityTest, TheLibraryReportsItsBuildsVersion) {
  EXPECT_EQ(EngineVersionText(), FourPartVersion(VEXTRAL64_VERSION_FOR_TESTS));
  EXPECT_NE(EngineVersionText(), u"?");
  // The settings are rebuilt with a folder that does not exist, so the version is shown not to
  // depend on the program folder.
  ResetLibrarySettings(u"/nonexistent-program-folder");
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 2)), EngineVersionText());
  EXPECT_EQ(gxPropGetBool(nullptr, 2), 1);  // a get of the version also sets the bool
}

TEST(LibraryIdentityTest, TheModuleFolderIsTheFolderOfTheFileHoldingTheEngine) {
  // Linked into this test program, the engine's file is the program itself.
  EXPECT_EQ(EngineModuleFolder(), std::filesystem::canonical("/proc/self/exe").parent_path().u16string());
}

}  // namespace
}  // namespace gx
