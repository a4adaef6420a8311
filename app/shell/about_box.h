#pragma once
// The about box (command 57664) and the version text it shares with the start-up log
// and the crash report.

#include <QDialog>
#include <string>

class DVCutter;

/// The frame's command that opens the about box.
inline constexpr int ID_APP_ABOUT = 57664;

class IPromptService;

/// The program's version, the product versions of the vision, controller and engine
/// libraries, then the main motion controller's answer to "ver" (the part before "MCC:"
/// and the part from it on, a line each) when it answers. A library without version
/// information is told in a box (logged without prompts) and counts as "Version 1.0".
std::string ProgramVersionText(DVCutter* cutter, IPromptService* prompts = nullptr);
/// One library's line: "<version>  \n"; the library is named only in the log.
std::string LibraryVersionLine(const std::string& library, const std::string& version, IPromptService* prompts);

/// Dialog 100: the version text in its control 1746 and an OK button (1).
class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  CAboutDlg(const std::string& versionText, QWidget* parent = nullptr);
};
