#pragma once
// The rules of the cutting-done notice: the job's name and the cutting time, which
// the operator may correct before printing or photographing the screen. An edited
// time is only shown, never stored.

#include <string>

class CCuttingDoneTips {
 public:
  /// jobPath: the job file's path; its name after the last folder separator is shown.
  CCuttingDoneTips(const std::string& jobPath, const std::string& timeText);

  /// " %d s" of the elapsed seconds times the factory scale (factory timing), else
  /// "%d:%02d:%02d" of the elapsed hours, minutes and seconds.
  static std::string TimeText(long long elapsedSeconds, bool factoryTiming, double timeScaleFactor);
  /// The part of a path after its last '\' (or '/').
  static std::string FileNameOf(const std::string& path);

  const std::string& FileName() const { return fileName_; }
  const std::string& Time() const { return time_; }
  bool Editing() const { return editing_; }

  /// A double-click on the time starts editing it.
  void BeginEdit() { editing_ = true; }
  /// The default button with the editor's text: a changed time is shown and the
  /// notice stays open (false); an unchanged one closes it (true).
  bool Confirm(const std::string& editorText);

 private:
  std::string fileName_;
  std::string time_;
  bool editing_ = false;
};
