#pragma once
// What the settings windows work with: the parameter store, the cutting executor and
// the operator's boxes. The program fills it once at start-up; tests fill it with
// recorders. A box nobody can answer is a refusal.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class CParaStore;
class DVCutter;
class QWidget;

namespace settings {

/// One message box of a settings window.
struct TSettingsNotice {
  enum EIcon { Information, Warning };
  std::string text;
  std::string caption = "Corvane";
  EIcon icon = Warning;
  bool yesNo = false;  ///< a Yes/No question; otherwise a box with OK
  bool okCancel = false;  ///< a box with OK and Cancel (OK answers kAnswerYes)
  int timeoutMs = 0;   ///< closes by itself after this time (0: stays)
};

/// The answer of a Yes/No box that the operator confirmed.
inline constexpr int kAnswerYes = 1;

struct TSettingsServices {
  CParaStore* params = nullptr;
  DVCutter* cutter = nullptr;
  /// The settings password (see settings_password.h).
  std::string password;
  /// Shows a box; answers kAnswerYes for Yes/OK, 0 otherwise. Null: every question is
  /// answered No and notices are dropped.
  std::function<int(const TSettingsNotice&)> ask;
  /// The password prompt; nullopt when cancelled. Null: always cancelled.
  std::function<std::optional<std::string>()> askPassword;
  /// Opens the power map dialog of the laser page (button 1075); null: not available.
  std::function<void(QWidget* page)> openPowerMap;
  /// Opens the power check window of the laser page (button 1377); null: not available.
  std::function<void(QWidget* page)> openPowerCheck;
  /// Makes the camera and work-table pages of the sheet as children of the given
  /// window; null, or a factory that gives null: the tab shows an empty page.
  std::function<QWidget*(QWidget* parent)> makeCameraPage;
  std::function<QWidget*(QWidget* parent)> makeWorkTablePage;
  /// Receives the sheet's five pages in tab order once the sheet has made them (the view
  /// keeps them for the executor's head and platform switches).
  std::function<void(const std::array<QWidget*, 5>& pages)> pagesCreated;
  /// Redraws the platform's working range after the platform page saved.
  std::function<void()> showWorkRange;
  /// Refreshes the scanner calibration dialog's file names after a scanner save.
  std::function<void()> refreshCalibration;
  /// Takes (and clears) the process panel's motor-alarm flag of axis 0..2; null: none.
  std::function<bool(int axis)> takeMotorAlarm;

  int Ask(const TSettingsNotice& notice) const { return ask ? ask(notice) : 0; }
};

}  // namespace settings
