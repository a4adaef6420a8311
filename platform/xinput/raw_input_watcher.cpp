/*
 * Collects raw wheel and navigation-key presses on a private X connection and answers whether one
 * of them still waits for a given window. Open selects the events. Drain and Look both read them
 * through Keep, which drops what the program has handled. Look then empties the list and asks the
 * server where the pointer or the focus is, so the place tested is that of the look and not of the
 * press. The list and the connection carry no lock, so calls on one watcher have to be serialised
 * by the caller.
 */
#include "platform/xinput/raw_input_watcher.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace platform {

namespace {

// A window can go between two of our requests (a menu closing): its error is no
// fault of ours, and Xlib's default handler would end the process.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Xlib has one error handler for the whole process, so errors of other connections are swallowed
// too while one of these lives; keep its scope short.
class QuietErrors {
 public:
  explicit QuietErrors(Display* d) : display_(d), previous_(XSetErrorHandler(&IgnoreXError)) {}
  ~QuietErrors() {
    // Errors arrive later than the requests that cause them. The round trip collects them while
    // they are still ignored; restoring the handler first would pass a late one to it.
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*);
};

// Server times are milliseconds that wrap after 49 days.
bool After(std::uint32_t time, std::uint32_t handledUpTo) {
  // The signed difference survives the wrap: handled 0xFFFFFFF0 and time 0x10 differ by 32, so the
  // input is newer although its number is smaller. An equal time counts as handled.
  return handledUpTo == 0 || static_cast<std::int32_t>(time - handledUpTo) > 0;
}

bool IsNavigationKeysym(KeySym s) {
  switch (s) {
    case XK_Left: case XK_Up: case XK_Right: case XK_Down:
    case XK_KP_Left: case XK_KP_Up: case XK_KP_Right: case XK_KP_Down:
    case XK_KP_2: case XK_KP_4: case XK_KP_6: case XK_KP_8:
    case XK_KP_Add: case XK_KP_Subtract:
    case XK_2: case XK_4: case XK_6: case XK_8:
    case XK_a: case XK_A:
      return true;
    default:
      return false;
  }
}

constexpr int kMaxWindowDepth = 64;
// A look needs to know only whether any input waits.
constexpr std::size_t kMaxKept = 32;

}  // namespace

std::unique_ptr<RawInputWatcher> RawInputWatcher::Open(const char* displayName) {
  Display* d = XOpenDisplay(displayName);
  if (!d) return nullptr;
  int opcode = 0, firstEvent = 0, firstError = 0;
  int major = 2, minor = 0;
  // XIQueryVersion announces the version this client speaks and overwrites major with what the
  // server supports, hence the test after the call.
  if (!XQueryExtension(d, "XInputExtension", &opcode, &firstEvent, &firstError) ||
      XIQueryVersion(d, &major, &minor) != Success || major < 2) {
    XCloseDisplay(d);
    return nullptr;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawButtonPress);
  XISetMask(bits, XI_RawKeyPress);
  // Raw events can be selected on root windows only.
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
  // Makes the selection take effect before the watcher is handed out, so input made right
  // afterwards through another connection is not missed.
  XSync(d, False);
  return std::unique_ptr<RawInputWatcher>(new RawInputWatcher(d, opcode));
}

std::unique_ptr<RawInputWatcher> RawInputWatcher::OpenOnDisplayOf(_XDisplay* other) {
  return Open(other ? DisplayString(other) : nullptr);
}

RawInputWatcher::RawInputWatcher(_XDisplay* display, int xiOpcode) : display_(display), xiOpcode_(xiOpcode) {}

RawInputWatcher::~RawInputWatcher() { XCloseDisplay(display_); }

bool RawInputWatcher::IsNavigationKey(int keycode) const {
  // X key codes lie in 8 to 255 and KeyCode is one byte: without the check 296 would be cast to 40
  // and judged as another key.
  if (keycode < 8 || keycode > 255) return false;
  const auto code = static_cast<KeyCode>(keycode);
  // Level 1 as well: the keypad digits with Num Lock, the digit row of layouts
  // that put the digits there (French).
  return IsNavigationKeysym(XkbKeycodeToKeysym(display_, code, 0, 0)) ||
         IsNavigationKeysym(XkbKeycodeToKeysym(display_, code, 0, 1));
}

int RawInputWatcher::Fd() const { return ConnectionNumber(display_); }

// Empties the connection without blocking, then prunes. Pruning comes last so that entries kept by
// earlier calls are also measured against the newest handled times.
void RawInputWatcher::Keep(std::uint32_t wheelHandledUpTo, std::uint32_t keyHandledUpTo) {
  while (XPending(display_) > 0) {
    XEvent ev;
    XNextEvent(display_, &ev);
    XGenericEventCookie* cookie = &ev.xcookie;
    // The event data is claimed last in this test, so the skipped events hold nothing to free;
    // each one that passes must reach XFreeEventData.
    if (cookie->type != GenericEvent || cookie->extension != xiOpcode_ || !XGetEventData(display_, cookie)) continue;
    const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
    const bool wheel = cookie->evtype == XI_RawButtonPress && raw->detail >= 4 && raw->detail <= 7;
    const bool key = cookie->evtype == XI_RawKeyPress && IsNavigationKey(raw->detail);
    if (wheel || key) {
      if (seen_.size() == kMaxKept) seen_.erase(seen_.begin());
      seen_.push_back({static_cast<std::uint32_t>(raw->time), wheel});
    }
    XFreeEventData(display_, cookie);
  }
  // Each kind is held against its own time, so a handled key does not discard a wheel turn that
  // came before it.
  std::erase_if(seen_, [&](const Seen& s) { return !After(s.time, s.wheel ? wheelHandledUpTo : keyHandledUpTo); });
}

void RawInputWatcher::Drain(std::uint32_t wheelHandledUpTo, std::uint32_t keyHandledUpTo) {
  Keep(wheelHandledUpTo, keyHandledUpTo);
}

// The list is emptied whatever the answer. With a wheel turn and a key both waiting and the
// pointer over the area, the wheel is reported and the key is forgotten.
RawInputWaiting RawInputWatcher::Look(const RawInputTarget& target) {
  if (target.window == 0) return RawInputWaiting::kNothing;
  // The round trip brings in every event the server made before it answered.
  XSync(display_, False);
  Keep(target.wheelHandledUpTo, target.keyHandledUpTo);
  bool wheel = false, key = false;
  for (const Seen& s : seen_) (s.wheel ? wheel : key) = true;
  seen_.clear();
  if (wheel && PointerOver(target, false)) return RawInputWaiting::kWheel;
  if (key && HasFocus(target)) return RawInputWaiting::kNavigationKey;
  return RawInputWaiting::kNothing;
}

bool RawInputWatcher::PointerOver(const RawInputTarget& target, bool anywhereInWindow) const {
  QuietErrors quiet(display_);
  // Down the stack of windows under the pointer: the target must be one of them,
  // so a window of another program on top of it hides it.
  Window w = DefaultRootWindow(display_);
  for (int depth = 0; depth < kMaxWindowDepth; ++depth) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(display_, w, &root, &child, &rootX, &rootY, &x, &y, &buttons)) return false;
    if (w == target.window) {
      // x and y are relative to w. With the window at (100, 100) and the pointer at (160, 150)
      // they are 60 and 50, inside an area at (50, 40) of 100 x 60; its right and bottom limits,
      // 150 and 100, are already outside.
      return anywhereInWindow || (x >= target.x && y >= target.y && x < target.x + target.width &&
                                  y < target.y + target.height);
    }
    if (child == 0) return false;
    w = child;
  }
  return false;
}

bool RawInputWatcher::HasFocus(const RawInputTarget& target) const {
  Window focus = 0;
  int revert = 0;
  {
    QuietErrors quiet(display_);
    XGetInputFocus(display_, &focus, &revert);
  }
  // In this mode the keys go to whatever window is under the pointer, so its place anywhere in the
  // target counts.
  if (focus == PointerRoot) return PointerOver(target, true);
  if (focus == None) return false;
  QuietErrors quiet(display_);
  const Window rootWindow = DefaultRootWindow(display_);
  // Climbs from the focus window to its ancestors, because the focus may sit in a child of the
  // target.
  for (int depth = 0; depth < kMaxWindowDepth && focus != 0 && focus != rootWindow; ++depth) {
    if (focus == target.window) return true;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, focus, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    focus = parent;
  }
  return false;
}

}  // namespace platform
