#pragma once
// The message boxes, questions and file choices of the record dialogs, behind one
// interface so tests can script the operator's answers.

#include <optional>
#include <string>
#include <vector>

class QWidget;

class IOperatorPrompt {
 public:
  enum class EIcon { Information, Warning, Error };

  virtual ~IOperatorPrompt() = default;
  /// A message box captioned "Corvane"; it closes by itself after timeoutMs (0: waits).
  virtual void Message(QWidget* parent, const std::string& text, EIcon icon, int timeoutMs = 0) = 0;
  /// A Yes/No question with the warning icon; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const std::string& text) = 0;
  /// The save-file dialog with an overwrite prompt; nullopt when cancelled.
  /// filter: "title|patterns|title|patterns" with patterns separated by ';'.
  virtual std::optional<std::string> SaveFileName(QWidget* parent, const std::string& defaultName,
                                                  const std::string& filter) = 0;
  /// The open-file dialog with several files allowed; empty when cancelled.
  virtual std::vector<std::string> OpenFileNames(QWidget* parent, const std::string& filter) = 0;
  /// The folder browser (file-system folders only); nullopt when cancelled.
  virtual std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& title) {
    (void)parent;
    (void)title;
    return std::nullopt;
  }
};

/// The prompts on real Qt boxes and dialogs.
IOperatorPrompt& DefaultPrompt();

/// A filter text "title|patterns|..." as a Qt file-dialog filter.
std::string QtFileFilter(const std::string& filter);
