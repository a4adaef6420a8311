#include "platform/vision/ir_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace vistrel {
namespace {

class CameraPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine.Reset();
        machine.DefineAxis(1, 1000, 'X', 1);
        machine.DefineAxis(2, 1000, 'Y', 1);
        machine.DefineAxis(3, 1600, 'Z', 1);
        machine.SetPosition(1, 20000);  // stage at (20, 5) mm
        machine.SetPosition(2, 5000);
        machine.SetCameraOffset(1, -1);  // the camera axis at (21, 4)
    }
    void TearDown() override {
        machine.Reset();
        CIRDialog::SetWindowHost(nullptr);
    }
    static const uint8_t* Pixel(const CameraPicture& p, int x, int y) {
        return &p.rgb[3 * (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x))];
    }
    static int Brightness(const CameraPicture& p, int x, int y) {
        const uint8_t* c = Pixel(p, x, y);
        return (c[0] + c[1] + c[2]) / 3;
    }
    platform::machine::Machine& machine = platform::machine::Machine::Instance();
    CIRDialog camera{nullptr, 0, 0, 400, 300, 0, nullptr};  // 4 x 3 mm
};

TEST_F(CameraPictureTest, ThePictureShowsTheFiducialTheEngravingAndTheCrosshair) {
    machine.AddFiducial({21.8, 4.5, "pad"});  // 0.8 mm right, 0.5 mm down the image
    // A stroke the laser marked 1 mm above the camera axis, from x 20 to 22.
    machine.SetHeadPwm(1, true);
    machine.SetHeadLaser(1, true);
    machine.MoveHead(1, 0, -2, 100);
    machine.ClearMarked();
    machine.MoveHead(1, 2, -2, 100);
    ASSERT_EQ(machine.Marked().size(), 1u);

    const CameraPicture p = camera.Snap();
    ASSERT_EQ(p.width, 400);
    ASSERT_EQ(p.height, 300);
    ASSERT_EQ(p.rgb.size(), 400u * 300u * 3u);
    // The crosshair in red through the centre.
    const uint8_t* centre = Pixel(p, 200, 150);
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 80);
    EXPECT_GT(Pixel(p, 10, 150)[0], 200) << "across the whole width";
    EXPECT_GT(Pixel(p, 200, 10)[0], 200) << "across the whole height";
    // The pad, dark, where the recognition reports it (a radius of 50 pixels).
    EXPECT_LT(Brightness(p, 280, 200), 60);
    EXPECT_LT(Brightness(p, 280 + 45, 200), 60);
    EXPECT_GT(Brightness(p, 280 + 56, 200), 150) << "the plate beyond its edge";
    // The engraving: a dark stroke at image row 50 (1 mm above the axis), not beyond its ends.
    EXPECT_LT(Brightness(p, 150, 50), 100);
    EXPECT_GT(Brightness(p, 150, 60), 150);
    // The plate's millimetre grid lies on whole millimetres of the machine: x = 20 mm is
    // pixel 100, and moves with the stage.
    EXPECT_LT(Brightness(p, 100, 240), Brightness(p, 150, 240));
    machine.SetPosition(1, 20500);
    const CameraPicture moved = camera.Snap();
    EXPECT_LT(Brightness(moved, 50, 240), Brightness(moved, 100, 240)) << "the grid line at x 20 mm moved by 50 pixels";
}

TEST_F(CameraPictureTest, SharpnessAndContrastFollowTheFocus) {
    machine.AddFiducial({21, 4, "pad"});
    machine.SetCameraFocus(3, 2.0);
    const auto sharpness = [this] {
        double s = -1;
        EXPECT_EQ(camera.GetImageSharpnessValue(&s), 1);
        return s;
    };
    struct Case {
        double z;
        double sharpness;
    };
    for (const Case c : {Case{2.0, 1.0}, Case{2.5, std::exp(-1.0)}, Case{1.0, std::exp(-4.0)}, Case{6.0, 0.0}}) {
        machine.SetPosition(3, c.z * 1600);
        EXPECT_NEAR(sharpness(), c.sharpness, 1e-6) << "Z " << c.z;
        // The pad's contrast against the plate fades by the same share.
        const CameraPicture p = camera.Snap();
        const int contrast = Brightness(p, 10, 10) - Brightness(p, 180, 130);
        EXPECT_NEAR(contrast, c.sharpness * 154, 3) << "Z " << c.z;
    }
}

class RecordingHost : public ICameraWindowHost {
public:
    bool ShowCamera(CIRDialog& camera, bool show) override {
        shown.push_back({&camera, show});
        return answer;
    }
    void CameraClosed(CIRDialog& camera) override { closed.push_back(&camera); }
    std::vector<std::pair<CIRDialog*, bool>> shown;
    std::vector<CIRDialog*> closed;
    bool answer = true;
};

TEST_F(CameraPictureTest, ShowingTheWindowGoesToTheHostAndClosingTellsIt) {
    EXPECT_EQ(camera.Show(1, -1), 1) << "no host: nothing to show, nothing failed";
    RecordingHost host;
    CIRDialog::SetWindowHost(&host);
    EXPECT_EQ(camera.Show(1, 2), 1);
    EXPECT_TRUE(camera.Shown());
    EXPECT_EQ(camera.Show(0, 0), 1);
    EXPECT_FALSE(camera.Shown());
    host.answer = false;
    EXPECT_EQ(camera.Show(1, 3), 0) << "a window that cannot open is reported";
    ASSERT_EQ(host.shown.size(), 3u);
    EXPECT_EQ(host.shown[0], std::make_pair(&camera, true));
    EXPECT_EQ(host.shown[1], std::make_pair(&camera, false));
    {
        CIRDialog second(nullptr, 0, 0, 10, 10, 0, nullptr);
    }
    ASSERT_EQ(host.closed.size(), 1u);
}

TEST_F(CameraPictureTest, TheSavedImageIsThePicture) {
    machine.AddFiducial({21, 4, "pad"});
    const std::string path = ::testing::TempDir() + "camera_picture.bmp";
    ASSERT_EQ(camera.SaveImage(path), 1);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 54u + 1200u * 300u);
    // Row 149 from the top is stored as row 150 from the bottom; its pixel 190 lies in the pad.
    const size_t at = 54 + 150u * 1200u + 190u * 3u;
    EXPECT_LT(static_cast<uint8_t>(bytes[at]), 60);
    // Pixel 200 of any row is the red crosshair: blue first.
    const size_t cross = 54 + 10u * 1200u + 200u * 3u;
    EXPECT_LT(static_cast<uint8_t>(bytes[cross]), 80);
    EXPECT_GT(static_cast<uint8_t>(bytes[cross + 2]), 200);
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

// The segmented outline is the circle of the fiducial nearest the image centre, where
// the picture shows it; nothing in view gives no outline.
TEST_F(CameraPictureTest, TheSegmentedOutlineIsTheNearestFiducial) {
    std::vector<double> xs(100, -1), ys(100, -1), count(100, -1), unused(100, -1);
    EXPECT_EQ(camera.GetSegmentPoint(xs.data(), ys.data(), count.data(), unused.data()), 0);
    EXPECT_EQ(count[0], 0);
    machine.AddFiducial({21.5, 3.5, "near"});  // 0.5 mm right of and up the image from the camera axis
    machine.AddFiducial({22.5, 5.0, "far"});
    ASSERT_EQ(camera.GetSegmentPoint(xs.data(), ys.data(), count.data(), unused.data()), 1);
    ASSERT_EQ(count[0], CIRDialog::kOutlinePoints);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (int i = 0; i < CIRDialog::kOutlinePoints; ++i) {
        const double r = std::hypot(xs[i] - 250, ys[i] - 100);
        EXPECT_NEAR(r, 50, 1e-9) << i;
        minX = std::min(minX, xs[i]);
        maxX = std::max(maxX, xs[i]);
        minY = std::min(minY, ys[i]);
        maxY = std::max(maxY, ys[i]);
    }
    EXPECT_NEAR(maxX - minX, 100, 1e-6) << "one millimetre across";
    EXPECT_NEAR(maxY - minY, 100, 1e-6);
    EXPECT_EQ(xs[CIRDialog::kOutlinePoints], -1) << "nothing written past the outline";
}

}  // namespace
}  // namespace vistrel
