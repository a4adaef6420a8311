#pragma once
// A scripted camera stage for the locator tests: a platform that reaches its targets at
// once (unless told otherwise), fiducials at absolute machine positions that the camera
// reports in pixels, scripted motor status words and interference checks, and a record
// of everything sent and every alarm.

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/cam/cam_types.h"
#include "app/vision/camera_stage.h"

namespace locator_test {

class ScriptedStage : public ICameraStage {
 public:
  // Camera geometry (as the locator's settings say).
  double camX = 0, camY = 0, ppm = 200;
  int width = 1280, height = 960;
  double halfFieldMm = 1.0;
  std::vector<TPoint2d> fiducials;  // absolute positions
  // Platform: absolute position and origin; reported positions are relative to it.
  double absX = 0, absY = 0, originX = 0, originY = 0;
  bool arrives = true;          // false: the platform stays where it is
  double stopShortX = 0;        // the platform stops this far short in X
  int failedReads = 0;          // position reads that fail first
  std::map<int, std::deque<int>> statusScript;  // per motor; default 0x30
  std::map<int, std::deque<bool>> consistentScript;
  std::function<void(int move)> onMove;  // called with the move count
  std::function<void(int read)> onRead;   // called with the read count before each read
  int moves = 0, statusReads = 0, reads = 0;
  std::vector<std::string> sent;
  std::vector<std::pair<std::string, std::string>> alarms;
  std::vector<std::string> loadedModels;
  int cameraCount = 1;

  void ApplyAxisSpeeds(int) override {}
  void MovePlatform(double x, double y) override {
    ++moves;
    if (arrives) {
      absX = x + originX - stopShortX;
      absY = y + originY;
    }
    if (onMove) onMove(moves);
  }
  bool PlatformPosition(double& x, double& y) override {
    ++reads;
    if (onRead) onRead(reads);
    if (failedReads > 0) {
      --failedReads;
      return false;
    }
    x = absX - originX;
    y = absY - originY;
    return true;
  }
  bool PlatformPositionOf(int, double& x, double& y) override { return PlatformPosition(x, y); }
  std::map<int, bool> inputs;  // inputs not listed are on
  bool InputOn(int input) override { return inputs.count(input) ? inputs[input] : true; }
  double motor8 = 0;            // camera-axis position (motor 8)
  void Origin(int, bool, double& x, double& y) override {
    x = originX;
    y = originY;
  }
  void SetOrigin(int, bool, double x, double y) override {
    originX = x;
    originY = y;
  }
  int MotorStatusWord(int motor) override {
    ++statusReads;
    auto& script = statusScript[motor];
    if (script.empty()) return 0x30;
    const int word = script.front();
    script.pop_front();
    return word;
  }
  bool LimitSignalConsistent(int motor) override {
    auto& script = consistentScript[motor];
    if (script.empty()) return true;
    const bool ok = script.front();
    script.pop_front();
    return ok;
  }
  std::string Query(const std::string& command) override { return command == "I124" ? "30" : "#reply " + command; }
  void Send(const std::string& command) override { sent.push_back(command); }
  double AxisScale(int) override { return 1000; }
  bool AxisPosition(int motor, double& mm) override {
    mm = motor == 8 ? motor8 : 0;
    return true;
  }
  int CameraCount() override { return cameraCount; }
  std::vector<int> selectedCameras;
  void SelectCamera(int camera) override { selectedCameras.push_back(camera); }
  void ShowAlarm(const std::string& heading, const std::string& detail) override { alarms.push_back({heading, detail}); }
  void MoveAxis(int, double) override {}
  void Output(int output, bool on) override { sent.push_back("OUT" + std::to_string(output) + (on ? "=1" : "=0")); }

  // Set: the camera finds marks only with the model file of that ending loaded.
  std::string needsModel;
  bool ModelFits() const {
    if (needsModel.empty()) return true;
    if (loadedModels.empty()) return false;
    const std::string& last = loadedModels.back();
    return last.size() >= needsModel.size() && last.compare(last.size() - needsModel.size(), needsModel.size(), needsModel) == 0;
  }
  // The camera sees the fiducial nearest the image centre within its field.
  const TPoint2d* Seen() const {
    if (!ModelFits()) return nullptr;
    const double cx = absX + camX, cy = absY + camY;
    const TPoint2d* best = nullptr;
    for (const TPoint2d& f : fiducials)
      if (std::fabs(f.x - cx) <= halfFieldMm && std::fabs(f.y - cy) <= halfFieldMm &&
          (!best || std::hypot(f.x - cx, f.y - cy) < std::hypot(best->x - cx, best->y - cy)))
        best = &f;
    return best;
  }
  void ClearResults() override {}
  int ResultCount() override { return Seen() ? 1 : 0; }
  bool AverageResult(double& x, double& y, double& angle) override {
    const TPoint2d* f = Seen();
    if (!f) return false;
    x = (f->x - (absX + camX)) * ppm + width * 0.5;
    y = (f->y - (absY + camY)) * ppm + height * 0.5;
    angle = 0;
    return true;
  }
  void ResultPictures(bool) override {}
  void LoadModel(const std::string& path) override { loadedModels.push_back(path); }
  bool ShowVisionWindow() override {
    ++windowShows;
    return hasVisionWindow;
  }
  int windowShows = 0;
  bool hasVisionWindow = true;  ///< the vision device shows its window
};

}  // namespace locator_test
