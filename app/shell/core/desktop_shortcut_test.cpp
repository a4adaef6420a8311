#include "app/shell/core/desktop_shortcut.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/temp_dir.h"

namespace {

// Where the launcher goes: the environment's name first, then the user-dirs file of
// the configuration folder, then ~/Desktop; nothing without a home.
TEST(DesktopFolderTest, FollowsTheUsersDesktopSettings) {
  cv_testing::TempDir home;
  std::filesystem::create_directories(home / "conf");
  std::ofstream(home / "conf" / "user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  const std::string h = home.Path().string();
  struct TCase {
    std::map<std::string, std::string> environment;
    std::optional<std::filesystem::path> folder;
  };
  const TCase cases[] = {
      {{{"HOME", h}, {"XDG_DESKTOP_DIR", "/data/desk"}}, std::filesystem::path("/data/desk")},
      {{{"HOME", h}, {"XDG_CONFIG_HOME", h + "/conf"}}, home / "Schreibtisch"},
      {{{"HOME", h}, {"XDG_DESKTOP_DIR", "relative"}, {"XDG_CONFIG_HOME", h + "/none"}}, home / "Desktop"},
      {{{"XDG_CONFIG_HOME", h + "/conf"}}, std::nullopt},
  };
  for (const TCase& c : cases) EXPECT_EQ(DesktopFolder(c.environment), c.folder);
}

// A program path with characters the launcher format escapes keeps them.
TEST(DesktopFolderTest, TheCommandIsQuotedAsTheLauncherFormatAsks) {
  cv_testing::TempDir desktop;
  ASSERT_TRUE(RenewDesktopShortcut(desktop.Path(), "/opt/my $app/Cor\"vane", "/opt/my $app"));
  std::ifstream in(desktop / "Corvane.desktop");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Exec=\"/opt/my \\\\$app/Cor\\\\\"vane\"\n"), std::string::npos) << text;
  EXPECT_FALSE(RenewDesktopShortcut(desktop.Path(), "/opt/a\nExec=/bin/evil", "/opt"));
}

// A percent sign in the command is not read as a field code, and a backslash in the
// working folder stays one.
TEST(DesktopFolderTest, PercentSignsAndBackslashesReachTheLauncherAsWritten) {
  cv_testing::TempDir desktop;
  ASSERT_TRUE(RenewDesktopShortcut(desktop.Path(), "/opt/100%u/Corvane", "/opt/a\\b"));
  std::ifstream in(desktop / "Corvane.desktop");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Exec=\"/opt/100%%u/Corvane\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=/opt/a\\\\b\n"), std::string::npos) << text;
}

}  // namespace
