#pragma once
// What happens when a thread of the program crashes (a fatal signal, or an exception
// nobody catches) while a laser may be firing: the machine is made safe first, the
// operator is told, and the first crash leaves a text report with the program version
// and the call stack in "ExceptionInfo" below the program folder. Then the process
// ends as the signal would have ended it.
//
// The handler calls only the fixed hooks given at installation; it reads no setting
// and starts nothing.

#include <ctime>
#include <string>

struct TCrashHandlerHooks {
  std::string programDir;   ///< the report goes to programDir/ExceptionInfo
  std::string versionText;  ///< the first line of the report, after "Ver:"
  int language = 0;         ///< PrefSys.ini [SYSTEM] Language: 1 simplified Chinese
  /// Stops the scanner list, switches the laser output off, closes the motion controller.
  void (*makeMachineSafe)() = nullptr;
  /// Tells the operator (first crash only); standard error when not set.
  void (*showMessage)(const char* text) = nullptr;
};

/// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT and for
/// exceptions that reach std::terminate. Installing again replaces the hooks.
void InstallCrashHandler(const TCrashHandlerHooks& hooks);
/// Puts the previous signal handlers back.
void UninstallCrashHandler();

/// The report's file name for a time: the date and time as "%c" gives them, then
/// ".txt", with every "/", blank and ":" made "_".
std::string CrashReportName(const std::tm& time);

/// The handler's steps for one crash, without ending the process: machine safe, log
/// line, and for the first crash the notice and the report. The report's path, or
/// empty when none was written.
std::string HandleCrash(const char* reason);

/// Writes a report of the calling thread's stack: "Ver:" and the version, then one
/// line per frame. False when the file cannot be created.
bool WriteCrashReport(const std::string& path, const std::string& versionText);

/// Forget that a crash was handled (tests).
void ResetCrashHandlerForTest();
