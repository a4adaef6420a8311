#pragma once
// The camera grabber library: loaded on the host's request from the engine's own
// folder, its entry points resolved by name, and the one camera the engine drives
// through it (connected device, its picture format and the last frame). Library
// properties 80-91 read it. Loading goes through a module loader that tests replace.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gx {

/// Opens shared libraries and finds their functions.
class GxModuleLoader {
 public:
  virtual ~GxModuleLoader() = default;
  /// The module, or null when it cannot be loaded.
  virtual void* Open(const std::string& path) = 0;
  virtual void* Find(void* module, const char* name) = 0;
  virtual void Close(void* module) = 0;
};

/// The connected camera as the library describes it.
struct GxCameraState {
  bool connected = false;
  std::u16string deviceName;
  std::u16string uniqueName;
  std::u16string displayName;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  /// The library's format f stored as f + 1 for f 0-4, 0x10000 as it is, else 0.
  int colorFormat = 0;
  /// The last frame, rows top-down.
  std::vector<std::uint8_t> frame;
};

/// Shows the library's error boxes (no owner, error icon, the caption given); the
/// engine's dialogs install it at start-up. Without one no box is shown.
using GxCameraErrorBox = void (*)(std::u16string_view text, std::u16string_view caption);
void SetCameraErrorBox(GxCameraErrorBox box);

class GxCameraLibrary {
 public:
  /// File name of the library in the engine's folder.
  static constexpr const char* kFileName = "tisgrabber_x64.so";
  static constexpr int kEntryPointCount = 23;

  static GxCameraLibrary& Get();
  GxCameraLibrary();
  ~GxCameraLibrary();
  GxCameraLibrary(const GxCameraLibrary&) = delete;
  GxCameraLibrary& operator=(const GxCameraLibrary&) = delete;

  /// Replaces the module loader (not owned); null gives the system's back.
  void SetLoader(GxModuleLoader* loader);
  /// The folder the library is loaded from (the engine's folder unless set).
  void SetFolder(std::u16string folder) { folder_ = std::move(folder); }

  /// Loads and initialises the library with an 8-bit form of the text; true at once
  /// when loaded. A failure unloads it again and, with `showErrors`, says why in
  /// an error box.
  bool Load(std::u16string_view initText, bool showErrors);
  /// Disconnects the camera, closes and unloads the library; false when it was not
  /// loaded.
  bool Close();
  bool Loaded() const { return module_ != nullptr; }

  /// Number of cameras; -1 while the library is not loaded.
  int DeviceCount() const;
  /// Name of the camera at an index; empty when there is none.
  std::u16string DeviceName(int index) const;

  /// Connects a camera by name ("<Dialog>" lets the library choose, empty the
  /// first), starts it and takes a first frame; false when none is connected.
  bool Connect(std::u16string_view name);
  /// Takes a frame into the camera's picture.
  bool Snap();
  /// Closes the connected camera; false when none was connected.
  bool Disconnect();
  const GxCameraState& Camera() const { return camera_; }

 private:
  bool ResolveAll(const char*& missing);
  void CloseGrabber();

  GxModuleLoader* loader_ = nullptr;
  std::u16string folder_;
  void* module_ = nullptr;
  void* entries_[kEntryPointCount] = {};
  void* grabber_ = nullptr;
  GxCameraState camera_;
};

}  // namespace gx
