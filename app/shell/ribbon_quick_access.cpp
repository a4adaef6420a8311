/*
 * Reads a ribbon's numbered buttons as commands, lets the operator tick some of them, and shows
 * the ticked ones as a row of tool buttons. The button's object name is the command id throughout:
 * it is read from the ribbon, kept as item data in the dialog, and written to the profile as
 * comma-separated text. Both the stored list at start-up and a confirmed dialog choice pass
 * through Show, which drops ids the ribbon lacks, so m_commands matches the buttons on the bar.
 * Customise saves only after Show has done that filtering.
 */
#include "app/shell/ribbon_quick_access.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <sstream>

#include "app/res/string_table.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_user_level.h"
#include "app/shell/core/logger.h"
#include "platform/core/profile.h"

namespace {

constexpr const char* kQuickAccessSection = "Settings";
constexpr const char* kQuickAccessKey = "QuickAccessCommands";

// The texts go in as simplified, English, traditional, which is not the order of the language
// numbers (1 simplified, 2 traditional).
QString LangText(int language, const char* simplified, const char* english, const char* traditional) {
  return QString::fromUtf8(res::SelectLangText(language, simplified, english, traditional));
}

std::vector<int> ParseCommandList(const std::string& text) {
  std::vector<int> ids;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    try {
      std::size_t used = 0;
      const int id = std::stoi(item, &used);
      // stoi skips leading blanks but stops at the first character that is no digit, so the whole
      // item must be used up. "156, 40,40,7x,-3" gives 156 and 40: the repeat, the trailing letter
      // and the negative number are dropped.
      if (used == item.size() && id > 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    } catch (const std::exception&) {
      // A hand-edited entry that is no number is left out.
    }
  }
  return ids;
}

}  // namespace

std::vector<TRibbonCommand> RibbonCommands(const CFrameRibbon& ribbon) {
  std::vector<TRibbonCommand> commands;
  std::set<int> seen;
  for (int i = 0; i < ribbon.count(); ++i) {
    // The search covers nested children, so buttons inside groups on a page are found too.
    for (const QToolButton* button : ribbon.widget(i)->findChildren<QToolButton*>()) {
      bool numeric = false;
      const int id = button->objectName().toInt(&numeric);
      // Buttons whose object name is not a number are no commands. For a repeated id the first
      // button met supplies the caption.
      if (!numeric || !seen.insert(id).second) continue;
      commands.push_back({id, button->text()});
    }
  }
  return commands;
}

CRibbonCustomiseDlg::CRibbonCustomiseDlg(const std::vector<TRibbonCommand>& commands, const std::vector<int>& chosen,
                                         int language, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QString::number(ID_RIBBON_CUSTOMISE));
  setWindowTitle(LangText(language, "自定义快速访问工具栏", "Customize Quick Access Toolbar", "自訂快速存取工具列"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      LangText(language, "选择快速访问工具栏上的命令：", "Choose the commands of the Quick Access Toolbar:",
               "選擇快速存取工具列上的命令："),
      this));
  m_list = new QListWidget(this);
  m_list->setObjectName("RibbonCommands");
  for (const TRibbonCommand& command : commands) {
    // Passing m_list as parent appends the item, so rows keep the order of the commands; two-line
    // captions are joined into one.
    auto* item = new QListWidgetItem(QString(command.text).replace('\n', ' '), m_list);
    item->setData(Qt::UserRole, command.id);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    const bool on = std::find(chosen.begin(), chosen.end(), command.id) != chosen.end();
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  layout->addWidget(m_list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setObjectName("1");
  ok->setText(LangText(language, "确定", "OK", "確定"));
  QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
  cancel->setObjectName("2");
  cancel->setText(LangText(language, "取消", "Cancel", "取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Ids come back in row order, not in the order of the earlier choice: a stored "40,12" becomes 12,
// 40 after OK if the ribbon has 12 first.
std::vector<int> CRibbonCustomiseDlg::Chosen() const {
  std::vector<int> ids;
  for (int i = 0; i < m_list->count(); ++i)
    if (m_list->item(i)->checkState() == Qt::Checked) ids.push_back(m_list->item(i)->data(Qt::UserRole).toInt());
  return ids;
}

CQuickAccessBar::CQuickAccessBar(CFrameRibbon& ribbon, std::filesystem::path profile, int language, QWidget* parent)
    : QWidget(parent), m_ribbon(ribbon), m_profile(std::move(profile)), m_nLanguage(language) {
  setObjectName("QuickAccessBar");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  std::vector<int> stored;
  if (!m_profile.empty())
    stored = ParseCommandList(platform::profile::GetString(m_profile, kQuickAccessSection, kQuickAccessKey, ""));
  // Show adds to the layout made above, so it must come after it.
  Show(stored);
}

void CQuickAccessBar::Show(std::vector<int> ids) {
  // Deleted at once rather than later, so the old buttons have left the layout before new ones
  // with the same object names are added.
  for (QToolButton* old : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) delete old;
  // Only commands the ribbon still offers: a profile from another machine type may name
  // buttons this one took off.
  const std::vector<TRibbonCommand> offered = RibbonCommands(m_ribbon);
  m_commands.clear();
  for (int id : ids) {
    auto found = std::find_if(offered.begin(), offered.end(), [id](const TRibbonCommand& c) { return c.id == id; });
    // The id is dropped from the bar only; the profile text stays as it was until a choice is
    // confirmed.
    if (found == offered.end()) continue;
    m_commands.push_back(id);
    auto* button = new QToolButton(this);
    button->setObjectName(QString::number(id));
    button->setText(QString(found->text).replace('\n', ' '));
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this, id] {
      // Looked up at the click, because the constructor already makes buttons before the owner can
      // set onCommand.
      if (onCommand) onCommand(id);
    });
    layout()->addWidget(button);
  }
  adjustSize();
}

void CQuickAccessBar::Customise() {
  CRibbonCustomiseDlg dialog(RibbonCommands(m_ribbon), m_commands, m_nLanguage, window());
  if (dialog.exec() != QDialog::Accepted) return;
  Show(dialog.Chosen());
  std::string text;
  // The comma goes before each id but the first: 156 and 40 give "156,40", the form
  // ParseCommandList reads.
  for (int id : m_commands) text += (text.empty() ? "" : ",") + std::to_string(id);
  // The bar has already changed here, so with no profile or a failed write the new choice still
  // holds until the bar is destroyed.
  if (!m_profile.empty() && !platform::profile::WriteString(m_profile, kQuickAccessSection, kQuickAccessKey, text))
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "The quick-access commands could not be stored in %s",
                                      m_profile.string().c_str());
}
