#pragma once
// The about box (command 57664) and the version text it shares with the start-up log
// and the crash report.

#include <QDialog>
#include <string>

class DVCutter;

/// The frame's command that opens the about box.
inline constexpr int ID_APP_ABOUT = 57664;

/// The program's version, the engine's, then the main motion controller's answer to
/// "ver" (the part before "MCC:" and the part from it on, a line each) when it answers.
std::string ProgramVersionText(DVCutter* cutter);

/// Dialog 100: the version text in its control 1746 and an OK button (1).
class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  CAboutDlg(const std::string& versionText, QWidget* parent = nullptr);
};
