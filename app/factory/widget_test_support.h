#pragma once
// Helpers of the factory widget tests: one application object, controls found by
// their id, and a prompt whose answers the test scripts.

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/factory/operator_prompt.h"

namespace factory::test {

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "app_factory_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

/// The child of a widget with the given resource id.
template <class W>
W* Control(const QWidget& parent, int id) {
  W* control = parent.findChild<W*>(QString::number(id));
  EXPECT_NE(control, nullptr) << "no control " << id;
  return control;
}

/// Clicks a check box on its indicator (a box stretched by its layout does not
/// take clicks in its middle).
inline void ClickIndicator(QWidget* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

class ScriptedPrompt : public IOperatorPrompt {
 public:
  void Message(QWidget*, const std::string& text, EIcon icon, int timeoutMs) override {
    messages.emplace_back(text, icon);
    timeouts.push_back(timeoutMs);
  }
  bool AskYesNo(QWidget*, const std::string& text) override {
    questions.push_back(text);
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<std::string> SaveFileName(QWidget*, const std::string& defaultName, const std::string&) override {
    defaultNames.push_back(defaultName);
    if (files.empty()) return std::nullopt;
    std::optional<std::string> file = files.front();
    files.pop_front();
    return file;
  }

  std::vector<std::pair<std::string, EIcon>> messages;
  std::vector<int> timeouts;
  std::vector<std::string> OpenFileNames(QWidget*, const std::string&) override {
    if (openFiles.empty()) return {};
    std::vector<std::string> chosen = openFiles.front();
    openFiles.pop_front();
    return chosen;
  }

  std::optional<std::string> ChooseFolder(QWidget*, const std::string& title) override {
    folderTitles.push_back(title);
    if (folders.empty()) return std::nullopt;
    std::optional<std::string> folder = folders.front();
    folders.pop_front();
    return folder;
  }

  std::vector<std::string> questions;
  std::deque<bool> answers;
  std::vector<std::string> folderTitles;
  std::deque<std::optional<std::string>> folders;
  std::vector<std::string> defaultNames;
  std::deque<std::optional<std::string>> files;
  std::deque<std::vector<std::string>> openFiles;
};

}  // namespace factory::test
