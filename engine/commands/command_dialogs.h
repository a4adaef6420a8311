#pragma once
// The dialogs the print and raster commands open before and after a picked
// window. The engine dialogs install them; until then (and in tests) a service
// answers. Without one installed both answer "cancel".

#include <deque>
#include <string>
#include <vector>

#include "shared/geometry/ge_extents.h"

class GxWindow;
struct GxArrayParams;
struct GxHatchParams;
struct GxPrintRequest;

/// The settings of the raster command, kept from one run to the next.
struct GxRasterSettings {
  std::u16string file;  // at most 255 characters
  double density = 0.0;  // pixels per drawing unit; 0 until the first dialog
  int flag = 0;
  GxExtents rect{0, 0, 0, 0};
};

class GxCommandDialogs {
 public:
  static constexpr int kPrint = 1;
  static constexpr int kPick = 2;
  static constexpr int kPreview = 3;

  virtual ~GxCommandDialogs() = default;
  /// The print dialog over the window's print settings: 1 print, 2 pick a window,
  /// 3 preview, anything else cancel.
  virtual int Print(GxWindow& window, GxPrintRequest& request) = 0;
  /// "Export to Raster Image": 1 confirmed, 2 pick a window, anything else cancel.
  virtual int Raster(GxWindow& window, GxRasterSettings& settings) = 0;
  /// The rectangular and circular array dialogs edit the values in place: IDOK,
  /// IDCANCEL, or a pick code (101, 102 rectangular; 103 to 106 circular). Until
  /// the engine dialogs install theirs they answer IDCANCEL.
  virtual int ArrayRect(GxWindow& window, GxArrayParams& values);
  virtual int ArrayPolar(GxWindow& window, GxArrayParams& values);
  /// The hatch dialog fills the pattern file and name, angle and scale: IDOK or
  /// IDCANCEL (the answer until the engine dialogs install theirs).
  virtual int Hatch(GxWindow& window, GxHatchParams& params);
  /// "Input hatch parameters": the step and angle of hatch lines, edited in place;
  /// IDOK or IDCANCEL (the answer until the engine dialogs install theirs).
  virtual int HatchLines(GxWindow& window, double& step, double& angle);
  /// The surface's fill, isolines and properties dialogs: IDOK when confirmed,
  /// IDCANCEL (the answer until the engine dialogs install theirs).
  virtual int TinFill(GxWindow& window);
  virtual int TinIsolines(GxWindow& window);
  virtual int TinProperties(GxWindow& window);
};

GxCommandDialogs& CommandDialogs();
/// Installs the dialogs (not owned); none goes back to the answer "cancel".
void SetCommandDialogs(GxCommandDialogs* dialogs);

/// Answers from scripts (an empty script cancels) and records what each dialog
/// was shown.
class GxScriptedCommandDialogs : public GxCommandDialogs {
 public:
  int Print(GxWindow& window, GxPrintRequest& request) override;
  int Raster(GxWindow& window, GxRasterSettings& settings) override;
  std::deque<int> printAnswers;
  std::deque<int> rasterAnswers;
  std::deque<GxExtents> printWindowsSeen;
  std::deque<GxRasterSettings> rasterSeen;
  /// Answers of the array dialogs; each answer may first change the values.
  struct ArrayAnswer {
    int result = 2;
    void (*edit)(GxArrayParams&) = nullptr;
  };
  int ArrayRect(GxWindow& window, GxArrayParams& values) override;
  int ArrayPolar(GxWindow& window, GxArrayParams& values) override;
  std::deque<ArrayAnswer> arrayAnswers;
  int Hatch(GxWindow& window, GxHatchParams& params) override;
  /// Answers of the hatch dialog and the values it confirms with.
  std::deque<int> hatchAnswers;
  std::u16string hatchFile;
  std::u16string hatchName;
  int HatchLines(GxWindow& window, double& step, double& angle) override;
  /// Answers of the hatch-lines dialog with the step and angle it confirms.
  std::deque<int> hatchLineAnswers;
  double hatchLineStep = 1.0;
  double hatchLineAngle = 0.0;
};
