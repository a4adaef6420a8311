#pragma once
// The rules of the galvo calibration: the grid of test points and its pass order, the
// names of the new correction table and of the correction tool's input, the tool's
// input files, the own 2D correction table built from a measurement, and the summary of
// the measured offsets. No widgets and no devices: the calibration (scanner_cali.h)
// and its dialog use these.

#include <array>
#include <optional>
#include <string>
#include <vector>

struct TScanner2DCompGrid;

namespace settings {

/// Largest number of points of one calibration grid.
inline constexpr int kMaxCaliPoints = 10000;

/// One test point of a pass. x, y: the theoretical scanner position (mm, after the
/// head's direction matrix); mx, my: the measured one (equal to the theoretical until
/// measured); xn, yn: the grid indices after the matrix; u, v: the grid place before it
/// (u grows to the right, v shrinks downwards, 0 at the centre).
struct TCaliPoint {
  double x = 0, y = 0;
  double mx = 0, my = 0;
  int xn = 0, yn = 0;
  double u = 0, v = 0;
  /// The camera found the mark. A point whose recognition failed must never reach a
  /// correction table.
  bool measured = false;
};

/// The grid sizes the dialog offers: 3, 5 ... 51 with own tables (ScanCaliType not 0),
/// else 3 ... 17.
std::vector<int> CalibrationGridSizes(int scanCaliType);
/// The list text of a grid size, "%dX%d".
std::string GridSizeText(int n);
/// The grid pitch: region / (n - 1); 0 for grids below 2.
double CalibrationPitch(double region, int n);

/// The n x n points of one pass in marking order: rows from the top, odd rows (from 1)
/// left to right, even rows right to left. m: the head's matrix m11, m12, m21, m22.
std::vector<TCaliPoint> CalibrationPassPoints(int n, double pitch, const std::array<double, 4>& m);

/// Where the calibrated head stands: head 2, head 1 with the merged light path, or
/// head 1 alone; and what kind of table it uses.
struct TCaliSituation {
  int head = 1;
  bool composionLight = false;
  bool ownTables = false;  ///< ScanCaliType 1 or 3 (the own 2D table)
  int scanerType = 0;      ///< 1: the 20-bit card
};

struct TCorrectionNames {
  std::string table;  ///< the new table, beside the current one
  std::string input;  ///< the tool's input file (also named for own tables)
};

/// The folder of a stored path: up to and including its last separator ('\' or '/'),
/// empty when it has none.
std::string StoredFolder(const std::string& stored);
/// The names of the new table and of the tool's input: the one of two names that is not
/// the current table's, so the table in use is never overwritten.
TCorrectionNames ChooseCorrectionNames(const TCaliSituation& situation, const std::string& currentTable);

/// The points in the order of the tool's files: rows from the top (v = (n - 1) / 2)
/// downwards, each row left to right. Points whose place is missing are left out.
std::vector<TCaliPoint> FileOrder(const std::vector<TCaliPoint>& points, int n);

/// The measured-points file of 16-bit cards (CR LF line ends).
std::string MeasuredPointsFileText(const std::string& inputTable, const std::string& newTable, int caliFactor, int n,
                                   double pitch, const std::vector<TCaliPoint>& points);
/// The job file of the 20-bit card (CR LF line ends). blockWidth: [SPLITBLOCK]
/// MaxBlockWidth.
std::string Rtc5JobFileText(const std::string& inputTable, const std::string& newTable, int caliFactor, int n,
                            double pitch, double blockWidth, const std::vector<TCaliPoint>& points);

/// The key of a theoretical position in the measurement lookup, "%.4f,%.4f" with a
/// coordinate within 1e-6 of zero written as 0 (no negative zero).
std::string MeasurementKey(double x, double y);

/// Builds the own table from the current table and a measurement: the denser of the
/// measured grid G and the current table T gets every value moved by the deviation
/// (measured - nominal), interpolated from the other one. The result takes the region,
/// the factor and n x n as its header when it is G. Fails, naming nothing, when a grid
/// point has no measured value (missingPoint set).
struct TOwnTableOutcome {
  bool ok = false;
  bool missingPoint = false;
  bool measuredDenser = false;  ///< the written table is the measured grid
};
TOwnTableOutcome BuildOwnCorrectionTable(const TScanner2DCompGrid& current, const std::vector<TCaliPoint>& points,
                                         int n, double pitch, double region, int caliFactor,
                                         TScanner2DCompGrid& result);

/// The largest |offset| in X and in Y with their point numbers (from 1; 0 when none),
/// and how many points exceed the limit in X or Y.
struct TOffsetSummary {
  int xPoint = 0;
  double x = 0;
  int yPoint = 0;
  double y = 0;
  int overLimit = 0;
};
TOffsetSummary SummarizeOffsets(const std::vector<TCaliPoint>& points, double limit);
/// The point's offset exceeds |limit| in X or in Y.
bool ExceedsLimit(const TCaliPoint& p, double limit);

/// The tool's console output as lines to log: CR and LF end a line, empty lines are
/// skipped, a byte 0x00 or 0xFF ends the text.
std::vector<std::string> ToolOutputLines(const std::string& bytes);

/// "Elapsed:%02d:%02d:%02d,Total:%02d:%02d:%02d" for the progress line.
std::string ProgressTimes(double elapsedSeconds, int done, int count);

}  // namespace settings
