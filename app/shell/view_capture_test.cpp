// Screen capture names and the picture on disk.

#include "app/shell/view_capture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "app/params/para_store.h"
#include "app/shell/shell_test_support.h"

namespace {

using shell::test::TempDir;

// One namer serves all five calls: three for A bring the counter to 3, "/B" resets it, and the
// last "\A" differs from B, so it restarts at A.jpeg.
TEST(CaptureNamer, JobsNumberTheirOwnPictures) {
  TempDir dir;
  const std::string folder = dir.Path().string();
  CCaptureNamer namer;
  std::vector<std::string> files;
  for (const char* job : {"\\A", "\\A", "\\A", "/B", "\\A"}) {
    const auto file = namer.Next(folder, job);
    ASSERT_TRUE(file.has_value());
    files.push_back(std::filesystem::path(*file).filename().string());
  }
  // Stored form: the folder, a backslash, the file; the last part after it.
  for (std::string& f : files) f = f.substr(f.rfind('\\') + 1);
  EXPECT_EQ(files, (std::vector<std::string>{"A.jpeg", "A2.jpeg", "A3.jpeg", "B.jpeg", "A.jpeg"}));
}

TEST(CaptureNamer, EmptyFolderDoesNothingAndMissingFolderIsMade) {
  TempDir dir;
  CCaptureNamer namer;
  // Empty folder text returns before the name is noted or the disk is touched.
  EXPECT_FALSE(namer.Next("", "\\A").has_value());
  const std::string nested = (dir / "pictures" / "today").string();
  // Starts true so the check below proves that Next clears the flag on success.
  bool missing = true;
  ASSERT_TRUE(namer.Next(nested, "\\A", &missing).has_value());
  EXPECT_FALSE(missing);
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  // A folder below a file cannot be made.
  shell::test::WriteFile(dir / "plain", "x");
  // "plain" is a regular file, so creating "sub" below it fails through the error code and the
  // second directory test sets the flag.
  EXPECT_FALSE(namer.Next((dir / "plain" / "sub").string(), "\\A", &missing).has_value());
  EXPECT_TRUE(missing);
}

TEST(CaptureNamer, FolderComesFromTheSettingOrTheJob) {
  TempDir dir;
  CParaStore params(dir.Path());
  params.DevicePara.Info.AssignSavePath = std::string("D:\\shots");
  // AssignSavePath is already filled here, yet the job folder wins until BitmapSavePathWay is set.
  EXPECT_EQ(CCaptureNamer::Folder(params, "C:\\jobs"), "C:\\jobs");
  params.DevicePara.Info.BitmapSavePathWay = 1;
  EXPECT_EQ(CCaptureNamer::Folder(params, "C:\\jobs"), "D:\\shots");
}

TEST(CaptureNamer, PictureIsAJpegOfTheWindow) {
  // Qt needs its application object before the first widget is built.
  shell::test::App();
  TempDir dir;
  QLabel window("capture");
  window.resize(120, 80);
  window.show();
  const std::string file = (dir / "A.jpeg").string();
  // The picture may come from the screen or from the label, so only its decoding as JPEG is
  // checked, not its size.
  ASSERT_TRUE(SaveScreenPicture(file, &window));
  QImage read(QString::fromStdString(file), "JPEG");
  EXPECT_FALSE(read.isNull());
  // Saved again: overwritten.
  ASSERT_TRUE(SaveScreenPicture(file, &window));
}

}  // namespace
