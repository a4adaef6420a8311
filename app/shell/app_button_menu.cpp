/*
 * Keeps the recent paths in a profile and builds the button's menu, whose actions all lead to Run.
 * Run calls the callbacks of TActions; after a successful open, or a save whose file exists, the
 * path goes to CRecentFileList, which writes the profile at once. RefreshRecent then copies the
 * list onto a fixed set of menu actions. A callback may be unset: its command then does nothing of
 * its own but still counts as handled.
 */
#include "app/shell/app_button_menu.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "platform/core/profile.h"

namespace {

constexpr const char* kRecentSection = "Recent File List";

// Indexes start at 0 and keys at 1: index 0 is "File1".
std::string RecentKey(int index) { return "File" + std::to_string(index + 1); }

}  // namespace

// An empty profile path keeps the list in memory only; Write checks for it too.
CRecentFileList::CRecentFileList(std::filesystem::path profile) : m_profile(std::move(profile)) {
  if (m_profile.empty()) return;
  for (int i = 0; i < kSize; ++i) {
    const std::string path = platform::profile::GetString(m_profile, kRecentSection, RecentKey(i).c_str(), "");
    // Blank and repeated entries are skipped and the gap closes: "a", "", "a", "b" loads as a, b.
    if (!path.empty() && std::find(m_files.begin(), m_files.end(), path) == m_files.end()) m_files.push_back(path);
  }
}

void CRecentFileList::Add(std::string path) {
  if (path.empty()) return;
  // Erasing before inserting moves a known path instead of repeating it: c added to a, b, c, d
  // gives c, a, b, d. A new path makes five, and the resize drops the oldest. The path is a copy
  // because a reference into m_files would change during the erase.
  m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
  m_files.insert(m_files.begin(), std::move(path));
  if (m_files.size() > static_cast<std::size_t>(kSize)) m_files.resize(kSize);
  Write();
}

void CRecentFileList::Remove(std::string path) {
  m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
  Write();
}

void CRecentFileList::Write() const {
  if (m_profile.empty()) return;
  // All the keys are written, unused ones as empty text; otherwise a path taken off the list would
  // come back at the next start.
  for (int i = 0; i < kSize; ++i) {
    const std::string path = i < static_cast<int>(m_files.size()) ? m_files[static_cast<std::size_t>(i)] : std::string();
    if (!platform::profile::WriteString(m_profile, kRecentSection, RecentKey(i).c_str(), path)) {
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "The recent files could not be written to %s",
                                        m_profile.string().c_str());
      // Stops at the first failure, so one failed write gives one warning; the list in memory
      // stays as it is.
      return;
    }
  }
}

CAppButtonMenu::CAppButtonMenu(int language, std::filesystem::path profile, TActions actions, QWidget* window)
    : QObject(window), m_nLanguage(language), m_actions(std::move(actions)), m_recent(std::move(profile)) {
  auto text = [language](const char* simplified, const char* english, const char* traditional) {
    return QString::fromUtf8(res::SelectLangText(language, simplified, english, traditional));
  };
  m_pButton = new QToolButton(window);
  m_pButton->setObjectName("AppButton");
  m_pButton->setText(text("文件", "File", "檔案"));
  m_pButton->setPopupMode(QToolButton::InstantPopup);
  m_pButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  m_pMenu = new QMenu(m_pButton);
  m_pButton->setMenu(m_pMenu);

  // The id is captured by value because the action fires long after this call has returned. It is
  // also the object name, by which an action can be looked up.
  auto add = [this](int id, const QString& caption, const QKeySequence& keys = QKeySequence()) {
    QAction* action = m_pMenu->addAction(caption);
    action->setObjectName(QString::number(id));
    if (!keys.isEmpty()) action->setShortcut(keys);
    connect(action, &QAction::triggered, this, [this, id] { Run(id); });
    return action;
  };
  QAction* open = add(ID_FILE_OPEN, text("打开...", "Open...", "開啟..."), QKeySequence(Qt::CTRL | Qt::Key_O));
  QAction* save = add(ID_FILE_SAVE, text("保存", "Save", "儲存"), QKeySequence(Qt::CTRL | Qt::Key_S));
  add(ID_FILE_SAVE_AS, text("另存为...", "Save As...", "另存新檔..."));
  m_pMenu->addSeparator();
  // The actions are made once, without captions, and their ids run on from ID_FILE_MRU_FILE1; Run
  // gets the list index back by subtraction.
  for (int i = 0; i < CRecentFileList::kSize; ++i) m_recentActions.push_back(add(ID_FILE_MRU_FILE1 + i, QString()));
  m_pMenu->addSeparator();
  add(ID_APP_EXIT, text("退出", "Exit", "結束"));
  // The keys work while the menu is closed: the window holds the actions too.
  for (QAction* keyed : {open, save}) {
    keyed->setShortcutContext(Qt::WindowShortcut);
    window->addAction(keyed);
  }
  connect(m_pMenu, &QMenu::aboutToShow, this, [this] { RefreshRecent(); });
  RefreshRecent();
}

bool CAppButtonMenu::Run(int id) {
  switch (id) {
    case ID_FILE_OPEN: {
      const std::string path = m_actions.askOpenPath ? m_actions.askOpenPath() : std::string();
      if (!path.empty()) OpenPath(path);
      return true;
    }
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
      // Calling an empty std::function would throw, so the callback is tested first.
      if (id == ID_FILE_SAVE ? static_cast<bool>(m_actions.save) : static_cast<bool>(m_actions.saveAs)) {
        (id == ID_FILE_SAVE ? m_actions.save : m_actions.saveAs)();
      }
      // The save callbacks return nothing, so the path is asked for afterwards and joins the list
      // only if a file exists there. The error code keeps the check from throwing.
      if (m_actions.documentPath) {
        const std::string path = m_actions.documentPath();
        std::error_code ec;
        if (!path.empty() && std::filesystem::exists(path, ec)) m_recent.Add(path);
      }
      RefreshRecent();
      return true;
    case ID_APP_EXIT:
      if (m_actions.exit) m_actions.exit();
      return true;
    default:
      break;
  }
  const int index = id - ID_FILE_MRU_FILE1;
  // An id in the range whose slot holds no file is still a menu command: it does nothing and
  // returns true.
  if (index < 0 || index >= CRecentFileList::kSize) return false;
  // A copy: the open reorders the list the path came from.
  if (index < static_cast<int>(m_recent.Files().size())) OpenPath(std::string(m_recent.Files()[static_cast<std::size_t>(index)]));
  return true;
}

void CAppButtonMenu::NoteOpened(const std::string& path) {
  m_recent.Add(path);
  RefreshRecent();
}

void CAppButtonMenu::OpenPath(const std::string& path) {
  if (!m_actions.open) return;
  // The document tells the operator why a file did not open; a recent file that no
  // longer exists leaves the list.
  if (m_actions.open(path)) {
    m_recent.Add(path);
  } else {
    std::error_code ec;
    // A file that exists but did not open stays listed.
    if (!std::filesystem::exists(path, ec)) m_recent.Remove(path);
  }
  RefreshRecent();
}

void CAppButtonMenu::RefreshRecent() {
  const std::vector<std::string>& files = m_recent.Files();
  // Goes over the actions and not the files, so that slots without a file are hidden again after a
  // removal.
  for (std::size_t i = 0; i < m_recentActions.size(); ++i) {
    QAction* action = m_recentActions[i];
    const bool used = i < files.size();
    action->setVisible(used);
    // The ampersand makes the digit the entry's access key: the first file shows as "1 path" and
    // answers to 1.
    if (used) action->setText(QString("&%1 %2").arg(i + 1).arg(QString::fromStdString(files[i])));
  }
}
