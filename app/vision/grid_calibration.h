#pragma once
// The platform's grid calibration without windows: the serpentine grid of nominal
// points, the measurement run over a machine, and the zone calibration file.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

/// One grid point (mm): nominal, measured and deviation.
struct TGridPoint {
  double nominalX = 0, nominalY = 0;
  double measuredX = 0, measuredY = 0;
  double deviationX = 0, deviationY = 0;
  bool measured = false;
  int row = 0, column = 0;  ///< from 1; columns count towards +X
};

/// What the run needs of the machine. Positions are the current platform's, relative
/// to its work origin.
class IGridMachine {
 public:
  virtual ~IGridMachine() = default;
  /// Moves and waits until there, timed out or stopped; false when it timed out.
  virtual bool MoveAndWait(double x, double y) = 0;
  virtual bool Position(double& x, double& y) = 0;
  virtual void Origin(double& x, double& y) = 0;
  virtual void ClearResults() = 0;
  /// Mean recognised image position (pixels); false when none arrived.
  virtual bool MeanResult(double& px, double& py) = 0;
  virtual void SleepMs(int ms) = 0;
};

struct TGridCamera {
  double offsetX = 0, offsetY = 0;  ///< of the reading: OBSC_X/Y, or the second camera's
  double moveOffsetX = 0, moveOffsetY = 0;  ///< of the moves: OBSC_X/Y
  double pixelsPerMm = 200;
  int imageWidth = 1280, imageHeight = 960;
  int recognizeDelayMs = 500;
};

class CGridCalibration {
 public:
  static constexpr int kMaxPoints = 10000;

  /// The nominal grid, row by row in scan order (odd rows backwards), rows toward -Y.
  /// False with the reason when the size is not 1 to 10,000 points.
  bool Build(int rows, int columns, double columnPitch, double rowPitch, double baseX, double baseY, std::string* error);
  const std::vector<TGridPoint>& Points() const { return m_points; }
  int Rows() const { return m_rows; }
  int Columns() const { return m_columns; }

  /// A camera reading at the present position: stage position plus camera offset plus
  /// the image offset; false without a result.
  static bool Reading(IGridMachine& machine, const TGridCamera& camera, double& x, double& y);
  /// Stores a measured absolute position for point k and its deviation.
  void SetMeasured(int k, double x, double y);
  bool AllMeasured() const;

  // The run (worker thread); running and paused are polled between points.
  std::atomic<int> running{0};
  std::atomic<int> paused{0};
  /// Called for each point as it is visited, and after it is measured (or failed).
  std::function<void(int k, const std::string& log)> onProgress;
  /// Measures every point in scan order; a failed recognition pauses before the next
  /// point.
  void Run(IGridMachine& machine, const TGridCamera& camera);

  /// The file text: "rows,columns", then every point row by row, column ascending.
  std::string FileText() const;
  /// Writes the file (through a temporary file); refused while a point is unmeasured.
  bool Write(const std::string& path, std::string* error) const;

 private:
  std::vector<TGridPoint> m_points;
  int m_rows = 0, m_columns = 0;
};
