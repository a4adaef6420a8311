#pragma once
// The view's progress reporter as the CAM operations see it: a status text and a
// progress position. The shell implements it over its status bar.

/// Shows progress of a long CAM operation.
class IProgressInfo {
 public:
  virtual ~IProgressInfo() = default;
  /// Shows text in a status pane.
  virtual void ShowText(const char* text, int pane) = 0;
  /// Shows a position out of maximum; position -1 ends the display.
  virtual void ShowProgress(int position, int maximum) = 0;
};
