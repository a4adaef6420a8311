/*
 * Drives one camera through a grabber library that is opened at run time. Load opens the module
 * and fills a table of function addresses, and later calls go through that table by index. Connect
 * then obtains a grabber and copies the camera's names and picture format into the camera record,
 * and Snap copies frames into the same record. The order matters: Connect is refused without a
 * module, and Snap without a grabber. Close takes things down in reverse, from the grabber to the
 * module.
 */
#include "engine/api/camera_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "engine/api/library_identity.h"
#include "engine/text/ansi_text.h"
#include "platform/core/text.h"
#include "platform/tisgrabber/tisgrabber.h"

namespace gx {
namespace {

// Resolved in this order; the first one missing stops the load.
constexpr const char* kEntryNames[GxCameraLibrary::kEntryPointCount] = {
    "IC_InitLibrary",          "IC_CloseLibrary",           "IC_CreateGrabber",
    "IC_ReleaseGrabber",       "IC_OpenVideoCaptureDevice", "IC_CloseVideoCaptureDevice",
    "IC_OpenDevByUniqueName",  "IC_OpenDevByDisplayName",   "IC_GetDeviceCount",
    "IC_GetDevice",            "IC_GetDeviceName",          "IC_GetUniqueNamefromList",
    "IC_GetUniqueName",        "IC_GetDisplayName",         "IC_ShowDeviceSelectionDialog",
    "IC_ShowPropertyDialog",   "IC_StartLive",              "IC_StopLive",
    "IC_SnapImage",            "IC_SaveImage",              "IC_GetImageDescription",
    "IC_SetFormat",            "IC_GetImagePtr"};

// Indexes into entries_, so the order must match kEntryNames exactly. For example, kGetDeviceCount
// is 8 and must pick the ninth name, IC_GetDeviceCount; a shifted entry would call a function
// through the wrong signature.
enum Entry {
  kInitLibrary, kCloseLibrary, kCreateGrabber, kReleaseGrabber, kOpenVideoCaptureDevice,
  kCloseVideoCaptureDevice, kOpenDevByUniqueName, kOpenDevByDisplayName, kGetDeviceCount, kGetDevice,
  kGetDeviceName, kGetUniqueNamefromList, kGetUniqueName, kGetDisplayName, kShowDeviceSelectionDialog,
  kShowPropertyDialog, kStartLive, kStopLive, kSnapImage, kSaveImage, kGetImageDescription, kSetFormat,
  kGetImagePtr
};

constexpr std::size_t kMaxDeviceName = 124;
constexpr std::size_t kMaxAnsiName = 250;

class SystemLoader : public GxModuleLoader {
 public:
  // RTLD_NOW makes a library with unresolved functions fail here and not at a later call;
  // RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
  void* Open(const std::string& path) override { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
  void* Find(void* module, const char* name) override { return dlsym(module, name); }
  void Close(void* module) override { dlclose(module); }
};

SystemLoader& TheSystemLoader() {
  static SystemLoader loader;
  return loader;
}

// The limit counts UTF-16 units after conversion. A null text gives an empty string, so callers
// can pass the library's results straight in.
std::u16string FromAnsi(const char* text, std::size_t max) {
  if (!text) return {};
  std::u16string s = platform::CodePageToUtf16Lossy(text, text::AnsiCodePage().c_str());
  if (s.size() > max) s.resize(max);
  return s;
}

std::string ToAnsi(std::u16string_view text, std::size_t maxBytes) {
  std::string s = platform::Utf16ToCodePageLossy(text, text::AnsiCodePage().c_str());
  if (s.size() > maxBytes) s.resize(maxBytes);
  return s;
}

// The library's colour format as the camera record keeps it.
int StoredColorFormat(int format) {
  // Shifting by one leaves 0 free for formats not listed: 0 becomes 1, 4 becomes 5, and -1 or 7
  // becomes 0.
  if (format >= 0 && format <= 4) return format + 1;
  return format == 0x10000 ? format : 0;
}

GxCameraErrorBox& ErrorBox() {
  static GxCameraErrorBox box = nullptr;
  return box;
}

void ShowError(std::u16string_view text) {
  if (ErrorBox()) ErrorBox()(text, u"CLibTIS");
}

template <class Fn>
Fn EntryOf(void* const* entries, int index) {
  // Nothing checks that the function type belongs to the index, so each caller has to pair them
  // correctly.
  return reinterpret_cast<Fn>(entries[index]);
}

}  // namespace

void SetCameraErrorBox(GxCameraErrorBox box) { ErrorBox() = box; }

GxCameraLibrary& GxCameraLibrary::Get() {
  static GxCameraLibrary library;
  return library;
}

// Fetching the system loader here completes its construction before the library's, so at exit it
// is destroyed later and the destructor's Close can still use it.
GxCameraLibrary::GxCameraLibrary() : loader_(&TheSystemLoader()) {}

GxCameraLibrary::~GxCameraLibrary() { Close(); }

// A module is closed through whichever loader is set at that moment, so change loaders only while
// nothing is loaded.
void GxCameraLibrary::SetLoader(GxModuleLoader* loader) { loader_ = loader ? loader : &TheSystemLoader(); }

bool GxCameraLibrary::ResolveAll(const char*& missing) {
  for (int i = 0; i < kEntryPointCount; ++i) {
    entries_[i] = loader_->Find(module_, kEntryNames[i]);
    // Entries found before the missing one stay filled; Load clears the table after a failure.
    if (!entries_[i]) {
      missing = kEntryNames[i];
      return false;
    }
  }
  return true;
}

bool GxCameraLibrary::Load(std::u16string_view initText, bool showErrors) {
  if (Loaded()) return true;
  std::u16string folder = folder_.empty() ? EngineModuleFolder() : folder_;
  if (!folder.empty() && folder.back() != u'/') folder.push_back(u'/');
  module_ = loader_->Open(platform::Utf16ToUtf8Lossy(folder) + kFileName);
  if (!module_) {
    if (showErrors) ShowError(u"Can not load TIS library");
    return false;
  }
  // Stays null when all entry points are found, so a refused initialisation is reported without a
  // function name.
  const char* missing = nullptr;
  bool ready = ResolveAll(missing);
  if (ready) {
    // Texts of 255 characters or more are not the library's to take.
    const std::string text = ToAnsi(initText, 1024);
    // Length is judged on the UTF-16 text: 254 units are passed on, while 255 units or an empty
    // text send null and not a shortened text.
    const bool passText = !initText.empty() && initText.size() < 255;
    ready = EntryOf<IC_InitLibraryFn>(entries_, kInitLibrary)(passText ? text.c_str() : nullptr) == 1;
  }
  if (ready) return true;
  loader_->Close(module_);
  // Loaded() tests this pointer, so it must be null again for a later Load to retry.
  module_ = nullptr;
  std::fill(std::begin(entries_), std::end(entries_), nullptr);
  if (showErrors) {
    std::u16string text = u"Can not initialize TIS library";
    if (missing) text += u"\nCan not find function '" + platform::Utf8ToUtf16Lossy(missing) + u"'";
    ShowError(text);
  }
  return false;
}

bool GxCameraLibrary::Close() {
  if (!Loaded()) return false;
  // Must come before the unload, because stopping and releasing the grabber calls into the module.
  Disconnect();
  // Disconnect keeps the picture format and last frame; closing the library drops those too.
  camera_ = GxCameraState{};
  EntryOf<IC_CloseLibraryFn>(entries_, kCloseLibrary)();
  loader_->Close(module_);
  module_ = nullptr;
  std::fill(std::begin(entries_), std::end(entries_), nullptr);
  return true;
}

int GxCameraLibrary::DeviceCount() const {
  if (!Loaded()) return -1;
  return EntryOf<IC_GetDeviceCountFn>(entries_, kGetDeviceCount)();
}

std::u16string GxCameraLibrary::DeviceName(int index) const {
  if (!Loaded() || index < 0) return {};
  return FromAnsi(EntryOf<IC_GetDeviceFn>(entries_, kGetDevice)(index), 510);
}

void GxCameraLibrary::CloseGrabber() {
  EntryOf<IC_CloseVideoCaptureDeviceFn>(entries_, kCloseVideoCaptureDevice)(grabber_);
  // Takes the address of the handle, unlike the close call before it. The null set afterwards is
  // what lets Connect accept a new camera.
  EntryOf<IC_ReleaseGrabberFn>(entries_, kReleaseGrabber)(&grabber_);
  grabber_ = nullptr;
}

bool GxCameraLibrary::Connect(std::u16string_view name) {
  if (!Loaded()) return false;
  const int count = DeviceCount();
  if (count == 0 || grabber_) return false;
  // Clears what the previous camera left, so a failed attempt from here on also loses the old
  // picture format.
  camera_ = GxCameraState{};
  std::string ansi = ToAnsi(name, kMaxAnsiName);
  if (name == u"<Dialog>") {
    grabber_ = EntryOf<IC_ShowDeviceSelectionDialogFn>(entries_, kShowDeviceSelectionDialog)(nullptr);
    if (!grabber_) return false;
  } else {
    if (ansi.empty()) {
      const char* first = EntryOf<IC_GetDeviceFn>(entries_, kGetDevice)(0);
      ansi = first ? first : "";
    }
    grabber_ = EntryOf<IC_CreateGrabberFn>(entries_, kCreateGrabber)();
    if (!grabber_) return false;
    // The name is tried as a device name first. Only if that fails is it compared with the listed
    // unique names, and the first exact match gets a single attempt.
    bool open = EntryOf<IC_OpenVideoCaptureDeviceFn>(entries_, kOpenVideoCaptureDevice)(grabber_, ansi.c_str()) == 1;
    for (int i = 0; !open && i < count; ++i) {
      const char* unique = EntryOf<IC_GetUniqueNamefromListFn>(entries_, kGetUniqueNamefromList)(i);
      if (unique && ansi == unique) {
        open = EntryOf<IC_OpenDevByUniqueNameFn>(entries_, kOpenDevByUniqueName)(grabber_, ansi.c_str()) == 1;
        break;
      }
    }
    if (!open) {
      CloseGrabber();
      return false;
    }
  }
  const char* device = EntryOf<IC_GetDeviceNameFn>(entries_, kGetDeviceName)(grabber_);
  // A grabber without a device name counts as no connection, and this covers one returned by the
  // dialog too.
  if (!device || !*device) {
    CloseGrabber();
    return false;
  }
  camera_.deviceName = FromAnsi(device, kMaxDeviceName);
  char buffer[256] = {};
  if (EntryOf<IC_GetUniqueNameFn>(entries_, kGetUniqueName)(grabber_, buffer, 255))
    camera_.uniqueName = FromAnsi(buffer, kMaxDeviceName);
  std::memset(buffer, 0, sizeof buffer);
  if (EntryOf<IC_GetDisplayNameFn>(entries_, kGetDisplayName)(grabber_, buffer, 255))
    camera_.displayName = FromAnsi(buffer, kMaxDeviceName);
  EntryOf<IC_StartLiveFn>(entries_, kStartLive)(grabber_, 0);
  long width = 0, height = 0;
  // The preset -1 is stored as colour format 0 if the library leaves the value alone.
  int bits = 0, format = -1;
  EntryOf<IC_GetImageDescriptionFn>(entries_, kGetImageDescription)(grabber_, &width, &height, &bits, &format);
  camera_.connected = true;
  camera_.width = static_cast<int>(width);
  camera_.height = static_cast<int>(height);
  camera_.bitsPerPixel = bits;
  camera_.colorFormat = StoredColorFormat(format);
  // Needs the size and depth stored just above. Its result is not used, so the camera stays
  // connected even without a first frame.
  Snap();
  return true;
}

bool GxCameraLibrary::Snap() {
  if (!Loaded() || !grabber_) return false;
  EntryOf<IC_SnapImageFn>(entries_, kSnapImage)(grabber_, -1);
  const std::uint8_t* image = EntryOf<IC_GetImagePtrFn>(entries_, kGetImagePtr)(grabber_);
  const int w = camera_.width, h = camera_.height, bits = camera_.bitsPerPixel;
  // Returning here leaves the previous frame as it was.
  if (!image || w <= 0 || h <= 0 || bits <= 0 || bits > 64) return false;
  // Rows padded to 4 bytes, as device-independent bitmaps keep them.
  const std::size_t row = (static_cast<std::size_t>(w) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
  camera_.frame.resize(row * static_cast<std::size_t>(h));
  // The library's rows run bottom-up; the picture's top-down.
  for (int y = 0; y < h; ++y)
    std::memcpy(camera_.frame.data() + row * static_cast<std::size_t>(y),
                image + row * static_cast<std::size_t>(h - 1 - y), row);
  return true;
}

bool GxCameraLibrary::Disconnect() {
  if (!grabber_) return false;
  EntryOf<IC_StopLiveFn>(entries_, kStopLive)(grabber_);
  CloseGrabber();
  // The last picture's format stays for library properties 86-89.
  camera_.connected = false;
  camera_.deviceName.clear();
  camera_.uniqueName.clear();
  camera_.displayName.clear();
  return true;
}

}  // namespace gx
