#pragma once
// The application button at the left of the ribbon and its menu: open a job, save it,
// save it under another name, the four files opened last, and leave the program.
// Ctrl+O and Ctrl+S reach the same commands from anywhere in the main window.

#include <QObject>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QToolButton;
class QWidget;

/// The framework's command ids of the menu.
enum : int {
  ID_FILE_OPEN = 57601,
  ID_FILE_SAVE = 57603,
  ID_FILE_SAVE_AS = 57604,
  ID_FILE_MRU_FILE1 = 57616,
  ID_APP_EXIT = 57665,
};

/// The files opened last, newest first, kept in the per-user profile.
class CRecentFileList {
 public:
  static constexpr int kSize = 4;
  explicit CRecentFileList(std::filesystem::path profile);
  const std::vector<std::string>& Files() const { return m_files; }
  /// Puts the path first (once) and writes the list.
  void Add(std::string path);
  /// Takes a path that no longer opens off the list.
  void Remove(std::string path);

 private:
  void Write() const;
  std::filesystem::path m_profile;
  std::vector<std::string> m_files;
};

class CAppButtonMenu : public QObject {
 public:
  struct TActions {
    /// Asks the operator for a file; empty when cancelled.
    std::function<std::string()> askOpenPath;
    /// Opens a file as the job: true when it opened.
    std::function<bool(const std::string& path)> open;
    std::function<void()> save;
    std::function<void()> saveAs;
    /// The document's path after a save (it joins the recent files).
    std::function<std::string()> documentPath;
    std::function<void()> exit;
  };

  /// language: 1 simplified, 2 traditional Chinese, else English. The shortcuts are
  /// installed on the window.
  CAppButtonMenu(int language, std::filesystem::path profile, TActions actions, QWidget* window);

  QToolButton* Button() const { return m_pButton; }
  QMenu* Menu() const { return m_pMenu; }
  const CRecentFileList& Recent() const { return m_recent; }
  /// Runs a command of the menu by its id; false for an id that is not one.
  bool Run(int id);
  /// A file was opened some other way (command line, drop, a production line): it
  /// joins the recent files.
  void NoteOpened(const std::string& path);

 private:
  void OpenPath(const std::string& path);
  void RefreshRecent();

  int m_nLanguage;
  TActions m_actions;
  CRecentFileList m_recent;
  QToolButton* m_pButton = nullptr;
  QMenu* m_pMenu = nullptr;
  std::vector<QAction*> m_recentActions;
};
