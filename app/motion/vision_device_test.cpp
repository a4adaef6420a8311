/*
 * Checks the result ring, the answers given without a window, and a whole recognition run against
 * the simulated machine. The first two tests need only the device; the third places a mark and the
 * axes, then compares pixel coordinates.
 */
#include "app/motion/vision_device.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/machine/machine.h"

namespace {

using platform::machine::Machine;

TEST(VisionDevice, RingKeepsTheLastResultsUpToItsCapacity) {
    IR_LMI_HEXSIGHT ir;
    ASSERT_EQ(ir.Open(), 1);
    // One result more than the default capacity of 10, so the first is overwritten.
    for (int i = 1; i <= 11; ++i) ir.OnResult(i, 2 * i, i);
    EXPECT_EQ(ir.GetResultCount(), 10);
    double x = 0, y = 0, t = 0;
    ASSERT_EQ(ir.GetAverageResult(&x, &y, &t), 1);
    // Slot 0 now holds the eleventh result: 11 + 2 + ... + 10.
    EXPECT_DOUBLE_EQ(x, (11 + 54) / 10.0);
    EXPECT_DOUBLE_EQ(y, 2 * (11 + 54) / 10.0);
    EXPECT_DOUBLE_EQ(t, 10);
    ir.ResetResults();
    EXPECT_EQ(ir.GetAverageResult(&x, &y, &t), 0);
    EXPECT_DOUBLE_EQ(x, -1);
    EXPECT_DOUBLE_EQ(y, -1);
    EXPECT_DOUBLE_EQ(t, -1.0);
}

TEST(VisionDevice, WindowOperationsNeedAnOpenWindow) {
    IR_LMI_HEXSIGHT ir;
    std::string name;
    EXPECT_EQ(ir.SelectCamera(0), 0);
    EXPECT_EQ(ir.GetCameraName(0, name), 0);
    EXPECT_EQ(ir.SetRecoPictureData(1), 0);
    // A valid pointer is passed, so the null answer can only come from the missing window.
    EXPECT_EQ(ir.Forward5(&name, 1, 2), nullptr);
    ASSERT_EQ(ir.Open(), 1);
    EXPECT_EQ(ir.SelectCamera(1), 1);
    EXPECT_EQ(ir.GetCameraName(1, name), 1);
    ir.Close();
    EXPECT_EQ(ir.GetCameraCount(), 0);
    EXPECT_EQ(ir.SetPara(nullptr), 0);
}

TEST(VisionDevice, RecognitionFindsTheFiducialUnderTheCamera) {
    platform::VirtualClock clock;
    platform::ScopedClock installed{clock};
    Machine& m = Machine::Instance();
    // The machine is a single shared instance, so it is reset here and again at the end to keep
    // axes and marks out of other tests.
    m.Reset();
    m.DefineAxis(1, 1000, 'X', 1);
    m.DefineAxis(2, 1000, 'Y', 1);
    m.AddFiducial({20.0, 30.0, "mark"});
    m.SetPosition(1, 19900);
    m.SetPosition(2, 30050);
    IR_LMI_HEXSIGHT ir;
    THexSightPara para;
    para.width = 1000;  // 10 x 8 mm at 0.01 mm per pixel
    para.height = 800;
    ASSERT_EQ(ir.SetPara(&para), 1);
    ASSERT_EQ(ir.Open(), 1);
    // The result is read straight after this call, so it must have been reported by the time the
    // call returns.
    ir.SetRecoPictureData(1);
    double x = 0, y = 0;
    ASSERT_EQ(ir.GetAverageResult(&x, &y, nullptr), 1);
    // Pixels from the image's corner: 0.1 mm right and 0.05 mm below the centre.
    EXPECT_NEAR(x, 500 + 10, 1e-9);
    EXPECT_NEAR(y, 400 - 5, 1e-9);
    m.SetPosition(1, 0);  // nothing in view: no result
    // Without this the earlier result would still be counted and hide a missed recognition. The
    // mark is now 20 mm away, beyond the 5 mm half width of the image.
    ir.ResetResults();
    ir.SetRecoPictureData(1);
    EXPECT_EQ(ir.GetResultCount(), 0);
    m.Reset();
}

}  // namespace
