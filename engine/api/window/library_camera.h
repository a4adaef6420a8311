#pragma once
// The picture the windows' camera views show: the frame of the camera the camera
// library has connected, refreshed as a live view; the no-camera picture while the
// library is loaded without a camera; nothing without the library.

#include <cstdint>
#include <vector>

#include "engine/database/entity_sources.h"

namespace gx {

class GxLibraryCamera : public GxCameraDevice {
 public:
  static constexpr int kNoCameraWidth = 320;
  static constexpr int kNoCameraHeight = 240;

  static GxLibraryCamera& Get();

  /// A camera is connected.
  bool IsLive() const override;
  /// The live-view interval (library setting 85); 0 when the live view is off.
  int RefreshIntervalMs() const override;
  int FrameIntervalMs() const override;
  /// Takes a frame from the connected camera.
  void Snap() override;
  GxRasterInfo CurrentPicture() const override;

  /// Sets the live-view interval: 1..39 ms are refused, 0 or less switches the
  /// live view off.
  static bool SetLiveInterval(int milliseconds);

 private:
  mutable std::vector<std::uint32_t> picture_;
};

/// The 320 x 240 notice shown while no camera is connected, rows top-down.
const std::vector<std::uint32_t>& NoCameraPicture();

}  // namespace gx
