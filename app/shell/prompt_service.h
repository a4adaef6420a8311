#pragma once
// The operator-prompt service: message boxes asked for from any thread run on the UI
// thread, and the answer is handed back to the caller. Tests script the answers.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class IPromptService {
 public:
  enum EIcon { IconNone, IconInformation, IconWarning, IconError, IconQuestion };
  /// ButtonsNone: a notice that closes by itself (give it a time-out).
  enum EButtons {
    ButtonsOk, ButtonsOkCancel, ButtonsYesNo, ButtonsNone, ButtonsYesNoCancel, ButtonsRetryCancel,
    ButtonsAbortRetryIgnore
  };
  // The answers, with the numbers the callers compare (a box that closed itself
  // answers kTimedOut).
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;
  static constexpr int kAbort = 3;
  static constexpr int kRetry = 4;
  static constexpr int kIgnore = 5;
  static constexpr int kYes = 6;
  static constexpr int kNo = 7;
  static constexpr int kTimedOut = 32000;

  struct TPrompt {
    std::string text;
    std::string caption = "Corvane";
    EIcon icon = IconInformation;
    EButtons buttons = ButtonsOk;
    int timeoutMs = 0;  // 0: stays until answered
  };

  virtual ~IPromptService() = default;
  /// Shows the box (waits for it) and returns the answer.
  virtual int Ask(const TPrompt& prompt) = 0;
  /// The save-file dialog; nullopt when cancelled. filter: Qt filter text.
  virtual std::optional<std::string> SaveFileName(const std::string& proposed, const std::string& filter) = 0;
  /// The open-file dialog; nullopt when cancelled. Services without one cancel it.
  virtual std::optional<std::string> OpenFileName(const std::string& /*filter*/) { return std::nullopt; }

  int Message(const std::string& text, EIcon icon = IconInformation, int timeoutMs = 0,
              const std::string& caption = "Corvane");
  /// The machine alarm window (headline and detail), waited for. Services without one
  /// ask an error box with both texts, so scripts see the alarm too.
  virtual void ShowAlarm(const std::string& headline, const std::string& detail) {
    TPrompt prompt;
    prompt.text = headline.empty() ? detail : headline + "\n" + detail;
    prompt.icon = IconError;
    Ask(prompt);
  }
};

/// Records every prompt and answers from a script (kOk, or the given default, when
/// the script is used up). Safe to call from any thread.
class CScriptedPrompts : public IPromptService {
 public:
  int Ask(const TPrompt& prompt) override;
  std::optional<std::string> SaveFileName(const std::string& proposed, const std::string& filter) override;
  /// Takes the next scripted file name, as the save dialog does.
  std::optional<std::string> OpenFileName(const std::string& filter) override;

  void ScriptAnswer(int answer);
  void ScriptFileName(std::optional<std::string> name);
  std::vector<TPrompt> Prompts() const;
  std::vector<std::string> FileNameRequests() const;
  /// The filter of each save-file dialog asked for, in order.
  std::vector<std::string> SaveFilters() const;
  /// The filter of each open-file dialog asked for, in order.
  std::vector<std::string> OpenFilters() const;
  /// Runs on every prompt as it is asked (tests that act while a box is open).
  std::function<void(const TPrompt&)> m_onPrompt;
  int m_nDefaultAnswer = kOk;

 private:
  mutable std::mutex m_lock;
  std::vector<TPrompt> m_prompts;
  std::deque<int> m_answers;
  std::deque<std::optional<std::string>> m_fileNames;
  std::vector<std::string> m_fileRequests;
  std::vector<std::string> m_saveFilters;
  std::vector<std::string> m_openFilters;
};

/// Answers every box at once with what it answers when the operator only confirms it:
/// a box that closes by itself as if it had timed out, Yes of a Yes/No question, No of a
/// Yes/No/Cancel question (nothing is written unasked), Cancel of a Retry/Cancel one and
/// Abort of an Abort/Retry/Ignore one (no one is there to retry or to take the risk), OK
/// otherwise; a file dialog is cancelled. Each text is logged. For runs without an
/// operator (start-up checks, timings).
class CDefaultAnswers : public IPromptService {
 public:
  /// The answer a prompt gets.
  static int DefaultAnswer(const TPrompt& prompt);
  int Ask(const TPrompt& prompt) override;
  std::optional<std::string> SaveFileName(const std::string& proposed, const std::string& filter) override;
  std::optional<std::string> OpenFileName(const std::string& filter) override;
};

/// The service on Qt message boxes. Created on the UI thread (a QApplication must
/// exist); a call from another thread waits until the UI thread has shown the box.
/// parent: the window that owns the boxes (a QWidget*, may be null).
IPromptService& QtPromptService();
void SetPromptParent(void* parentWidget);

/// Routes the device code's message boxes (ShowDeviceMessage) to the service; null
/// restores the logger.
void InstallDeviceNotices(IPromptService* service);
