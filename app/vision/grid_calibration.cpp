/*
 * Lays out a grid of nominal points, drives a camera over them to find where each mark really
 * lies, and turns the differences into a calibration table. Build comes first: it fills m_points
 * in scan order, and the index k in Run, SetMeasured and onProgress is a place in that vector. Run
 * moves, settles and takes a Reading, which SetMeasured stores as a deviation. Write needs a fully
 * measured grid before it passes FileText's output to the file replacement.
 */
#include "app/vision/grid_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/res/string_table.h"
#include "platform/core/file_replace.h"

namespace {

// A line of the run's log in the interface language, with the point's number.
std::string GridPointText(const char* simplified, const char* english, const char* traditional, int point) {
  char text[160];
  // The chosen text is itself the format, so each language's version must hold exactly one %d.
  std::snprintf(text, sizeof(text), res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional),
                point);
  return text;
}

std::string GridFormat(const char* format, int a, int b, double c, double d, double e, double f) {
  char text[160];
  std::snprintf(text, sizeof(text), format, a, b, c, d, e, f);
  return text;
}

}  // namespace

bool CGridCalibration::Build(int rows, int columns, double columnPitch, double rowPitch, double baseX, double baseY,
                             std::string* error) {
  // Widened before multiplying, so huge counts cannot overflow int and slip under the limit. A
  // refusal leaves the previous grid untouched.
  if (rows < 1 || columns < 1 || static_cast<long long>(rows) * columns > kMaxPoints) {
    if (error) *error = res::SelectLangText(res::InterfaceLanguage(), "行数与列数之积须在1到10000之间",
                                   "Rows times columns must be from 1 to 10000", "行數與列數之積須在1到10000之間");
    return false;
  }
  m_rows = rows;
  m_columns = columns;
  m_points.clear();
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      TGridPoint p;
      // With 3 columns, row 1 visits c = 0, 1, 2 and row 2 visits 2, 1, 0, which spares the long
      // move back.
      const int c = i % 2 == 0 ? j : columns - 1 - j;
      p.nominalX = baseX + c * columnPitch;
      p.nominalY = baseY - i * rowPitch;
      p.row = i + 1;
      p.column = c + 1;
      m_points.push_back(p);
    }
  }
  return true;
}

bool CGridCalibration::Reading(IGridMachine& machine, const TGridCamera& camera, double& x, double& y) {
  double px = 0, py = 0, sx = 0, sy = 0;
  if (!machine.MeanResult(px, py) || !machine.Position(sx, sy)) return false;
  // Pixels from the image centre become millimetres: px 740 in a 1280-wide image at 200 pixels per
  // mm adds (740 - 640) / 200 = 0.5.
  x = (px - camera.imageWidth * 0.5) / camera.pixelsPerMm + sx + camera.offsetX;
  y = (py - camera.imageHeight * 0.5) / camera.pixelsPerMm + sy + camera.offsetY;
  return true;
}

void CGridCalibration::SetMeasured(int k, double x, double y) {
  if (k < 0 || static_cast<size_t>(k) >= m_points.size()) return;
  TGridPoint& p = m_points[static_cast<size_t>(k)];
  p.measuredX = x;
  p.measuredY = y;
  p.deviationX = x - p.nominalX;
  p.deviationY = y - p.nominalY;
  p.measured = true;
}

bool CGridCalibration::AllMeasured() const {
  // An empty grid counts as unmeasured, so Write refuses before Build.
  if (m_points.empty()) return false;
  for (const TGridPoint& p : m_points)
    if (!p.measured) return false;
  return true;
}

void CGridCalibration::Run(IGridMachine& machine, const TGridCamera& camera) {
  running = 1;
  const auto report = [this](int k, const std::string& text) {
    if (onProgress) onProgress(k, text);
  };
  for (size_t k = 0; k < m_points.size(); ++k) {
    while (paused && running) machine.SleepMs(100);
    // Clearing running also ends the pause wait above, so it is tested again before the machine
    // moves.
    if (!running) break;
    const int index = static_cast<int>(k);
    report(index, GridPointText("正在识别第%d个点", "Recognising point %d", "正在識別第%d個點", index));
    double ox = 0, oy = 0;
    // Nominal points include the origin but machine positions do not: it is subtracted for the
    // move and added back to the reading.
    machine.Origin(ox, oy);
    const TGridPoint& p = m_points[k];
    // The camera is read wherever the platform stopped: the reading adds the platform's
    // actual position, so a move that ran out of time still gives the mark's place.
    machine.MoveAndWait(p.nominalX - ox - camera.moveOffsetX, p.nominalY - oy - camera.moveOffsetY);
    machine.SleepMs(std::max(0, camera.recognizeDelayMs));
    // Cleared only after the platform has settled, so results from the move stay out of the mean;
    // the next wait lets new ones arrive.
    machine.ClearResults();
    machine.SleepMs(300);
    double x = 0, y = 0;
    if (Reading(machine, camera, x, y)) {
      SetMeasured(index, x + ox, y + oy);
      if (!running) break;
      report(index, {});
    } else {
      // The failed point is not retried: clearing paused continues with the next one.
      paused = 1;
      report(index, GridPointText("识别失败，第%d个点", "Recognition failed at point %d", "識別失敗，第%d個點", index));
    }
  }
  running = 0;
}

std::string CGridCalibration::FileText() const {
  std::string text = std::to_string(m_rows) + "," + std::to_string(m_columns) + "\n";
  std::vector<const TGridPoint*> ordered(m_points.size(), nullptr);
  // Undoes the scan order: with 3 columns, row 2's first visited point is column 3 and goes to
  // slot 1 * 3 + 2 = 5. Build makes each row and column pair once, so no slot stays null.
  for (const TGridPoint& p : m_points) ordered[static_cast<size_t>((p.row - 1) * m_columns + (p.column - 1))] = &p;
  for (const TGridPoint* p : ordered)
    text += GridFormat("%d,%d,%.3f,%.3f,%.3f,%.3f\n", p->row, p->column, p->nominalX, p->nominalY, p->deviationX,
                       p->deviationY);
  return text;
}

bool CGridCalibration::Write(const std::string& path, std::string* error) const {
  if (!AllMeasured()) {
    // Deviations of points never measured would move the cut by their nominal position.
    if (error) *error = res::SelectLangText(res::InterfaceLanguage(), "仍有未识别的点，不能生成校正表",
                                   "Some points are not recognised: no table can be written", "仍有未識別的點，不能生成校正表");
    return false;
  }
  // The table goes in whole or the old one stays.
  platform::TReplaceError why;
  if (!platform::ReplaceFile(path, FileText(), &why)) {
    if (error)
      *error = res::SelectLangText(res::InterfaceLanguage(), "校正表无法写入，原文件保持不变：",
                                   "The table cannot be written; the file there is unchanged: ",
                                   "校正表無法寫入，原檔案保持不變：") +
               path + " (" + platform::ReplaceErrorText(why) + ")";
    return false;
  }
  return true;
}
