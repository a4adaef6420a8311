#pragma once
// Helpers of the shell tests: one QApplication for the test program, fresh program
// folders, the simulated machine's parameter files and the delivered database.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing/temp_dir.h"

namespace shell::test {

inline QApplication*& AppSlot() {
  static QApplication* app = nullptr;
  return app;
}

/// Ends the test program's QApplication before the libraries unload, as main() does
/// in the program (the engine releases fontconfig when it unloads, which must come
/// after Qt has let go of its fonts).
class CQtTeardown : public ::testing::Environment {
 public:
  void TearDown() override {
    delete AppSlot();
    AppSlot() = nullptr;
  }
};

/// Points the program's desktop launcher at a folder that does not exist: the program
/// renews its launcher on the operator's desktop at start, and a test must never touch
/// the real one.
inline void KeepOffTheDesktop() { ::setenv("XDG_DESKTOP_DIR", "/nonexistent/corvane-test-desktop", 1); }

/// Points the user's configuration folder (Qt's own settings, such as the file dialog's
/// history) at a folder of the test program: a test must never write into the real one.
inline void KeepOffTheUsersConfig() {
  static const cv_testing::TempDir config;
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
}

inline QApplication& App() {
  KeepOffTheDesktop();
  KeepOffTheUsersConfig();
  static int argc = 1;
  static char name[] = "app_shell_tests";
  static char* argv[] = {name, nullptr};
  if (!AppSlot()) {
    AppSlot() = new QApplication(argc, argv);
    ::testing::AddGlobalTestEnvironment(new CQtTeardown);
  }
  return *AppSlot();
}

using cv_testing::TempDir;
using cv_testing::ReadFile;

/// Answers the next password prompt (476) as the operator does: types the text into 1507
/// and confirms with 1376. Another modal window in its place fails the test and is closed,
/// so the test goes on instead of waiting for ever.
inline void AnswerPassword(const QString& text) {
  QTimer::singleShot(0, [text] {
    QWidget* prompt = QApplication::activeModalWidget();
    if (!prompt) return;
    if (prompt->objectName() != "476") {
      ADD_FAILURE() << "the open window is " << prompt->objectName().toStdString() << ", not the password prompt 476";
      prompt->close();
      return;
    }
    if (auto* edit = prompt->findChild<QLineEdit*>("1507")) edit->setText(text);
    if (auto* ok = prompt->findChild<QPushButton*>("1376")) ok->click();
  });
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

/// The parameter files of the complete simulated machine, copied into dir.
inline void InstallSimulatedMachine(const std::filesystem::path& dir) {
  const std::filesystem::path source = std::filesystem::path(CV_TESTDATA) / "simulated-machine";
  for (const auto& entry : std::filesystem::directory_iterator(source)) {
    std::filesystem::copy_file(entry.path(), dir / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

/// dir/"data" made from the delivered schema script.
/// The administrator's and technician's password of a delivered database.
inline constexpr const char* kInitialPassword = "1234";

inline void MakeDatabase(const std::filesystem::path& dir) {
  const std::string schema = ReadFile(std::filesystem::path(CV_TESTDATA).parent_path() / "app" / "res" / "data.sql");
  ASSERT_FALSE(schema.empty());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "data").c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  // As scripts/make-database installs it: the administrator and the technician have the
  // initial password "1234" (kInitialPassword), stored as its digest.
  const std::string users = schema +
                            "\nUPDATE usr SET PassWord='81DC9BDB52D04DC20036DBD8313ED055' WHERE usrid IN (1, 2);\n";
  const int rc = sqlite3_exec(db, users.c_str(), nullptr, nullptr, &message);
  const std::string error = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << error;
}

/// Number of distinct colours of a picture (every other pixel).
inline int DistinctColours(const QImage& image) {
  std::vector<QRgb> seen;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) {
      const QRgb c = image.pixel(x, y);
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      if (seen.size() > 16) return static_cast<int>(seen.size());
    }
  }
  return static_cast<int>(seen.size());
}

/// Answers the engine's own message boxes while it lives, counting them: a drawing
/// the engine fails to read or write on the window thread is told in a box of its
/// own, beside the program's message.
class EngineBoxAnswerer {
 public:
  EngineBoxAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible() && box->objectName() == QStringLiteral("GxMessageBox")) {
          ++count_;
          box->accept();
        }
      }
    });
    timer_.start(20);
  }
  int Count() const { return count_; }

 private:
  QTimer timer_;
  int count_ = 0;
};

}  // namespace shell::test
