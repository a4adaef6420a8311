// The camera library loader over the simulated grabber library (built beside the
// engine), with a loader that can hide entry points or refuse the library.
#include "engine/api/camera_library.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/api/drawing_dialogs.h"
#include "engine/api/library_settings.h"
#include "engine/api/library_props.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"

namespace {

using gx::GxCameraLibrary;

// Load accepts only 1 from the initialiser, so 0 stands for a refusal.
int RefuseInit(const char*) { return 0; }

// Passes requests on to the real dynamic loader unless a switch makes it fail, and counts the
// modules still open so that tests can detect a failed load that was not undone.
class TestLoader : public gx::GxModuleLoader {
 public:
  void* Open(const std::string& path) override {
    opened = path;
    if (refuseOpen) return nullptr;
    void* m = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m) ++openCount;
    return m;
  }
  void* Find(void* module, const char* name) override {
    if (hidden.count(name)) return nullptr;
    // Swaps in the refusing initialiser while the other functions stay real, so resolving succeeds
    // and only the initialisation step fails.
    if (refuseInit && std::strcmp(name, "IC_InitLibrary") == 0) return reinterpret_cast<void*>(&RefuseInit);
    return dlsym(module, name);
  }
  void Close(void* module) override {
    --openCount;
    dlclose(module);
  }

  std::string opened;
  bool refuseOpen = false;
  bool refuseInit = false;
  std::set<std::string> hidden;
  int openCount = 0;
};

// Runs each test on the process-wide library object, which keeps its state between tests. Set-up
// and tear-down therefore both close it and replace its loader, folder and boxes.
class CameraLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gx::ResetLibrarySettings(u"/nonexistent-program-folder");
    // Closed before the loader changes, so a module left open goes back through the loader that
    // opened it.
    lib.Close();
    lib.SetLoader(&loader);
    lib.SetFolder(u"" TISGRABBER_DIR);
    gx::SetDrawingDialogs(&dialogs);
    g_boxes.clear();
    // The box is a plain function pointer, so the lambda cannot capture anything; this is why
    // g_boxes is static.
    gx::SetCameraErrorBox([](std::u16string_view text, std::u16string_view caption) {
      g_boxes.push_back({std::u16string(text), std::u16string(caption)});
    });
  }
  void TearDown() override {
    // Must run while the test loader is still set, or its open count would not fall back to 0 for
    // the check below.
    lib.Close();
    // The test loader dies with the fixture but the library object lives on, so the system loader
    // has to be put back.
    lib.SetLoader(nullptr);
    lib.SetFolder({});
    gx::SetDrawingDialogs(nullptr);
    gx::SetCameraErrorBox(nullptr);
    EXPECT_EQ(loader.openCount, 0);
  }
  std::u16string LastBox() const { return g_boxes.empty() ? u"" : g_boxes.back().first; }
  // Text and caption of every error box.
  static inline std::vector<std::pair<std::u16string, std::u16string>> g_boxes;

  GxCameraLibrary& lib = GxCameraLibrary::Get();
  TestLoader loader;
  gx::GxHeadlessDialogs dialogs;
};

// Goes through the three ways a load can fail: the module does not open, a function is missing, or
// initialisation is refused. Each gives its own text, and the last two must also unload the
// module.
TEST_F(CameraLibraryTest, FailuresToLoadAreReportedOnlyWhenAsked) {
  loader.refuseOpen = true;
  EXPECT_FALSE(lib.Load(u"", false));
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_FALSE(lib.Load(u"", true));
  EXPECT_EQ(LastBox(), u"Can not load TIS library");
  EXPECT_EQ(g_boxes.back().second, u"CLibTIS");
  EXPECT_TRUE(dialogs.boxes.empty()) << "not the silent box of unattended loads";
  // The folder is set without a trailing slash, so this also checks that Load adds one.
  EXPECT_EQ(loader.opened, std::string(TISGRABBER_DIR) + "/tisgrabber_x64.so");

  loader.refuseOpen = false;
  loader.hidden = {"IC_SnapImage"};
  EXPECT_FALSE(lib.Load(u"", true));
  EXPECT_EQ(LastBox(), u"Can not initialize TIS library\nCan not find function 'IC_SnapImage'");
  EXPECT_EQ(loader.openCount, 0);  // unloaded again

  loader.hidden.clear();
  loader.refuseInit = true;
  EXPECT_FALSE(lib.Load(u"licence", true));
  EXPECT_EQ(LastBox(), u"Can not initialize TIS library");
  EXPECT_FALSE(lib.Loaded());
  EXPECT_EQ(lib.DeviceCount(), -1);
  EXPECT_FALSE(lib.Close());
}

TEST_F(CameraLibraryTest, ConnectedCameraIsDescribedByTheLibraryProperties) {
  auto& reg = gx::PropRegister();
  // Without the library the camera ids give nothing; the stored settings answer.
  EXPECT_EQ(gx::GetLibraryProp(80, gx::kPropInt), 0);
  EXPECT_EQ(gx::GetLibraryProp(81, gx::kPropInt), 1);

  ASSERT_TRUE(lib.Load(u"", true));
  EXPECT_TRUE(lib.Load(u"", true));  // loaded once only
  // The second Load returned early, without opening the module again.
  EXPECT_EQ(loader.openCount, 1);
  reg.Clear();
  ASSERT_EQ(gx::GetLibraryProp(80, gx::kPropInt), 1);
  EXPECT_EQ(reg.intValue, 2);
  // Property 82 names the camera at this index, so 1 gives the second simulated camera.
  gx::Library().cameraIndex = 1;
  ASSERT_EQ(gx::GetLibraryProp(82, gx::kPropString), 1);
  EXPECT_EQ(std::u16string(reg.Text()), u"Simulated camera 1");
  ASSERT_EQ(gx::GetLibraryProp(83, gx::kPropBool), 1);
  EXPECT_EQ(reg.boolValue, 0);
  EXPECT_EQ(gx::GetLibraryProp(86, gx::kPropInt), 0);  // no camera connected

  // The failed attempt must release its grabber, otherwise the next Connect would be refused as a
  // second camera.
  EXPECT_FALSE(lib.Connect(u"no such camera"));
  // This is no device name, so the first open fails and the search through the unique names has to
  // find it.
  ASSERT_TRUE(lib.Connect(u"SIMCAM 10000002"));  // by its unique name
  EXPECT_FALSE(lib.Connect(u""));  // one camera at a time
  const struct {
    int id;
    int value;
  } ints[] = {{86, 640}, {87, 480}, {88, 8}, {89, 1}, {91, 640 * 480}};
  // With 8 bits per pixel a row of 640 bytes needs no padding, so property 91 is 640 * 480 =
  // 307200. Property 89 is 1 because the library's format 0 is stored plus one.
  for (const auto& c : ints) {
    reg.Clear();
    ASSERT_EQ(gx::GetLibraryProp(c.id, gx::kPropInt), 1) << c.id;
    EXPECT_EQ(reg.intValue, c.value) << c.id;
  }
  ASSERT_EQ(gx::GetLibraryProp(84, gx::kPropString), 1);
  EXPECT_EQ(std::u16string(reg.Text()), u"Simulated camera 1");
  ASSERT_EQ(gx::GetLibraryProp(90, gx::kPropHandle), 1);
  const auto* pixels = static_cast<const std::uint8_t*>(reg.handleValue);
  ASSERT_NE(pixels, nullptr);
  // The library's rows come bottom-up; the picture keeps them top-down.
  const std::uint8_t topLeft = pixels[0];
  // Byte 640 * 479 starts the bottom row. The simulated values fall by one per row going down, and
  // the cast wraps the difference at 256.
  EXPECT_EQ(pixels[640 * 479], static_cast<std::uint8_t>(topLeft - 479));
  ASSERT_TRUE(lib.Snap());
  // The pointer fetched before Snap still works because a frame of the same size is written into
  // the same buffer.
  EXPECT_EQ(pixels[0], static_cast<std::uint8_t>(topLeft + 8));  // the next frame

  EXPECT_TRUE(lib.Disconnect());
  // With the library loaded the property still answers, and its value says that no camera is
  // connected; after Close below it gives no answer at all.
  EXPECT_EQ(gx::GetLibraryProp(83, gx::kPropBool), 1);
  EXPECT_EQ(reg.boolValue, 0) << "disconnected";
  EXPECT_TRUE(lib.Camera().deviceName.empty());
  // The record keeps the last picture's format; the properties answer only while
  // a camera is connected.
  EXPECT_EQ(lib.Camera().width, 640);
  EXPECT_EQ(lib.Camera().height, 480);
  EXPECT_EQ(lib.Camera().bitsPerPixel, 8);
  EXPECT_EQ(lib.Camera().colorFormat, 1);
  EXPECT_EQ(gx::GetLibraryProp(86, gx::kPropInt), 0);
  EXPECT_FALSE(lib.Disconnect());
  EXPECT_FALSE(lib.Snap());
  EXPECT_TRUE(lib.Connect(u"<Dialog>"));
  // The dialog picked the other camera, so these names also show that nothing remained of the
  // earlier connection.
  EXPECT_EQ(lib.Camera().deviceName, u"Simulated camera 0");
  EXPECT_EQ(lib.Camera().uniqueName, u"SIMCAM 10000001");
  // Closing lets the camera go.
  EXPECT_TRUE(lib.Close());
  EXPECT_FALSE(lib.Camera().connected);
  EXPECT_EQ(gx::GetLibraryProp(83, gx::kPropBool), 0);
}

// A cancelled dialog returns a null grabber, so Connect has nothing to release and must leave the
// library ready for another attempt.
TEST_F(CameraLibraryTest, ACancelledDeviceDialogLeavesNoGrabber) {
  ASSERT_TRUE(lib.Load(u"", false));
  ::setenv("TISGRABBER_SIM_DIALOG", "cancel", 1);
  EXPECT_FALSE(lib.Connect(u"<Dialog>"));
  ::unsetenv("TISGRABBER_SIM_DIALOG");
  EXPECT_FALSE(lib.Camera().connected);
  EXPECT_FALSE(lib.Snap());
  EXPECT_FALSE(lib.Disconnect()) << "nothing was left open";
  // A later connection is not refused as a second one.
  EXPECT_TRUE(lib.Connect(u""));
  // An empty name connects the device at index 0.
  EXPECT_EQ(lib.Camera().deviceName, u"Simulated camera 0");
}

}  // namespace
