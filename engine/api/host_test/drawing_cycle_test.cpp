// A host's whole cycle, built only against vextral64.h and libVextral64.so:
// initialise, create a drawing, save it, load it into a second drawing, shut down.
// Further families add their steps to the cycle here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "vextral64.h"

namespace {

std::u16string S(const char16_t* text) { return text ? std::u16string(text) : std::u16string(u"<null>"); }

// The engine's error text for a failure message (ASCII is enough here).
std::string ErrorText() {
  std::string out;
  for (const char16_t* p = gxGetErrorStr(); p && *p; ++p) out.push_back(*p < 128 ? static_cast<char>(*p) : '?');
  return out;
}

class HostCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("vextral-host-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Config");
    // The host keeps the engine's configuration files out of the library's folder.
    ASSERT_EQ(gxPropPutStr(nullptr, 17, (folder / "Config").u16string().c_str()), 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::u16string Path(const char* name) const { return (folder / name).u16string(); }
  std::filesystem::path folder;
};

TEST_F(HostCycle, InitialiseCreateSaveLoadShutDown) {
  ASSERT_EQ(gxInitialize(), 1);
  EXPECT_EQ(S(gxStrGet(u"UNDO_EMPTY")), u"Undo buffer is empty");

  GXHANDLE first = gxCreateDrawing();
  ASSERT_NE(first, nullptr);
  GXHANDLE layer = gxDrwAddLayer(first, u"Cut", u"red", nullptr, 25);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(S(gxPropGetStr(layer, 4002)), u"Cut");
  ASSERT_NE(gxDrwAddBlock(first, u"Mark", 1.0, 2.0), nullptr);

  const std::u16string file = Path("cycle.vxl");
  ASSERT_EQ(gxDrwSave(first, file.c_str(), 0, nullptr), 1) << ErrorText();
  EXPECT_EQ(gxGetErrorCode(), 0);

  GXHANDLE second = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(second, file.c_str(), nullptr), 1) << ErrorText();
  EXPECT_EQ(gxDrwCountObjects(second, 1), gxDrwCountObjects(first, 1));
  GXHANDLE loaded = gxDrwGetObjectByName(second, 1, u"CUT");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(S(gxPropGetStr(loaded, 4002)), u"Cut");
  EXPECT_NE(gxDrwGetObjectByName(second, 10, u"Mark"), nullptr);

  // A drawing image in memory gives the same drawing again.
  const long long size = gxDrwSaveMem(second, nullptr, 0);
  ASSERT_GT(size, 0);
  std::string image(static_cast<std::size_t>(size), '\0');
  ASSERT_EQ(gxDrwSaveMem(second, image.data(), static_cast<int>(size)), size);
  GXHANDLE third = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoadMem(third, image.data(), size, nullptr), 1);
  EXPECT_NE(gxDrwGetObjectByName(third, 1, u"Cut"), nullptr);

  EXPECT_EQ(gxDeleteDrawing(third), 1);
  EXPECT_EQ(gxDeleteDrawing(second), 1);
  EXPECT_EQ(gxDeleteDrawing(first), 1);
  EXPECT_EQ(gxUninitialize(1), 1);
  // The last shutdown wrote the settings, the plug-in list and the recent files.
  EXPECT_TRUE(std::filesystem::exists(folder / "Config" / "Vextral.cfg"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Config" / "Vextral.plc"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Config" / "Vextral.mru"));
}

TEST_F(HostCycle, ALoadThatFailsLeavesAnEmptyDrawingAndTheCode) {
  ASSERT_EQ(gxInitialize(), 1);
  GXHANDLE d = gxCreateDrawing();
  ASSERT_NE(gxDrwAddLayer(d, u"Kept?", nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(gxDrwLoad(d, Path("missing.vxl").c_str(), nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 5);
  EXPECT_EQ(gxDrwCountObjects(d, 1), 1);  // only layer "0"
  EXPECT_EQ(gxDrwSave(d, u"", 0, nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 4);
  EXPECT_EQ(gxDrwSave(d, u"<Dialog>", 0, nullptr), 0);  // no dialogs in a headless host
  EXPECT_EQ(gxGetErrorCode(), 3);
  EXPECT_EQ(gxDeleteDrawing(d), 1);
  EXPECT_EQ(gxUninitialize(0), 1);
}

}  // namespace
