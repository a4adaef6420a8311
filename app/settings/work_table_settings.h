#pragma once
// The rules of the device sheet's platform page without a window: the cutting range and
// the location, load and unload positions of the current platform (absolute machine
// coordinates, PrefDev.ini [MCC], keys with the suffix "2" for platform 2), the device
// name, the positions taken from the stage or the camera, the moves to them, and the
// program's run time.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class CParaStore;
class DVCutter;

namespace settings {

namespace work_table_ids {
constexpr int kLeft = 1339, kTop = 1336, kRight = 1344, kBottom = 1341;
constexpr int kLocX = 1329, kLocY = 1330, kLoadX = 1411, kLoadY = 1417, kUnloadX = 1410, kUnloadY = 1416;
constexpr int kDeviceName = 1580, kRunTime = 3344;
constexpr int kCcdLeftTop = 1345, kCurLeftTop = 1353, kCcdRightBottom = 1346, kCurRightBottom = 1355;
constexpr int kCcdLoc = 1331, kCurLoc = 1334, kCcdLoad = 1422, kCurLoad = 1614, kCcdUnload = 1421, kCurUnload = 1427;
constexpr int kMoveLoc = 1376, kMoveLoad = 1377, kMoveUnload = 1378;
constexpr int kReset = 3345, kPassword = 1379, kSave = 1773;
}  // namespace work_table_ids

/// What the page reads and moves: the platform's stage position and origin (platform
/// coordinates) and its move, on the controller the machine uses for it.
class IWorkTableMachine {
 public:
  virtual ~IWorkTableMachine() = default;
  virtual bool Position(int platform, double& x, double& y) = 0;
  virtual bool Origin(int platform, double& x, double& y) = 0;
  /// Moves the platform to (x, y) of its own coordinates (the controller adds the
  /// origin and applies the soft limits).
  virtual bool Move(int platform, double x, double y) = 0;
};

/// The executor's controllers: the second one when AxisCtrlMode is 6 or 8.
std::unique_ptr<IWorkTableMachine> MakeCutterWorkTableMachine(DVCutter& cutter);

class CWorkTableSettings {
 public:
  CWorkTableSettings(CParaStore& params, IWorkTableMachine* machine) : m_params(params), m_machine(machine) {}

  /// The boxes of a platform (1 or 2) from the settings, "%.3f".
  std::map<int, std::string> Load(int platform) const;

  struct TSaveResult {
    int refusedBox = 0;  ///< a box whose text is not a number; nothing was stored
    bool saved = false;  ///< PrefDev.ini was written
  };
  /// Reads the boxes into the platform's keys, clears UseMicroDrillMode, MicroDrillSize
  /// and LarserOnDelay, and saves PrefDev.ini. A text that is not a number refuses the
  /// save before anything changes.
  TSaveResult Save(const std::map<int, std::string>& boxes, int platform);

  /// The pair of box texts for a "Cur pos" (camera false) or "CCD pos" (camera true)
  /// button: origin plus stage position, plus the camera offset for the camera.
  std::optional<std::pair<std::string, std::string>> PositionTexts(int platform, bool camera) const;
  /// Moves the platform to the absolute position of two box texts; false for a text
  /// that is not a number or a move the controller refused.
  bool MoveTo(int platform, const std::string& x, const std::string& y) const { return Move(platform, x, y) == kMoved; }
  /// What a move to the typed position came to.
  enum EMoveResult { kMoved, kNotANumber, kNotMoved };
  EMoveResult Move(int platform, const std::string& x, const std::string& y) const;

  /// "hh : mm : ss" of a run time, the hours starting again every 24 hours.
  static std::string RunTimeText(int64_t seconds);
  /// Seconds since the run-time start (the program's start, or the last reset).
  static int64_t RunSeconds();
  static void ResetRunTime();

 private:
  CParaStore& m_params;
  IWorkTableMachine* m_machine;
};

}  // namespace settings
