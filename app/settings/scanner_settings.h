#pragma once
// The rules of the scanner page of the device settings sheet: the working copy of the
// galvo scanner values of PrefDev.ini, how the fields show and read them, the range and
// cross checks, the save sequence, the calibration factor calculator and the cut-mode
// set. No widgets: the page (scanner_page.h) shows what this class hands out.

#include <array>
#include <map>
#include <optional>
#include <string>

#include "app/settings/settings_services.h"

class CParaStore;

namespace settings {

/// What the save sequence does to the machine. The program's form works on the cutting
/// executor (CCutterScannerMachine); tests record the calls.
class IScannerMachine {
 public:
  virtual ~IScannerMachine() = default;
  /// Refills the card's record from the settings, closes an open card and opens it again.
  virtual void ReopenScanner() = 0;
  /// Writes the ideal correction table StdCor.txt for the block width and factor.
  virtual void RebuildStdCor(double blockWidth, int factor) = 0;
  /// Loads the head's own correction table (file name as stored) into the card.
  virtual void LoadOwnTable(int head, const std::string& file) = 0;
  /// One query to the primary motion controller; the reply.
  virtual std::string QueryController(const std::string& command) = 0;
};

/// Field ids of the page (the ids of the dialog template).
namespace scanner_ids {
inline constexpr int kLaserMode = 1002;
inline constexpr int kLaserOnDelay = 1005;
inline constexpr int kMarkDelay = 1006;
inline constexpr int kPolygonDelay = 1007;
inline constexpr int kJumpSpeed = 1008;
inline constexpr int kJumpLength = 1010;
inline constexpr int kJumpDelay = 1011;
inline constexpr int kMinJumpDelay = 1014;
inline constexpr int kEdgeLevel = 1016;
inline constexpr int kLaserOffDelay = 1017;
inline constexpr int kMarkSpeed = 1022;
inline constexpr int kCaliFactor = 1310;
inline constexpr int kCorFile1 = 1325;
inline constexpr int kCorFile2 = 1326;
inline constexpr int kCorFile3 = 1328;
inline constexpr int kMaxBlockWidth = 1352;
inline constexpr int kMaxBlockHeight = 1362;
inline constexpr int kMinBlockWidth = 1366;
inline constexpr int kMinBlockHeight = 1370;
inline constexpr int kUseVarPolyDelay = 1455;
inline constexpr int kSwapXY = 1456;
inline constexpr int kReverseX = 1457;
inline constexpr int kReverseY = 1458;
inline constexpr int kTheory = 1860;
inline constexpr int kActual = 1861;
/// Adjustment rows: K from 1371, D from 1379, T from 1383, columns X+, X-, Y+, Y-.
inline constexpr int kScaleRow = 1371;
inline constexpr int kDistortionRow = 1379;
inline constexpr int kGradientRow = 1383;
// Buttons.
inline constexpr int kSave = 1773;
inline constexpr int kPassword = 1377;
inline constexpr int kChooseFile1 = 1324;
inline constexpr int kChooseFile2 = 1327;
inline constexpr int kChooseFile3 = 1329;
inline constexpr int kCalculate = 1376;
inline constexpr int kBlockDefaults = 1396;
inline constexpr int kAdjustDefaults = 1397;
}  // namespace scanner_ids

/// The per-head adjustments of SGCP machines: flags and the rows K, D, T in the column
/// order X+, X-, Y+, Y- (Kpx, Knx, Kpy, Kny ...).
struct THeadAdjustments {
  int swt = 0, rvx = 0, rvy = 0;
  std::array<double, 4> k{1, 1, 1, 1};
  std::array<double, 4> d{0, 0, 0, 0};
  std::array<double, 4> t{0, 0, 0, 0};
};

/// The working copy. Delays other than the two laser delays are in the stored unit of
/// 10 µs; the jump length limit in bits. Wide types: a typed value is range-checked
/// before it reaches the narrow fields of the parameter store.
struct TScannerValues {
  int laserMode = 1;
  int laserOnDelay = 20;
  int laserOffDelay = 100;
  long markDelay = 20;
  long jumpDelay = 30;
  long polygonDelay = 2;
  long long jumpLengthLimit = 0;
  long minJumpDelay = 0;
  int useVarPolyDelay = 0;
  long edgeLevel = 65500;
  double jumpSpeed = 2000;
  double markSpeed = 150;
  long caliFactor = 860;
  std::array<std::string, 3> corFiles;
  int useDistrictCali = 0;
  std::string distCaliFile;
  double maxBlockWidth = 50, maxBlockHeight = 50, minBlockWidth = 10, minBlockHeight = 10;
  int quickCut = 1;
  double theory = 0, actual = 0;
  THeadAdjustments head;
};

/// The outcome of a check or an action: the box to show and the field to focus.
struct TScannerOutcome {
  bool ok = true;
  int focus = 0;                          ///< field id, 0: none
  std::optional<TSettingsNotice> notice;  ///< the box to show, if any
};

class CScannerSettings {
 public:
  /// Reads the working copy from the parameters (the page's construction).
  explicit CScannerSettings(CParaStore& params);

  /// The page's creation: QuickCut 1 in the parameters and on the page.
  void OnCreate();
  /// The executor's current scanner head (1 or 2); the SGCP adjustments follow it.
  void SetCurrentHead(int head) { m_head = head == 2 ? 2 : 1; }
  int CurrentHead() const { return m_head; }

  /// The field texts by field id (check boxes and the list as their number).
  std::map<int, std::string> Texts() const;
  /// Reads the typed texts into the working copy. A text that is not a number leaves
  /// the working copy as it was and fails with the field focused.
  TScannerOutcome Read(const std::map<int, std::string>& texts);
  /// The range and cross checks; a value outside its range is set to its bound.
  TScannerOutcome Validate();

  /// The save sequence (read and validate first). Notices go to the services' box;
  /// returns the outcome of the checks (ok also when only the file save failed, which
  /// is reported).
  TScannerOutcome Save(const std::map<int, std::string>& texts, IScannerMachine& machine,
                       const TSettingsServices& services);

  /// The calibration factor calculator; ask answers the Yes/No question.
  TScannerOutcome Calculate(const std::map<int, std::string>& texts, const TSettingsServices& services);

  /// Block limits to 50, 50, 10, 10; head adjustments to their defaults.
  void BlockDefaults();
  void AdjustmentDefaults() { m_values.head = THeadAdjustments{}; }

  /// The file names from the parameters by ScanCaliType (shown again on every display).
  void ReloadFileNames();
  /// After another window changed a file: square blocks of MaxBlockWidth, own files
  /// whenever ScanCaliType is not 0.
  void RefreshFromParameters();
  /// The current head's adjustments from the parameters (SGCP machines).
  void LoadHeadAdjustments();

  /// The head-adjust command of a head with its flags or with zeros.
  std::string HeadAdjustCommand(int head, bool withFlags) const;
  /// Sends it to the primary controller and logs the reply.
  void SendHeadAdjustCommand(int head, bool withFlags, IScannerMachine& machine) const;

  /// Copies the cut-mode set (correction files, block limits) for the page's QuickCut;
  /// the name of the first file that could not be written, or empty.
  std::string StoreCutModeSet();

  const TScannerValues& Values() const { return m_values; }
  TScannerValues& Values() { return m_values; }
  bool Sgcp() const;

 private:
  void StoreToParameters();
  THeadAdjustments HeadFromParameters(int head) const;
  void HeadToParameters(int head, const THeadAdjustments& a);

  CParaStore& m_params;
  TScannerValues m_values;
  int m_head = 1;
};

/// The number text of a field: integers as "%d", lengths as "%.3f".
std::string ShowTenMicroseconds(long stored);
/// A typed µs entry in the stored unit of 10 µs: (entry + 5) / 10, integer division.
long StoreTenMicroseconds(long entry);

}  // namespace settings
