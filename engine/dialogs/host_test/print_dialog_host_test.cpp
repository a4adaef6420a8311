// The raster print settings from a host's side: the library properties and the
// settings file hold the one set that printing and the raster mode dialog use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "vextral64.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "engine_dialogs_print_host_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

std::u16string Str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

TEST(PrintDialogHostTest, TheRasterSettingsStartOffAndLiveInTheSettingsFile) {
  App();
  ASSERT_EQ(gxInitialize(), 1);
  const std::filesystem::path config(Str(gxPropGetStr(nullptr, 17)));
  // Raster printing starts off, its picture "Printer.bmp" in the configuration folder.
  EXPECT_EQ(gxPropGetBool(nullptr, 25), 0);
  EXPECT_EQ(gxPropGetBool(nullptr, 26), 0);
  EXPECT_EQ(std::filesystem::path(Str(gxPropGetStr(nullptr, 26))), config / "Printer.bmp");

  QTemporaryDir dir;
  const std::u16string second = dir.filePath("second.png").toStdU16String();
  std::ofstream(std::filesystem::path(second)) << "x";  // a name read back must exist
  // What the raster mode dialog would store, set the host's way.
  ASSERT_EQ(gxPropPutBool(nullptr, 25, 0), 1);
  ASSERT_EQ(gxPropPutBool(nullptr, 26, 1), 1);
  ASSERT_EQ(gxPropPutStr(nullptr, 26, second.c_str()), 1);
  ASSERT_EQ(gxUninitialize(1), 1);

  // The settings file kept the choice: the next start reads it back.
  std::ifstream cfg(config / "Vextral.cfg");
  std::stringstream text;
  text << cfg.rdbuf();
  EXPECT_NE(text.str().find("PRNRAS_ON=0"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("PRNRAS_SAVEFILE=1"), std::string::npos);
  ASSERT_EQ(gxInitialize(), 1);
  EXPECT_EQ(gxPropGetBool(nullptr, 25), 0);
  EXPECT_EQ(gxPropGetBool(nullptr, 26), 1);
  EXPECT_EQ(Str(gxPropGetStr(nullptr, 26)), second);
  // Leaves the defaults for whoever starts the library next from this folder.
  gxPropPutBool(nullptr, 26, 0);
  gxPropPutStr(nullptr, 26, (config / "Printer.bmp").u16string().c_str());
  gxUninitialize(1);
}

}  // namespace
