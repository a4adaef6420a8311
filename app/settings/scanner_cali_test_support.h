#pragma once
// A model of a galvo head with a known field distortion under a camera, for the
// calibration tests. A circle marked about the commanded point p lands at
// f(q) = q + d(q), where q is what the loaded correction table sends for p (the table
// holds where each nominal point lands, so the head inverts it). The camera reports the
// mark nearest its view centre in pixels, as the vision device does.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/executor/compensation_tables.h"
#include "app/settings/scanner_cali.h"
#include "app/settings/settings_test_support.h"

namespace settings_test {

struct TDistortion {
  std::function<void(double x, double y, double& dx, double& dy)> at = [](double, double, double& dx, double& dy) {
    dx = dy = 0;
  };
};

class CModelCaliMachine;

// A card that reports each arc marked with the list's laser on to the model.
class CModelCard : public CRecordingCard {
 public:
  explicit CModelCard(CModelCaliMachine& model) : m_model(model) { busyPolls = 0; }
  int ArcTo(double cx, double cy, double degrees) override;
  void LaserGateOn(int list) override;
  void LaserGateOff(int list) override { listLaser = false; CRecordingCard::LaserGateOff(list); }
  int LaserOn() override;
  int SendLine(const std::string& line) override { lines.push_back(line); return 1; }
  bool listLaser = false;
  int listLaserOnCount = 0;
  int laserOnCount = 0;  ///< the card's laser output switched on
  std::vector<std::string> lines;

 private:
  CModelCaliMachine& m_model;
};

class CModelCaliMachine : public settings::ICalibrationMachine {
 public:
  struct TMark {
    double x, y;
  };
  CModelCaliMachine() : card(*this) {}

  int CurrentHead() override { return head; }
  int CurrentPlatform() override { return 1; }
  bool PlatformPosition(double* x, double* y) override {
    std::lock_guard<std::mutex> lock(m);
    *x = stageX - originX;
    *y = stageY - originY;
    return true;
  }
  bool MovePlatformAndWait(CThreadRunner*, double x, double y, double, int) override {
    std::lock_guard<std::mutex> lock(m);
    moves.push_back({x + originX, y + originY});
    if (failMoveAt >= 0 && static_cast<int>(moves.size()) - 1 >= failMoveAt) return false;
    stageX = x + originX;
    stageY = y + originY;
    return true;
  }
  void MovePlatform(double x, double y) override {
    std::lock_guard<std::mutex> lock(m);
    stageX = x + originX;
    stageY = y + originY;
  }
  bool MoveCameraAxisAndWait(CThreadRunner*, double, double, double, int) override { return false; }
  bool MoveAxisAndWait(CThreadRunner*, int motor, double mm, double, int) override {
    std::lock_guard<std::mutex> lock(m);
    axisMoves.push_back({static_cast<double>(motor), mm});
    return true;
  }
  void MoveAxis(int motor, double mm, bool) override {
    std::lock_guard<std::mutex> lock(m);
    axisMoves.push_back({static_cast<double>(motor), mm});
  }
  bool AxisPosition(int, double* mm) override { *mm = 0; return true; }
  void SetWorkOriginHere() override {
    std::lock_guard<std::mutex> lock(m);
    originX = stageX;
    originY = stageY;
    origins.push_back({stageX, stageY});
  }
  double CameraAxisOrigin() override { return 0; }
  XIScanner* Card() override { return &card; }
  void SetLaserForMarking(double power, int hz) override {
    laser.push_back(platform::FormatC("laser %.2f %d", power, hz));
  }
  void SetFiberLaserForList(double, int) override {}
  void SetAnalogPower(double percent) override { laser.push_back(platform::FormatC("analog %.1f", percent)); }
  void ShowCamera() override { cameraShown = true; }
  void StartRecognition() override { recognitions++; }
  int ResultCount() override {
    double px = 0, py = 0;
    return AverageResult(&px, &py) ? 1 : 0;
  }
  bool AverageResult(double* px, double* py) override {
    std::lock_guard<std::mutex> lock(m);
    if (blind && blind(recognitions)) return false;
    // The camera looks at stage + its offset; the nearest mark within its view.
    const double viewX = stageX + cameraX, viewY = stageY + cameraY;
    const TMark* best = nullptr;
    double bestDistance = 1e9;
    for (const TMark& mark : marks) {
      const double d = std::hypot(mark.x - viewX, mark.y - viewY);
      if (d < bestDistance) bestDistance = d, best = &mark;
    }
    if (!best || bestDistance > 3) return false;
    *px = imageWidth / 2.0 + (best->x - viewX) * kcr;
    *py = imageHeight / 2.0 + (best->y - viewY) * kcr;
    return true;
  }
  void RecognisePicture() override { recognitions++; }
  void LoadOwnTable(int h, const std::string& file) override {
    std::lock_guard<std::mutex> lock(m);
    loaded.push_back(std::to_string(h) + " " + file);
    CScanner2DCompTable t;
    const std::filesystem::path path =
        file.find('/') == std::string::npos ? dir / file : std::filesystem::path(file);
    if (t.Load(path.string())) table = t;
  }
  void ReopenScanner(int pauseMs) override {
    std::lock_guard<std::mutex> lock(m);
    loaded.push_back(pauseMs > 0 ? "reopen after " + std::to_string(pauseMs) + " ms" : "reopen");
  }

  /// Where the head lands for a commanded point p (scanner mm).
  void Land(double px, double py, double& x, double& y) {
    std::lock_guard<std::mutex> lock(m);
    // q solves T(q) = p: the table says where q lands, so the head sends q for p.
    double qx = px, qy = py;
    if (!table.points.empty()) {
      // Outside the grid the edge's shift goes on (the table clamps, a head does not).
      const double lowX = table.points.front().x, highX = table.points.back().x;
      const double lowY = table.points.back().y, highY = table.points.front().y;
      for (int i = 0; i < 20; ++i) {
        const double cx = std::clamp(qx, lowX, highX), cy = std::clamp(qy, lowY, highY);
        double tx = cx, ty = cy;
        table.Interpolate(cx, cy, &tx, &ty);
        qx += px - (qx + tx - cx);
        qy += py - (qy + ty - cy);
      }
    }
    double dx = 0, dy = 0;
    distortion.at(qx, qy, dx, dy);
    x = qx + dx;
    y = qy + dy;
  }
  void AddMark(double px, double py) {
    double x = 0, y = 0;
    Land(px, py, x, y);
    std::lock_guard<std::mutex> lock(m);
    marks.push_back({stageX + x, stageY + y});
  }

  std::mutex m;
  std::filesystem::path dir;  // the program folder, where bare table names live
  CModelCard card;
  int head = 1;
  double stageX = 100, stageY = 50;
  double originX = 0, originY = 0;
  double cameraX = 0, cameraY = 0;  // the camera offset OBSC_X/OBSC_Y of the settings
  double kcr = 200;
  int imageWidth = 1280, imageHeight = 960;
  int failMoveAt = -1;
  std::function<bool(int recognition)> blind;
  std::atomic<int> recognitions{0};
  TDistortion distortion;
  TScanner2DCompGrid table;
  std::vector<TMark> marks;
  std::vector<TMark> moves;
  std::vector<TMark> origins;
  std::vector<std::pair<double, double>> axisMoves;
  std::vector<std::string> laser;
  std::vector<std::string> loaded;
  bool cameraShown = false;
};

inline int CModelCard::ArcTo(double cx, double cy, double degrees) {
  if (listLaser) m_model.AddMark(cx, cy);
  return CRecordingCard::ArcTo(cx, cy, degrees);
}

inline void CModelCard::LaserGateOn(int list) {
  listLaser = true;
  ++listLaserOnCount;
  CRecordingCard::LaserGateOn(list);
}

inline int CModelCard::LaserOn() {
  ++laserOnCount;
  return CRecordingCard::LaserOn();
}

/// Records what the dialog would show.
class CRecordingCaliView : public settings::ICalibrationView {
 public:
  void Log(const std::string& text, uint32_t colour, bool replaceLast) override {
    std::lock_guard<std::mutex> lock(m);
    if (replaceLast && !log.empty()) log.back() = {text, colour};
    else log.push_back({text, colour});
  }
  void ClearLog() override {
    std::lock_guard<std::mutex> lock(m);
    log.clear();
  }
  void ClearList() override {
    std::lock_guard<std::mutex> lock(m);
    rows.clear();
  }
  void AppendRow(const std::string& number, const std::string& theory) override {
    std::lock_guard<std::mutex> lock(m);
    rows.push_back({number, theory, "EMPTY", "", false});
  }
  void SetRow(int row, const std::string& measured, const std::string& offset, bool over) override {
    std::lock_guard<std::mutex> lock(m);
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    rows[static_cast<size_t>(row)].measured = measured;
    rows[static_cast<size_t>(row)].offset = offset;
    rows[static_cast<size_t>(row)].over = over;
  }
  void SelectRow(int row) override { selected = row; }
  void SetPauseEnabled(bool enabled) override { pauseEnabled = enabled; }
  void SetPauseCaption(const std::string& caption) override {
    std::lock_guard<std::mutex> lock(m);
    pauseCaption = caption;
  }
  void SetGenerateEnabled(bool) override {}
  void SetApplyEnabled(bool) override {}
  void ShowPower(const std::string& text) override {
    std::lock_guard<std::mutex> lock(m);
    power = text;
  }
  void RequestApply() override {
    ++applyRequests;
    if (onApply) onApply();
  }
  void ShowValues() override {}

  struct TLine {
    std::string text;
    uint32_t colour;
  };
  struct TRow {
    std::string number, theory, measured, offset;
    bool over;
  };
  std::string AllLog() {
    std::lock_guard<std::mutex> lock(m);
    std::string all;
    for (const auto& l : log) all += l.text + "\n";
    return all;
  }
  std::mutex m;
  std::vector<TLine> log;
  std::vector<TRow> rows;
  std::atomic<int> selected{-1};
  std::atomic<bool> pauseEnabled{false};
  std::atomic<int> applyRequests{0};
  std::function<void()> onApply;
  std::string pauseCaption;
  std::string power;
};

}  // namespace settings_test
