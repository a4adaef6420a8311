#pragma once
// Message boxes of the engine's windows. The boxes are shown through a service
// object so that tests (and hosts without a screen) can answer them; the default
// service shows a Qt message box. Types and answers keep the values the
// engine's callers compare against.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace gx {

/// Buttons (low four bits) and icon (next four bits) of a message box.
enum MsgBoxType : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbAbortRetryIgnore = 0x2,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbRetryCancel = 0x5,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
};

/// The button that closed a box.
enum MsgBoxAnswer : int { kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7 };

}  // namespace gx

/// Shows one modal box over the owner (a QWidget*, or none) and returns its answer.
class GxMessageBoxService {
 public:
  virtual ~GxMessageBoxService() = default;
  virtual int Show(void* owner, std::u16string_view text, std::u16string_view caption, unsigned type) = 0;
};

/// The service in use; the Qt one unless another was installed.
GxMessageBoxService& MessageBoxService();
/// Installs a service (not owned); none goes back to the Qt boxes.
void SetMessageBoxService(GxMessageBoxService* service);

/// Answers boxes from a script and records what was asked. An empty script
/// answers with the box's default button (OK, Yes, Abort or Retry).
class GxScriptedMessageBoxes : public GxMessageBoxService {
 public:
  struct Asked {
    std::u16string text;
    std::u16string caption;
    unsigned type = 0;
  };
  int Show(void* owner, std::u16string_view text, std::u16string_view caption, unsigned type) override;
  std::deque<int> answers;
  std::vector<Asked> asked;
};

/// The first button of a box type: what a box answers when Enter is pressed.
int DefaultAnswer(unsigned type);

/// The caption of every engine message box (library property 3, at most 31 characters).
void SetEngineCaption(std::u16string_view caption);
const std::u16string& EngineCaption();
/// The version text of the About box (at most 15 characters).
void SetVersionText(std::u16string_view version);
const std::u16string& VersionText();
