#pragma once
// The small modal questions of the view: the "Input" dialog that asks for one
// value, and the dialog that picks an existing file. Both are shown through a
// service object so that tests (and hosts without a screen) can answer them;
// the default services show Qt dialogs.

#include <deque>
#include <optional>
#include <string>
#include <vector>

/// One question of the "Input" dialog.
struct GxValueRequest {
  std::u16string title;
  std::u16string prompt;
  std::u16string text;  // in: shown in the field; out: what was confirmed
  int maxLength = 30;  // the field keeps at most maxLength - 1 characters
  void* owner = nullptr;  // a QWidget*
  /// Top-left corner in screen pixels; both negative: centred on the owner.
  int x = -1;
  int y = -1;
};

class GxValueInputService {
 public:
  virtual ~GxValueInputService() = default;
  /// True when the user confirmed (the text then holds the answer).
  virtual bool Ask(GxValueRequest& request) = 0;
};

GxValueInputService& ValueInputService();
/// Installs a service (not owned); none goes back to the Qt dialog.
void SetValueInputService(GxValueInputService* service);
/// The service used when none is installed (the engine's own prompts install
/// theirs at start-up); null goes back to the plain Qt dialog.
void SetDefaultValueInputService(GxValueInputService* service);

/// Answers from a script (a missing answer cancels) and records what was asked.
class GxScriptedValueInput : public GxValueInputService {
 public:
  bool Ask(GxValueRequest& request) override;
  std::deque<std::optional<std::u16string>> answers;
  std::vector<GxValueRequest> asked;
};

/// One request of the file dialog.
struct GxFileRequest {
  std::u16string filter;  // "Name (*.ext)|*.ext|..."
  std::u16string defaultExt;
  std::u16string folder;  // in: where to start; out: the chosen file's folder
  std::u16string path;  // in: suggested name; out: the chosen file
  void* owner = nullptr;
};

class GxFileDialogService {
 public:
  virtual ~GxFileDialogService() = default;
  /// True when an existing file was chosen.
  virtual bool OpenFile(GxFileRequest& request) = 0;
  /// True when a file name to save under was chosen (the file need not exist).
  virtual bool SaveFile(GxFileRequest& request) {
    (void)request;
    return false;
  }
};

GxFileDialogService& FileDialogService();
void SetFileDialogService(GxFileDialogService* service);

class GxScriptedFileDialog : public GxFileDialogService {
 public:
  bool OpenFile(GxFileRequest& request) override;
  /// The save form answers from the same script.
  bool SaveFile(GxFileRequest& request) override { return OpenFile(request); }
  std::deque<std::optional<std::u16string>> answers;
  std::vector<GxFileRequest> asked;
};

/// The folder part of a path ("" without one).
std::u16string FolderOf(std::u16string_view path);
