#include "platform/xinput/raw_input_watcher.h"

#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace platform {
namespace {

// Needs an X server with XInput 2 and XTest (the test runs under xvfb-run);
// without one it is skipped.
class RawInputWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    watcher = RawInputWatcher::Open();
    if (!watcher) GTEST_SKIP() << "no X server with XInput 2";
    peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(peer, &event, &error, &major, &minor)) GTEST_SKIP() << "no XTest";
    window = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 100, 100, 200, 150, 0, 0, 0);
    XMapRaised(peer, window);
    XSync(peer, False);
    target = {window, 50, 40, 100, 60, 0, 0};
  }
  void TearDown() override {
    if (!peer) return;
    XDestroyWindow(peer, window);
    XCloseDisplay(peer);
  }
  // The server has taken the input once the peer's round trip is answered.
  void PointerAt(int x, int y) {
    XTestFakeMotionEvent(peer, -1, x, y, 0);
    XSync(peer, False);
  }
  void Wheel(unsigned button) {
    XTestFakeButtonEvent(peer, button, True, 0);
    XTestFakeButtonEvent(peer, button, False, 0);
    XSync(peer, False);
  }
  void Key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(peer, sym);
    ASSERT_NE(code, 0) << sym;
    XTestFakeKeyEvent(peer, code, True, 0);
    XTestFakeKeyEvent(peer, code, False, 0);
    XSync(peer, False);
  }
  // The server time now, as a program that has handled everything so far knows it.
  std::uint32_t ServerTime() {
    XSelectInput(peer, window, PropertyChangeMask);
    XChangeProperty(peer, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent ev;
    XWindowEvent(peer, window, PropertyChangeMask, &ev);
    return static_cast<std::uint32_t>(ev.xproperty.time);
  }

  std::unique_ptr<RawInputWatcher> watcher;
  Display* peer = nullptr;
  Window window = 0;
  RawInputTarget target;
};

TEST_F(RawInputWatcherTest, AWheelOverTheAreaWaitsOnceAndOnlyThere) {
  EXPECT_EQ(watcher->Look(target), RawInputWaiting::kNothing) << "nothing sent yet";
  PointerAt(100 + 60, 100 + 50);  // inside the area
  for (unsigned button : {4u, 5u, 6u, 7u}) {
    Wheel(button);
    EXPECT_EQ(watcher->Look(target), RawInputWaiting::kWheel) << button;
    EXPECT_EQ(watcher->Look(target), RawInputWaiting::kNothing) << "told once";
  }
  Wheel(1);  // a click is no wheel
  EXPECT_EQ(watcher->Look(target), RawInputWaiting::kNothing);
  PointerAt(100 + 10, 100 + 10);  // in the window, outside the area
  Wheel(5);
  EXPECT_EQ(watcher->Look(target), RawInputWaiting::kNothing);
  PointerAt(10, 10);  // over no window of ours
  Wheel(5);
  EXPECT_EQ(watcher->Look(target), RawInputWaiting::kNothing);
}

TEST_F(RawInputWatcherTest, InputTheProgramHasHandledNoLongerWaits) {
  PointerAt(100 + 60, 100 + 50);
  Wheel(5);
  target.wheelHandledUpTo = ServerTime();
  EXPECT_EQ(watcher->Look(target), RawInputWaiting::kNothing);
  // Handled up to a millisecond before now: the next turn comes after it.
  target.wheelHandledUpTo = ServerTime() - 1;
  Wheel(4);
  EXPECT_EQ(watcher->Look(target), RawInputWaiting::kWheel) << "newer than what was handled";
  // A handled key says nothing of the wheel.
  target.wheelHandledUpTo = 0;
  target.keyHandledUpTo = ServerTime();
  Wheel(5);
  EXPECT_EQ(watcher->Look(target), RawInputWaiting::kWheel);
}

TEST_F(RawInputWatcherTest, ANavigationKeyWaitsWhileTheWindowHasTheFocus) {
  XSetInputFocus(peer, window, RevertToParent, CurrentTime);
  XSync(peer, False);
  for (KeySym sym : {XK_Left, XK_Up, XK_Right, XK_Down, XK_KP_Left, XK_KP_Add, XK_KP_Subtract, XK_2, XK_8, XK_a}) {
    Key(sym);
    EXPECT_EQ(watcher->Look(target), RawInputWaiting::kNavigationKey) << XKeysymToString(sym);
  }
  for (KeySym sym : {XK_b, XK_Shift_L, XK_3, XK_Return}) {
    Key(sym);
    EXPECT_EQ(watcher->Look(target), RawInputWaiting::kNothing) << XKeysymToString(sym);
  }
  XSetInputFocus(peer, DefaultRootWindow(peer), RevertToParent, CurrentTime);
  XSync(peer, False);
  Key(XK_Left);
  EXPECT_EQ(watcher->Look(target), RawInputWaiting::kNothing) << "the keys go to another window";
}

}  // namespace
}  // namespace platform
