/*
 * Presses start and stop on the process control with the reel mode installed, once per axis mode,
 * and checks two results: the actions that reach the mode's handler and the running and stopped
 * lines on the IO board. The board is a memory word that the test reads directly, and its state
 * carries over from one axis mode to the next.
 */
#include <gtest/gtest.h>

#include "app/motion/io_device.h"
#include "app/process/process_test_support.h"
#include "app/process/production_modes.h"

namespace {

using process_test::SimulatedPanel;

// The IO board's output word, kept in memory.
class ReelWordBoard : public XIIO {
 public:
  int Init() override { return 1; }
  int Open() override { return 1; }
  int Close() override { return 1; }
  int SetPara(const TIOPara*) override { return 1; }
  uint32_t ReadInputs() override { return 0; }
  int WriteOutputs(uint32_t w) override {
    word = w;
    return 1;
  }
  uint32_t ReadOutputs() override { return word; }
  uint32_t word = 0;
};

class ReelPanel : public SimulatedPanel {};

TEST_F(ReelPanel, StartAndStopOfTheReelMachineReachTheManagerAndTheBoardBits) {
  auto owned = std::make_unique<ReelWordBoard>();
  // The cutter takes ownership of the board below, so this pointer stays good only while the
  // cutter keeps it.
  ReelWordBoard* board = owned.get();
  // Bit 5 is the stopped line; the machine begins as if after a stop.
  board->word = 1u << 5;
  cutter->SetIOBoard(std::move(owned));
  store->GlobalPara.Info.UseAutoProcess = 1;
  CProductionModes modes;
  std::vector<IProductionModes::EAction> acts;
  CProductionModes::THandler handler;
  handler.act = [&acts](IProductionModes::EAction a) {
    acts.push_back(a);
    return true;
  };
  handler.isRunning = [] { return true; };
  modes.Install(IProductionModes::Reel, handler);
  for (int type : {2, 3}) {
    acts.clear();
    store->DevicePara.Info.AxisCtrlMode = type;
    TProcessServices s;
    s.params = store.get();
    s.cutter = cutter.get();
    s.runState = &runState;
    s.prompts = &prompts;
    s.host = &host;
    s.modes = &modes;
    s.settingsPassword = "abc123";
    CProcessControl control(s);
    control.OnBtnStart();
    // The two-head start shows running and clears stopped; the roll machine's start
    // leaves the lines as the last stop left them.
    EXPECT_EQ(board->word & 0x30u, type == 2 ? 1u << 4 : 1u << 5) << "type " << type;
    // Mask 0x30 covers bits 4 and 5, so after the stop bit 5 must be set and bit 4 clear,
    // whichever way the start left them.
    control.OnBtnStop();
    EXPECT_EQ(board->word & 0x30u, 1u << 5) << "type " << type;
    // Guards front() and back(), and allows further actions between start and stop.
    ASSERT_GE(acts.size(), 2u) << type;
    EXPECT_EQ(acts.front(), IProductionModes::Start);
    EXPECT_EQ(acts.back(), IProductionModes::Stop);
  }
}

}  // namespace
