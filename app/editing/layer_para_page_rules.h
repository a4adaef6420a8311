#pragma once
// The rules of one layer's cut-parameter page: how a layer record is shown in the
// page's boxes (units, formats, which boxes are shown, editable or computed from the
// machine's laser) and how the boxes are read back into the record. No window: the
// page shows the texts and check states these rules give.

#include <map>
#include <string>

#include "app/executor/layer_cut_para.h"

namespace editing {

/// Box and check ids of the layer page (checks hold "0" or "1").
namespace layer_page_ids {
constexpr int kPower = 1132, kPower2 = 1133, kFreq = 1142, kFreq2 = 1143, kMarkSpeed = 1219, kHeadHeight = 1222;
constexpr int kRepeat = 1210, kTurn = 1214, kMarkDelay = 1006, kJumpSpeed = 1008, kJumpDelay = 1011;
constexpr int kPolygonDelay = 1007, kLaserOnDelay = 1005, kLaserOffDelay = 1017;
constexpr int kEvery = 1471, kEveryCount = 1473, kEveryStep = 1474, kPulseWidth = 1359, kPathOpt = 1937;
constexpr int kLayerDelay = 1018, kNoCut = 1953, kOffOffset = 1019, kOnOffset = 1020, kUseOffsets = 1938;
constexpr int kVarPoly = 1455, kEdgeLevel = 1016, kAddTurnCheck = 2071, kAddTurnCount = 1217;
constexpr int kFirstPulseInit = 2181, kFirstPulseStep = 2182, kColdCut = 2111;
constexpr int kPowerUnit = 1750, kPulseUnit = 2037, kColdCutLabel = 2538;
}  // namespace layer_page_ids

/// The machine facts the page depends on.
struct TLayerPageMachine {
  int hardwareNumber = 0;
  std::string laserName;  ///< the executor's laser device name; empty without one
  int axisCtrlMode = 0;
  int usePulseWidth = 0;  ///< GlobalPara.ini UsePulseWidth
  int usePowerUnitW = 0;  ///< GlobalPara.ini UsePowerUnitW
  int language = 0;       ///< 1 and 2 Chinese, else English
};

/// Box id to text; checks as "0" or "1".
using TLayerPageBoxes = std::map<int, std::string>;

/// What the machine makes of the page's boxes.
struct TLayerPageLayout {
  bool addTurnShown = false;    ///< 2071 and 1217 (AxisCtrlMode 2 or 3)
  bool firstPulseShown = false; ///< 2181, 2182 and their labels (hardware 44)
  bool pulseWidthEditable = true;
  std::string powerUnit = "%";
  std::string pulseUnit = "us";
  std::string coldCutLabel;
};

class CLayerParaPageRules {
 public:
  explicit CLayerParaPageRules(TLayerPageMachine machine) : m_machine(std::move(machine)) {}

  /// The operator types the pulse width (Inngu machines 26 and 36 whatever the laser,
  /// the two fibre lasers, or UsePulseWidth 1); otherwise it follows frequency and power.
  bool PulseWidthTyped() const;
  /// The pulse width from a frequency (Hz) and a power (percent): the whole period in
  /// µs times the power share, truncated; 0 without a frequency. The period is kept
  /// whole (10 Hz gives 100000 µs).
  static int ComputedPulseWidth(int freqHz, double power);

  TLayerPageLayout Layout() const;
  /// The boxes of a record. When the pulse width is computed, the record takes the
  /// computed value (the table's record, on a load from the table).
  TLayerPageBoxes Load(TLayerCutPara& record) const;

  struct TCommit {
    TLayerCutPara record;
    bool offDelayCorrected = false;  ///< a negative laser-off delay was set to 0
  };
  /// Reads the boxes into a copy of the record (values without a box keep theirs) and
  /// writes the corrections back into the boxes: powers clamped to 0..100, a negative
  /// laser-off delay 0, a computed pulse width as a whole number. A frequency box that
  /// still shows the record's whole kHz keeps the record's Hz; a typed one may carry a
  /// fraction ("12.5" is 12500 Hz).
  TCommit Commit(TLayerPageBoxes& boxes, const TLayerCutPara& record) const;

  /// The text of a delay kept in 10-µs units and back: shown times 10, stored as
  /// (µs + 5) / 10 truncated towards zero.
  static int DelayToRecord(int microseconds) { return (microseconds + 5) / 10; }

 private:
  TLayerPageMachine m_machine;
};

}  // namespace editing
