// Arrows, camera-view frames and point arrays as a host meets them, built only
// against vextral64.h and libVextral64.so: added, read through their properties,
// saved and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>

#include <filesystem>
#include <fstream>
#include <string>

#include "vextral64.h"

namespace {

// Runs each test between gxInitialize and gxUninitialize with a temporary folder for its files.
// The process id in the folder's name keeps test programs running at the same time apart.
class ArrowFrameArrayHost : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("vextral-arrow-frame-array-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Config");
    // Set before gxInitialize, so the library starts with a folder that belongs to the test. The
    // handle is null because the property is the library's and not an object's.
    ASSERT_EQ(gxPropPutStr(nullptr, 17, (folder / "Config").u16string().c_str()), 1);
    ASSERT_EQ(gxInitialize(), 1);
  }
  void TearDown() override {
    // The library is shut down before its folder is removed, so it does not lose the folder while
    // running.
    gxUninitialize(0);
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
};

// A null text becomes an empty string, so the callers can search the result without a check of
// their own.
std::u16string ErrorText() {
  const char16_t* t = gxGetErrorStr();
  return t ? std::u16string(t) : std::u16string();
}

TEST_F(ArrowFrameArrayHost, ArrowCameraFrameAndPointArrayTravelThroughAFile) {
  GXHANDLE drawing = gxCreateDrawing();
  ASSERT_NE(drawing, nullptr);
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  ASSERT_NE(model, nullptr);

  GXHANDLE arrow = gxBlockAddArrow(model, 0, 0, 10, 0);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(gxPropGetInt(arrow, 5030), 301);
  EXPECT_EQ(gxPropGetFloat(arrow, 5806), 10.0);
  EXPECT_EQ(gxPropGetFloat(arrow, 5807), 0.0572);
  EXPECT_EQ(gxPropPutFloat(arrow, 5807, 0.6), 0);  // outside 0.01-0.5
  // The three values stored here are the ones compared after the drawing has been saved and
  // loaded.
  EXPECT_EQ(gxPropPutFloat(arrow, 5808, 0.3), 1);
  EXPECT_EQ(gxPropPutBool(arrow, 5811, 1), 1);
  EXPECT_EQ(gxPropPutInt(arrow, 5810, 12), 1);

  EXPECT_EQ(gxBlockAddCamview(model, 5, 5, 0, 10), nullptr);
  GXHANDLE camera = gxBlockAddCamview(model, 10, 20, 30, 40);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(gxPropGetInt(camera, 5030), 303);
  EXPECT_EQ(gxPropGetFloat(camera, 5621), 10.0);
  EXPECT_EQ(gxPropGetFloat(camera, 5624), 40.0);

  const std::filesystem::path points = folder / "cloud.txt";
  std::ofstream(points) << "x y z\n0 0 1\n10 0 2\n10 10 3\n1.2.3 4 5\n0 10 4\n7 7\n";
  GXHANDLE cloud = gxBlockAddPtArray(model, points.u16string().c_str(), nullptr);
  ASSERT_NE(cloud, nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);
  // A skipped line is only noted in the text; the array is made and the error code stays 0.
  EXPECT_NE(ErrorText().find(u"1 lines without a point (line 7)"), std::u16string::npos);
  EXPECT_EQ(gxPropGetInt(cloud, 5030), 304);
  EXPECT_EQ(gxPropGetInt(cloud, 5116), 5);  // "1.2.3" reads 1.2

  const std::u16string file = (folder / "arrow_frame_array.vxl").u16string();
  ASSERT_EQ(gxDrwSave(drawing, file.c_str(), 0, nullptr), 1);
  GXHANDLE again = gxCreateDrawing();
  // The points file has to be in place still, since the array reads it again. The walk below meets
  // the entities in the order they were added: arrow, frame, array.
  ASSERT_EQ(gxDrwLoad(again, file.c_str(), nullptr), 1);
  GXHANDLE loadedModel = gxDrwGetFirstObject(again, 10);
  GXHANDLE a = gxBlockGetFirstEnt(loadedModel);
  ASSERT_NE(a, nullptr);
  GXHANDLE c = gxBlockGetNextEnt(loadedModel, a);
  ASSERT_NE(c, nullptr);
  GXHANDLE p = gxBlockGetNextEnt(loadedModel, c);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(gxBlockGetNextEnt(loadedModel, p), nullptr);
  EXPECT_EQ(gxPropGetInt(a, 5030), 301);
  EXPECT_EQ(gxPropGetFloat(a, 5803), 10.0);
  EXPECT_EQ(gxPropGetFloat(a, 5808), 0.3);
  EXPECT_EQ(gxPropGetBool(a, 5811), 1);
  EXPECT_EQ(gxPropGetInt(a, 5810), 12);
  EXPECT_EQ(gxPropGetFloat(c, 5623), 30.0);
  EXPECT_EQ(gxPropGetInt(p, 5116), 5);  // read again from its file

  EXPECT_EQ(gxDeleteDrawing(again), 1);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

// Every run of '-', '.' and digits is one number, read as strtod reads it: a line
// whose runs are no clean numbers still gives its point, and the array's extents
// hold it.
TEST_F(ArrowFrameArrayHost, APointsLineWithUncleanNumberRunsGivesThePointStrtodReads) {
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  const std::filesystem::path points = folder / "runs.txt";
  // A lone '-' is a run as well and reads as 0, so "3 - 3" has its three numbers; "2.0.1" reads as
  // 2.
  std::ofstream(points) << "0 0 1\n10 10 2\n2.0.1 2 2\n3 - 3\n2024-05-01 10 20\n5 5 5\n";
  GXHANDLE cloud = gxBlockAddPtArray(model, points.u16string().c_str(), nullptr);
  ASSERT_NE(cloud, nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_EQ(gxPropGetInt(cloud, 5116), 6);
  EXPECT_EQ(ErrorText().find(u"without a point"), std::u16string::npos) << "every line gave its point";
  ASSERT_EQ(gxEntUpdate(cloud), 1);
  EXPECT_EQ(gxPropGetFloat(cloud, 5052), 0.0);
  EXPECT_EQ(gxPropGetFloat(cloud, 5053), 0.0);     // "3 - 3" is (3, 0)
  EXPECT_EQ(gxPropGetFloat(cloud, 5054), 2024.0);  // "2024-05-01" is 2024
  EXPECT_EQ(gxPropGetFloat(cloud, 5055), 10.0);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

// A host running in a locale whose decimal separator is ',' (a Qt host on a
// German desktop) sets LC_NUMERIC from its environment; the points file still
// reads '.' as the decimal point.
class HostNumericLocale {
 public:
  // Called with null, setlocale only returns the current name. It is copied into a string because
  // later setlocale calls may overwrite the returned text.
  HostNumericLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                             "ru_RU.UTF-8", "it_IT.UTF-8", "es_ES.UTF-8"}) {
      // A name counts only if the locale is installed and its decimal separator really is a comma;
      // the first that fits stays set.
      if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
        active_ = true;
        return;
      }
    }
    // Reached when no name fitted. One may still have been set before its separator was found
    // wrong, so the old locale is put back.
    std::setlocale(LC_NUMERIC, saved_.c_str());
  }
  ~HostNumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  bool Active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

TEST_F(ArrowFrameArrayHost, APointsFileReadsDecimalPointsInAHostWithADecimalCommaLocale) {
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  const std::filesystem::path points = folder / "decimals.txt";
  std::ofstream(points) << "12.5 7.25 -3.5\n1.5 0.5 2.5\n2.0.1 2 2\n";
  HostNumericLocale locale;
  if (!locale.Active()) {
    // GTEST_SKIP leaves the test at once, so the drawing is deleted first; the locale object
    // restores itself on the way out.
    gxDeleteDrawing(drawing);
    GTEST_SKIP() << "no installed locale with a decimal comma";
  }
  GXHANDLE cloud = gxBlockAddPtArray(model, points.u16string().c_str(), nullptr);
  ASSERT_NE(cloud, nullptr);
  EXPECT_EQ(gxPropGetInt(cloud, 5116), 3);
  ASSERT_EQ(gxEntUpdate(cloud), 1);
  // A reader that followed the locale would stop at the '.' and take 12.5 as 12. The extents run
  // from (1.5, 0.5) to (12.5, 7.25), with the third point, (2, 2), inside.
  EXPECT_EQ(gxPropGetFloat(cloud, 5052), 1.5);
  EXPECT_EQ(gxPropGetFloat(cloud, 5053), 0.5);
  EXPECT_EQ(gxPropGetFloat(cloud, 5054), 12.5);
  EXPECT_EQ(gxPropGetFloat(cloud, 5055), 7.25);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

TEST_F(ArrowFrameArrayHost, BadBlocksAndMissingFilesAreReported) {
  EXPECT_EQ(gxBlockAddArrow(nullptr, 0, 0, 1, 1), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  EXPECT_EQ(gxBlockAddCamview(drawing, 0, 0, 1, 1), nullptr);  // a drawing is no block
  EXPECT_EQ(gxGetErrorCode(), 1);
  // A null path gives no array at all, whereas the path of a missing file below gives an empty one
  // with a note in the error text.
  EXPECT_EQ(gxBlockAddPtArray(model, nullptr, nullptr), nullptr);
  const std::u16string missing = (folder / "none.txt").u16string();
  GXHANDLE empty = gxBlockAddPtArray(model, missing.c_str(), nullptr);
  ASSERT_NE(empty, nullptr);  // there, but holding no point
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_NE(ErrorText().find(u"cannot be read"), std::u16string::npos);
  EXPECT_EQ(gxPropGetInt(empty, 5116), 0);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

}  // namespace
