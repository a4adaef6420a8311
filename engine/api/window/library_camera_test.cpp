// Camera views in a window show what the simulated camera library delivers: no
// picture without the library, the no-camera notice without a camera, the live
// frame once a camera is connected, refreshed by the window's camera timer.

#include "engine/api/window/library_camera.h"

#include <QTest>

#include "engine/api/camera_library.h"
#include "engine/api/library_settings.h"
#include "engine/api/window/window_test_support.h"
#include "engine/entities/camera_view.h"

namespace {

using gx::GxCameraLibrary;
using gx::GxLibraryCamera;

class LibraryCameraTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    RegisterCameraEntity();
    lib.Close();
    lib.SetFolder(u"" TISGRABBER_DIR);
    GxWindow::SetCameraDevice(&camera);
  }
  void TearDown() override {
    GxWindow::SetCameraDevice(nullptr);
    lib.Close();
    lib.SetFolder({});
    WindowApiTest::TearDown();
  }
  // A camera view over the world box, shown at one unit a pixel.
  GxDbCamera* AddView(double l, double b, double r, double t) {
    auto* view = static_cast<GxDbCamera*>(model->NewEntity(kTypeCamera));
    view->SetFrame(l, b, r, t);
    view->UpdateExtents();
    model->UpdateExtents(view);
    return view;
  }
  static std::uint32_t Grey(int v) { return 0xFF000000u | std::uint32_t(v) * 0x010101u; }

  GxCameraLibrary& lib = GxCameraLibrary::Get();
  GxLibraryCamera& camera = GxLibraryCamera::Get();
};

TEST_F(LibraryCameraTest, TheLiveIntervalRefusesBelowFortyMillisecondsButZero) {
  const struct {
    int ms;
    bool taken;
    int refresh;  // the interval the views use afterwards
  } cases[] = {{39, false, 1000}, {1, false, 1000}, {40, true, 40}, {0, true, 0}, {-5, true, 0}, {1000, true, 1000}};
  for (const auto& c : cases) {
    gx::Library().cameraRecordSetting = 1000;
    EXPECT_EQ(GxLibraryCamera::SetLiveInterval(c.ms), c.taken) << c.ms;
    EXPECT_EQ(camera.RefreshIntervalMs(), c.refresh) << c.ms;
  }
}

TEST_F(LibraryCameraTest, ViewsShowNothingThenTheNoticeThenTheLiveFrame) {
  ShowModelAtUnitScale();
  AddView(40, 30, 360, 270);  // the notice's own size
  // Without the library: no camera record, no picture.
  EXPECT_EQ(camera.CurrentPicture().pixels, nullptr);
  EXPECT_FALSE(camera.IsLive());

  // Loaded without a camera: the 320 x 240 notice, pixel for pixel in the view.
  ASSERT_TRUE(lib.Load(u"", false));
  GxRasterInfo pic = camera.CurrentPicture();
  ASSERT_NE(pic.pixels, nullptr);
  EXPECT_EQ(pic.pixelWidth, 320);
  EXPECT_EQ(pic.pixelHeight, 240);
  EXPECT_FALSE(camera.IsLive());
  GxRasterImage shown = Render();
  EXPECT_EQ(shown.At(44, 34), pic.pixels[4 * 320 + 4]) << "the notice's corner in the view's corner";
  EXPECT_FALSE(W().CameraTimerRunning()) << "no live view without a camera";

  // Connected: the frame, top row first; the sim's rows run bottom-up.
  GxLibraryCamera::SetLiveInterval(40);
  ASSERT_TRUE(lib.Connect(u""));
  ASSERT_TRUE(camera.IsLive());
  pic = camera.CurrentPicture();
  ASSERT_EQ(pic.pixelWidth, 640);
  ASSERT_EQ(pic.pixelHeight, 480);
  const auto frameValue = [](int x, int top, int frames) { return (x + (479 - top) + 8 * frames) & 0xFF; };
  EXPECT_EQ(pic.pixels[0], Grey(frameValue(0, 0, 1)));
  EXPECT_EQ(pic.pixels[20 * 640 + 10], Grey(frameValue(10, 20, 1)));
  shown = Render();
  EXPECT_EQ(shown.At(200, 150) & 0xFF, (shown.At(200, 150) >> 8) & 0xFF) << "a grey frame is shown";

  // The live view: a paint starts the camera timer, which takes new frames.
  W().Redraw();
  QTest::qWait(10);
  EXPECT_TRUE(W().CameraTimerRunning());
  const std::uint32_t before = camera.CurrentPicture().pixels[0];
  EXPECT_TRUE(QTest::qWaitFor([&] { return camera.CurrentPicture().pixels[0] != before; }, 2000));

  // Disconnected: the notice again, and the timer stops at the next paint.
  ASSERT_TRUE(lib.Disconnect());
  EXPECT_FALSE(camera.IsLive());
  EXPECT_EQ(camera.CurrentPicture().pixelWidth, 320);
}

}  // namespace
