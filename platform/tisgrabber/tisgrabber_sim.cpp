// The simulated camera grabber library: two cameras, each delivering a 640 x 480
// grey picture (bottom-up rows) whose pattern moves with every snap, so a caller can
// tell frames apart. It keeps no state beyond the process and needs no hardware.
#include "platform/tisgrabber/tisgrabber.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// C linkage keeps the plain function names by which the loader resolves them, and default
// visibility exports them even when the rest of the library is built hidden.
#define TIS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kDeviceCount = 2;
constexpr long kWidth = 640;
constexpr long kHeight = 480;
// Both name tables are indexed by device number and must stay in step. If kDeviceCount grew
// without a new entry in each, the empty slot would be null and DeviceByName would hand it to
// strcmp.
const char* const kDeviceNames[kDeviceCount] = {"Simulated camera 0", "Simulated camera 1"};
const char* const kUniqueNames[kDeviceCount] = {"SIMCAM 10000001", "SIMCAM 10000002"};

// Until IC_InitLibrary sets this, no grabber is created, no device opens and the device list is
// empty.
bool g_initialised = false;

// The state behind an HGRABBER handle. A picture needs the steps in order: create, open a device,
// start live, snap.
struct Grabber {
  int device = -1;  // open device, -1 for none
  bool live = false;
  unsigned frames = 0;
  std::vector<unsigned char> image;
};

// The match is exact, including case. A null or unknown name gives -1, which OpenDevice refuses,
// so callers pass the result straight on.
int DeviceByName(const char* name, const char* const* names) {
  if (!name) return -1;
  for (int i = 0; i < kDeviceCount; ++i)
    if (std::strcmp(name, names[i]) == 0) return i;
  return -1;
}

bool OpenDevice(HGRABBER grabber, int device) {
  if (!g_initialised || !grabber || device < 0) return false;
  auto* g = static_cast<Grabber*>(grabber);
  g->device = device;
  // One byte per pixel, 640 x 480 = 307200. IC_SnapImage writes by index without resizing and
  // relies on this size.
  g->image.assign(static_cast<std::size_t>(kWidth * kHeight), 0);
  return true;
}

// The common check of the calls that need an open device; a null handle and a grabber without a
// device both give null.
Grabber* OpenGrabber(HGRABBER grabber) {
  auto* g = static_cast<Grabber*>(grabber);
  return g && g->device >= 0 ? g : nullptr;
}

int CopyText(const char* text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // strncpy writes no end mark when the text fills the room, so the last byte is set separately.
  // With size 7, "SIMCAM 10000001" becomes "SIMCAM", and the cut text still counts as success.
  std::strncpy(buffer, text, static_cast<std::size_t>(size) - 1);
  buffer[size - 1] = 0;
  return 1;
}

}  // namespace

TIS_EXPORT int IC_InitLibrary(const char*) {
  g_initialised = true;
  return 1;
}

TIS_EXPORT void IC_CloseLibrary(void) { g_initialised = false; }

// The caller owns the grabber and gives it back through IC_ReleaseGrabber.
TIS_EXPORT HGRABBER IC_CreateGrabber(void) { return g_initialised ? new Grabber : nullptr; }

// Takes the address of the handle so that the caller's variable becomes null; a second release
// through the same variable then deletes null, which does nothing. Other copies of the handle are
// left dangling.
TIS_EXPORT void IC_ReleaseGrabber(HGRABBER* grabber) {
  if (!grabber) return;
  delete static_cast<Grabber*>(*grabber);
  *grabber = nullptr;
}

TIS_EXPORT int IC_OpenVideoCaptureDevice(HGRABBER grabber, const char* deviceName) {
  return OpenDevice(grabber, DeviceByName(deviceName, kDeviceNames)) ? 1 : 0;
}

TIS_EXPORT void IC_CloseVideoCaptureDevice(HGRABBER grabber) {
  if (auto* g = static_cast<Grabber*>(grabber)) {
    g->device = -1;
    // A camera opened again has to be started again before it can snap.
    g->live = false;
  }
}

TIS_EXPORT int IC_OpenDevByUniqueName(HGRABBER grabber, const char* uniqueName) {
  return OpenDevice(grabber, DeviceByName(uniqueName, kUniqueNames)) ? 1 : 0;
}

TIS_EXPORT int IC_OpenDevByDisplayName(HGRABBER grabber, const char* displayName) {
  return IC_OpenVideoCaptureDevice(grabber, displayName);
}

TIS_EXPORT int IC_GetDeviceCount(void) { return g_initialised ? kDeviceCount : 0; }

TIS_EXPORT const char* IC_GetDevice(int index) {
  return g_initialised && index >= 0 && index < kDeviceCount ? kDeviceNames[index] : nullptr;
}

TIS_EXPORT const char* IC_GetDeviceName(HGRABBER grabber) {
  const Grabber* g = OpenGrabber(grabber);
  return g ? kDeviceNames[g->device] : nullptr;
}

TIS_EXPORT const char* IC_GetUniqueNamefromList(int index) {
  return g_initialised && index >= 0 && index < kDeviceCount ? kUniqueNames[index] : nullptr;
}

TIS_EXPORT int IC_GetUniqueName(HGRABBER grabber, char* buffer, int size) {
  const Grabber* g = OpenGrabber(grabber);
  return g ? CopyText(kUniqueNames[g->device], buffer, size) : 0;
}

TIS_EXPORT int IC_GetDisplayName(HGRABBER grabber, char* buffer, int size) {
  const Grabber* g = OpenGrabber(grabber);
  return g ? CopyText(kDeviceNames[g->device], buffer, size) : 0;
}

// No operator here to choose: the first camera is taken, unless the test switch
// TISGRABBER_SIM_DIALOG=cancel has the dialog cancelled.
TIS_EXPORT HGRABBER IC_ShowDeviceSelectionDialog(HGRABBER) {
  if (const char* answer = std::getenv("TISGRABBER_SIM_DIALOG"); answer && std::strcmp(answer, "cancel") == 0)
    return nullptr;
  HGRABBER g = IC_CreateGrabber();
  // Release also sets g to null, so a failed open answers null and not a grabber without a device.
  // The handle returned is a new one, separate from the one passed in.
  if (g && !OpenDevice(g, 0)) IC_ReleaseGrabber(&g);
  return g;
}

TIS_EXPORT int IC_ShowPropertyDialog(HGRABBER grabber) { return OpenGrabber(grabber) ? 1 : 0; }

TIS_EXPORT int IC_StartLive(HGRABBER grabber, int) {
  Grabber* g = OpenGrabber(grabber);
  if (!g) return 0;
  g->live = true;
  return 1;
}

TIS_EXPORT void IC_StopLive(HGRABBER grabber) {
  if (Grabber* g = OpenGrabber(grabber)) g->live = false;
}

// Diagonal stripes shifted by the frame number.
TIS_EXPORT int IC_SnapImage(HGRABBER grabber, int) {
  Grabber* g = OpenGrabber(grabber);
  if (!g || !g->live) return 0;
  // Counted before drawing, so pixel 0 is 8 in the first picture and 16 in the second. The values
  // wrap at 256, so the pattern repeats after 32 snaps.
  ++g->frames;
  for (long y = 0; y < kHeight; ++y)
    for (long x = 0; x < kWidth; ++x)
      g->image[static_cast<std::size_t>(y * kWidth + x)] =
          static_cast<unsigned char>((x + y + static_cast<long>(g->frames) * 8) & 0xFF);
  return 1;
}

// Reports failure for every call and writes no file.
TIS_EXPORT int IC_SaveImage(HGRABBER, const char*, int, long) { return 0; }

TIS_EXPORT int IC_GetImageDescription(HGRABBER grabber, long* width, long* height, int* bitsPerPixel,
                                      int* colorFormat) {
  if (!OpenGrabber(grabber)) return 0;
  // Each result pointer may be null when the caller wants only part of the description.
  if (width) *width = kWidth;
  if (height) *height = kHeight;
  if (bitsPerPixel) *bitsPerPixel = 8;
  if (colorFormat) *colorFormat = IC_Y800;
  return 1;
}

TIS_EXPORT int IC_SetFormat(HGRABBER grabber, int colorFormat) {
  // Pictures come in this one format, so a request for another is refused.
  return OpenGrabber(grabber) && colorFormat == IC_Y800 ? 1 : 0;
}

TIS_EXPORT unsigned char* IC_GetImagePtr(HGRABBER grabber) {
  Grabber* g = OpenGrabber(grabber);
  // Null until the first snap. The pointer leads into the grabber's own buffer: the next snap
  // overwrites it in place, and releasing the grabber ends its life.
  return g && g->frames > 0 ? g->image.data() : nullptr;
}
