// Every text the running program shows speaks the operator's language. Corvane starts
// on the simulated machine's data root in English, simplified and traditional Chinese;
// the test reads the main window (ribbon, panes, status bar, the application menu),
// both canvas menus, every window the dialog registry can make (shown, so that its lists
// fill), each tab page of each,
// the power check of the laser page, the high/low run's and the AOI window the process
// panel opens, the QR-code log the code window opens and the windows made outside the
// registry (About, login, logs, stop homing, sky writing, spiral, the fly window's
// advanced page, the grid calibration's log after a run); every window class of the
// sources is read or listed with the reason it cannot be. On the machine types 0, 2, 3
// and 5 it reads the windows their lines show (the line's own window, the IO window,
// the power check, and on 2 and 3 the device sheet); a run onto a limit switch shows
// the machine alarm window.
// It judges every caption, label, button, group box, column header, list entry, menu
// item, tooltip and status-bar message, the panes' titles, the cells of lists, tables
// and trees, the status bar's hints of actions and controls, the entries of editable
// combo boxes, the fields' placeholders and the menus a right click opens (on the panes'
// title bars, on controls that ask for their menu, on the program's own controls):
// - English: no Chinese character;
// - Chinese: no English word other than units, ids (capitals) and the names kept in
//   every language or in their window, and no text that is a table entry's English text;
// - traditional Chinese: no simplified character (OpenCC's simplified-to-traditional
//   conversion leaves the text as it is);
// - no push button, check box or radio button without a text or an icon, no label
//   without its text (but lamps and the value fields the program fills as it runs) and
//   no group box without its title.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <cstdio>
#include <cxxabi.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "app/editing/canvas_drills.h"
#include "app/params/device_para.h"
#include "app/process/alarm_info_dialog.h"
#include "app/process/process_dialog.h"
#include "app/process/progress_dialog.h"
#include "app/res/source_reading_test_support.h"
#include "app/res/view_commands.h"
#include "app/settings/laser_page.h"
#include "app/settings/power_check_dialog.h"
#include "app/shell/app_button_menu.h"
#include "app/shell/about_box.h"
#include "app/editing/dialogs/layer_para_dialog.h"
#include "app/editing/dialogs/sky_spiral_dialogs.h"
#include "app/editing/dialogs/value_dialogs.h"
#include "app/executor/dialogs/fly_cut_dialog.h"
#include "app/factory/cutting_done_dialog.h"
#include "app/factory/factory_services.h"
#include "app/factory/log_viewer_dialogs.h"
#include "app/factory/login_dialog.h"
#include "app/settings/global_para_page.h"
#include "app/shell/frame_user_level.h"
#include "app/shell/prompt_windows.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/language_judge.h"
#include "app/shell/main_frame.h"
#include "app/shell/panel_program_test.h"
#include "app/shell/program_test_fixture.h"
#include "app/shell/prompt_service.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "app/vision/locator.h"
#include "engine/api/vextral64.h"
#include "platform/core/profile.h"
#include "platform/machine/machine.h"

namespace {

using shell::test::CS2T;
using shell::test::EnglishWords;
using shell::test::HasChinese;

// A text as the operator reads it, with the place it was read.
struct TShownText {
  QString text;
  std::string where;
};

// Whole texts the program shows in one language in every interface, with the reason.
const std::map<QString, const char*>& KeptTexts() {
  static const std::map<QString, const char*> texts = {
      {"打开激光器", "the laser switch's caption, which the view reads to know the switch's state"},
      {"关闭激光器", "the laser switch's caption, which the view reads to know the switch's state"},
      {"扩展IO", "the extended IO window's caption is Chinese in every language"},
      {"Other", "process layer 43's name in every language"},
      {"Mark", "the fiducial layer's name in every language"},
      {"交叉填充", "the reel window's fill types are the same in every language"},
      {"单向填充", "the reel window's fill types are the same in every language"},
      {"圆填充", "the reel window's fill types are the same in every language"},
  };
  return texts;
}

// Controls whose entries are names, not texts (window and control as the reader names
// them), with the reason.
const std::map<std::string, const char*>& KeptControls() {
  static const std::map<std::string, const char*> controls = {
      {"window 602 QComboBox 1818 entry", "the code window's font list holds the engine's font names"},
      {"window operation log QComboBox 2177 entry",
       "the operation log's level filter lists the levels as the log stores them, whatever the interface language"},
  };
  return controls;
}

// Lists whose cells are records, not the program's texts (window, class and name of the
// list as the reader names it), with the reason: their cells are not read.
const std::map<std::string, const char*>& RecordLists() {
  static const std::map<std::string, const char*> lists = {
      {"main window COutputList 2",
       "the output pane lists the log as its writers wrote it: file readers' notes and start-up lines (\"App path:\", "
       "\"Ver:\") in English, device lines (\"测高仪器连接成功\") in Chinese, in every language"},
  };
  return lists;
}

// Texts one window shows in one language for every interface, with the reason.
const std::map<std::pair<std::string, QString>, const char*>& KeptWindowTexts() {
  static const std::map<std::pair<std::string, QString>, const char*> texts = {
      {{"window 626", "默认"}, "the default vision template's name, stored as it stands in every language"},
      {{"window 269", "默认参数"},
       "the default layer parameter set is listed by its stored name outside English, the name of its file"},
      {{"window 654", "默认参数"},
       "the default layer parameter set is listed by its stored name outside English, the name of its file"},
      {{"window 269", "Count"}, "the layer page's unit of its repeat and turn counts, the same in every language"},
      {{"window 654", "Count"}, "the layer page's unit of its repeat and turn counts, the same in every language"},
      {{"window 561", "Seed"}, "the seed stage of the AIO laser's current, named so in every language"},
      {{"window 295", "Seed"}, "the seed stage of the AIO laser's current, named so in every language"},
      {{"window 247", "Mark drill"}, "the add-to-locate-module window's traditional template keeps these texts of the simplified one"},
      {{"window 247", "Mark点模块："}, "the add-to-locate-module window's traditional template keeps these texts of the simplified one"},
      {{"window 247", "删除定位点"}, "the add-to-locate-module window's traditional template keeps these texts of the simplified one"},
      {{"window 247", "定位点添加"}, "the add-to-locate-module window's traditional template keeps these texts of the simplified one"},
      {{"window 247", "显示未添加模块孔"}, "the add-to-locate-module window's traditional template keeps these texts of the simplified one"},
      {{"window 247", "更新模块"}, "the add-to-locate-module window's traditional template keeps these texts of the simplified one"},
      {{"window 247", "添加选择切割孔"}, "the add-to-locate-module window's traditional template keeps these texts of the simplified one"},
      {{"window 247", "添加选择定位孔"}, "the add-to-locate-module window's traditional template keeps these texts of the simplified one"},
      {{"window 561", "当前位置"}, "the camera tab's safe-Z buttons read as in the simplified template in the traditional one"},
      {{"window 561", "移动"}, "the camera tab's safe-Z buttons read as in the simplified template in the traditional one"},
      {{"window 275", "发送"}, "the controller console's send button reads 发送 in the traditional template as well"},
  };
  return texts;
}

// English words one window shows inside its texts in every interface, with the reason.
const std::map<std::pair<std::string, QString>, const char*>& KeptWindowWords() {
  static const std::map<std::pair<std::string, QString>, const char*> words = {
      {{"main window", "Office"}, "the visual styles' names"},
      {{"main window", "Windows"}, "the visual styles' names"},
      {{"window 561", "Count"}, "the axis scales' unit, Count/mm, the same in every language"},
  };
  return words;
}

// Windows made in simplified Chinese only, shown so in every interface: their texts are
// judged as simplified Chinese in every language.
const std::map<std::string, const char*>& SimplifiedOnlyWindows() {
  static const std::map<std::string, const char*> windows = {
      {"window 238", "the interference move test exists in simplified Chinese only"},
      {"window 487", "the displacement sensor window exists in simplified Chinese only"},
      {"window 567", "the conveyor line's window exists in simplified Chinese only"},
      {"window 3334", "the database connection window has no other language version"},
      {"window 623", "the AOI window exists in simplified Chinese only"},
      {"window 408", "the QR-code log exists in simplified Chinese only"},
      {"window 2198", "the second scanner type's sky-writing window exists in simplified Chinese only"},
  };
  return windows;
}

// Labels that show a value the program fills as it runs, empty until then (window and
// the label's id), with the reason.
const std::map<std::pair<std::string, std::string>, const char*>& ValueFields() {
  static const std::map<std::pair<std::string, std::string>, const char*> fields = {
      {{"main window", "1963"}, "the panel's logo, a picture only when the program folder holds one"},
      {{"window 189", "1598"}, "the tip line shows the motor's state once a command runs"},
      {{"window 295", "1152"}, "the current ramp's progress, shown while a ramp runs"},
      {{"window 441", "1152"}, "the current ramp's progress, shown while a ramp runs"},
      {{"window 561", "1152"}, "the current ramp's progress, shown while a ramp runs"},
      {{"window 535", "-1"}, "the data optimisation's progress text, filled on each tick of its timer"},
  };
  return fields;
}

// Windows whose group boxes frame their controls without a title, as their templates do.
const std::map<std::string, const char*>& UntitledFrames() {
  static const std::map<std::string, const char*> windows = {
      {"main window", "the process panel's groups of buttons have no titles"},
      {"window 228", "the overall offset's own values sit in an untitled frame; only the scaling group has a title"},
      {"window 583", "the overall offset's own values sit in an untitled frame; only the scaling group has a title"},
      {"window 561", "the laser page frames its fields without a title"},
  };
  return windows;
}

// The block windows' grid cells are coloured squares standing for the job's blocks; they
// carry no text.
bool IsBlockGridCell(const QString& name) {
  static const QRegularExpression cell("^cell[0-9]+_[0-9]+$");
  return cell.match(name).hasMatch();
}

// Where the reader names a field's edit menu: Qt makes it in the interface language,
// whatever language its window is made in.
constexpr const char* kEditMenu = " edit menu";

// Reads every text a window shows: its caption, and its visible controls (the pages of
// tab and stacked widgets all, as the operator reaches each by its tab).
class CTextReader {
 public:
  std::vector<TShownText> texts;
  std::vector<std::string> emptyButtons;
  std::vector<std::string> emptyLabels;
  int windows = 0;

  // The window classes read: each window's own class and the dialog classes it holds
  // (its pages), with their Qt base classes.
  std::set<std::string> classes;

  void ReadWindow(QWidget* window, const std::string& name) {
    ++windows;
    NoteClass(window);
    for (QWidget* w : window->findChildren<QWidget*>())
      if (w->inherits("QDialog")) NoteClass(w);
    Add(window->windowTitle(), name + " caption");
    ReadChildren(window, name);
    OpenContextMenus(window, name);
  }

  // The menu a right click on the control opens, read and closed: the menus the program
  // builds on the click (a menu run in a loop of its own as much as a popup).
  void ReadClickMenu(const std::function<void()>& click, const std::string& where) {
    QTimer picker;
    picker.setInterval(10);
    QObject::connect(&picker, &QTimer::timeout, [&] { ReadShownMenu(where); });
    picker.start();
    click();
    QCoreApplication::processEvents();
    picker.stop();
    ReadShownMenu(where);
  }

  void ReadMenu(QMenu* menu, const std::string& where) {
    if (!menu || !m_menus.insert(menu).second) return;
    Add(menu->title(), where);
    for (QAction* action : menu->actions()) {
      if (action->isSeparator() || !action->isVisible()) continue;
      const std::string at = where + " > " + action->text().toStdString();
      Add(action->text(), at);
      Add(action->toolTip() == QString(action->text()).remove('&') ? QString() : action->toolTip(), at + " tooltip");
      ReadHints(action, at);
      if (action->menu()) ReadMenu(action->menu(), at);
    }
  }

  // What the status bar tells of an action while the pointer rests on it.
  void ReadHints(QAction* action, const std::string& where) {
    Add(action->statusTip(), where + " status tip");
    Add(action->whatsThis(), where + " what's this");
  }

  void Add(QString text, const std::string& where) {
    // Mnemonics and the key after a tab are no words.
    text.remove('&');
    const int tab = text.indexOf('\t');
    if (tab >= 0) text.truncate(tab);
    if (Qt::mightBeRichText(text)) text = QTextDocumentFragment::fromHtml(text).toPlainText();
    text = text.trimmed();
    if (!text.isEmpty()) texts.push_back({text, where});
  }

 private:
  void NoteClass(QWidget* w) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status);
    // Without its namespace, as the sources declare it.
    const auto unqualified = [](const std::string& n) { return n.substr(n.rfind(':') == std::string::npos ? 0 : n.rfind(':') + 1); };
    if (status == 0 && name) classes.insert(unqualified(name));
    std::free(name);
    for (const QMetaObject* meta = w->metaObject(); meta; meta = meta->superClass())
      classes.insert(unqualified(meta->className()));
  }

  void ReadChildren(QWidget* parent, const std::string& window) {
    const bool pages = qobject_cast<QStackedWidget*>(parent) != nullptr;
    for (QObject* object : parent->children()) {
      auto* w = qobject_cast<QWidget*>(object);
      if (!w) continue;
      if (auto* menu = qobject_cast<QMenu*>(w)) {
        ReadMenu(menu, window + " menu");
        continue;
      }
      if (w->isWindow()) continue;
      if (w->isHidden() && !pages) continue;
      ReadWidget(w, window);
      ReadChildren(w, window);
    }
  }

  void ReadWidget(QWidget* w, const std::string& window) {
    const std::string where = window + " " + w->metaObject()->className() + " " + w->objectName().toStdString();
    Add(w->toolTip(), where + " tooltip");
    Add(w->statusTip(), where + " status tip");
    Add(w->whatsThis(), where + " what's this");
    if (auto* dock = qobject_cast<QDockWidget*>(w)) Add(dock->windowTitle(), where + " title");
    if (auto* edit = qobject_cast<QLineEdit*>(w)) Add(edit->placeholderText(), where + " placeholder");
    if (auto* edit = qobject_cast<QTextEdit*>(w)) Add(edit->placeholderText(), where + " placeholder");
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) Add(edit->placeholderText(), where + " placeholder");
    if (auto* view = qobject_cast<QAbstractItemView*>(w); view && !qobject_cast<QHeaderView*>(w))
      ReadCells(view, where);
    if (auto* label = qobject_cast<QLabel*>(w)) {
      Add(label->text(), where);
      // Every label shows its text, but for lamps and colour squares (a label coloured by
      // its background) and the value fields the program fills as it runs.
      const bool coloured = w->autoFillBackground() || w->styleSheet().contains("background");
      if (label->text().trimmed().isEmpty() && label->pixmap().isNull() && !label->movie() && !coloured &&
          !ValueFields().count({window, w->objectName().toStdString()}))
        emptyLabels.push_back(where);
    }
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
      Add(box->title(), where);
      if (box->title().trimmed().isEmpty() && !UntitledFrames().count(window)) emptyLabels.push_back(where + " title");
    }
    if (auto* bar = qobject_cast<QStatusBar*>(w)) Add(bar->currentMessage(), where + " message");
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      Add(button->text(), where);
      const std::string kind = w->metaObject()->className();
      if (button->text().trimmed().isEmpty() && button->icon().isNull() && !qobject_cast<QTabBar*>(w->parentWidget()) &&
          kind != "QToolButton" && kind != "QTableCornerButton" && !IsBlockGridCell(w->objectName()))
        emptyButtons.push_back(where);
    }
    if (auto* bar = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < bar->count(); ++i) {
        Add(bar->tabText(i), where + " tab");
        Add(bar->tabToolTip(i), where + " tab tooltip");
      }
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      for (int i = 0; i < combo->count(); ++i) Add(combo->itemText(i), where + " entry");
    }
    if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model()) {
      const int count = header->orientation() == Qt::Horizontal ? header->model()->columnCount()
                                                                 : header->model()->rowCount();
      for (int i = 0; i < count; ++i)
        if (!header->isSectionHidden(i))
          Add(header->model()->headerData(i, header->orientation()).toString(), where + " column");
    }
    for (QAction* action : w->actions()) {
      if (action->isSeparator()) continue;
      ReadHints(action, where + " > " + action->text().toStdString());
      if (action->menu()) ReadMenu(action->menu(), where);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w))
      if (auto* tool = qobject_cast<QPushButton*>(button); tool && tool->menu()) ReadMenu(tool->menu(), where);
  }

  // The texts of a view's cells (shown and tooltip), as the program filled them; a tree's
  // rows below their parents too. Long lists are read to their first rows: the rows after
  // them are filled alike.
  void ReadCells(QAbstractItemView* view, const std::string& where) {
    QAbstractItemModel* model = view->model();
    if (!model || RecordLists().count(where)) return;
    constexpr int kRows = 60;
    std::function<void(const QModelIndex&, int)> read = [&](const QModelIndex& parent, int depth) {
      const int rows = std::min(model->rowCount(parent), kRows);
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < model->columnCount(parent); ++c) {
          const QModelIndex index = model->index(r, c, parent);
          const std::string at = where + " column " + std::to_string(c) + " cell";
          const QVariant shown = index.data(Qt::DisplayRole);
          if (shown.typeId() == QMetaType::QString) Add(shown.toString(), at);
          Add(index.data(Qt::ToolTipRole).toString(), at + " tooltip");
          if (c == 0 && depth < 4 && model->hasChildren(index)) read(index, depth + 1);
        }
    };
    read(view->rootIndex(), 0);
  }

  // Every control of the window that builds a menu on a right click, clicked on its first
  // row (item views) or its middle: the menus of custom context-menu requests and those of
  // the program's own controls' context-menu events.
  void OpenContextMenus(QWidget* window, const std::string& name) {
    static const QRegularExpression own("^C[A-Z]");
    // A main window's panes: a right click on a pane's title bar lists the panes to show.
    if (qobject_cast<QMainWindow*>(window)) {
      for (QDockWidget* dock : window->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!dock->isVisibleTo(window) || dock->isFloating() || dock->titleBarWidget()) continue;
        const QPoint at = dock->geometry().topLeft() + QPoint(dock->width() / 2, 4);
        ReadClickMenu(
            [&] {
              QContextMenuEvent click(QContextMenuEvent::Mouse, at, window->mapToGlobal(at));
              static_cast<QObject*>(window)->event(&click);
            },
            name + " " + dock->objectName().toStdString() + " title bar menu");
      }
    }
    // A menu opened here may take away a widget listed before it (a menu made anew on each
    // click deletes the last one): each is watched, and one gone is passed over.
    std::vector<QPointer<QWidget>> widgets;
    for (QWidget* w : window->findChildren<QWidget*>()) widgets.emplace_back(w);
    for (const QPointer<QWidget>& watched : widgets) {
      QWidget* w = watched.data();
      if (!w || w->window() != window || !w->isVisibleTo(window)) continue;
      const bool custom = w->contextMenuPolicy() == Qt::CustomContextMenu;
      // The fields' edit menus are Qt's own; a spin box's field shows its box's menu.
      const bool field = qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                         qobject_cast<QAbstractSpinBox*>(w) ||
                         (qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()));
      const bool handler = w->contextMenuPolicy() == Qt::DefaultContextMenu &&
                           (field || own.match(w->metaObject()->className()).hasMatch());
      if (!custom && !handler) continue;
      auto* view = qobject_cast<QAbstractItemView*>(w);
      QWidget* target = view ? view->viewport() : w;
      QPoint at = target->rect().center();
      if (view && view->model() && view->model()->rowCount() > 0 && view->model()->columnCount() > 0)
        at = view->visualRect(view->model()->index(0, 0)).center();
      const std::string where = name + " " + w->metaObject()->className() + " " + w->objectName().toStdString() +
                                (field && !custom ? std::string(kEditMenu) : std::string(" menu"));
      ReadClickMenu(
          [&] {
            if (custom) {
              emit w->customContextMenuRequested(at);
            } else {
              // Straight to the control: its handler, not a parent's. A scroll area takes
              // the menu key's request itself (a mouse's goes through its viewport).
              const auto reason =
                  qobject_cast<QAbstractScrollArea*>(w) ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse;
              QContextMenuEvent click(reason, at, target->mapToGlobal(at));
              static_cast<QObject*>(w)->event(&click);
            }
          },
          where);
    }
  }

  // The menu open now, read whole and closed. Each click makes its menu anew (one may
  // take the place of a menu read before): none is taken for one read already.
  void ReadShownMenu(const std::string& where) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    std::set<QMenu*> read;
    std::swap(read, m_menus);
    ReadMenu(menu, where);
    std::swap(read, m_menus);
    menu->close();
  }

  std::set<QMenu*> m_menus;
};

// What the test found in each language, over the runs of this process.
struct TFigures {
  int wrong[3] = {-1, -1, -1};
  int windows = 0;
  int allowed = 0;
};
TFigures& Figures() {
  static TFigures figures;
  return figures;
}

// The wrong texts of what the reader read: each once per window. Every wrong text fails.
struct TJudgement {
  int total = 0;    // wrong texts and buttons without their text
  int allowed = 0;  // texts kept in one language as their window or text is
};
TJudgement JudgeTexts(const CTextReader& reader, int language) {
  TJudgement result;
  CS2T s2t;
  EXPECT_TRUE(s2t.Ok()) << "OpenCC's s2t configuration";
  if (!s2t.Ok()) return result;
  std::map<std::string, std::map<QString, std::string>> wrong;  // window -> text -> why
  for (const TShownText& shown : reader.texts) {
    if (KeptTexts().count(shown.text) || KeptControls().count(shown.where)) {
      ++result.allowed;
      continue;
    }
    const std::string window = shown.where.substr(0, shown.where.find(' ', shown.where.find(' ') + 1));
    if (KeptWindowTexts().count({window, shown.text})) {
      ++result.allowed;
      continue;
    }
    const bool simplifiedOnly =
        SimplifiedOnlyWindows().count(window) != 0 && shown.where.find(kEditMenu) == std::string::npos;
    if (simplifiedOnly && language != 1 && HasChinese(shown.text)) ++result.allowed;
    const int judged = simplifiedOnly ? 1 : language;
    std::string why;
    if (judged != 1 && judged != 2) {
      if (HasChinese(shown.text)) why = "Chinese in the English interface";
    } else {
      QStringList words = EnglishWords(shown.text);
      words.removeIf([&](const QString& w) { return KeptWindowWords().count({window, w}) != 0; });
      if (!words.isEmpty()) why = "English word(s) " + words.join(' ').toStdString();
      if (shell::test::EnglishOnlyTexts().count(shown.text)) why += (why.empty() ? "" : "; ") + std::string("the English text");
      if (judged == 2) {
        const QString simplified = s2t.Simplified(shown.text);
        if (!simplified.isEmpty()) why += (why.empty() ? "" : "; ") + ("simplified " + simplified.toStdString());
      }
    }
    if (why.empty()) continue;
    wrong[window].emplace(shown.text, shown.where + ": " + why);
  }
  for (const std::string& where : reader.emptyButtons) ADD_FAILURE() << "a button without its text: " << where;
  for (const std::string& where : reader.emptyLabels) ADD_FAILURE() << "a label or group box without its text: " << where;

  result.total = static_cast<int>(reader.emptyButtons.size() + reader.emptyLabels.size());
  for (const auto& [window, texts] : wrong) {
    result.total += static_cast<int>(texts.size());
    for (const auto& [text, why] : texts) ADD_FAILURE() << '"' << text.toStdString() << "\" in " << why;
  }
  return result;
}

// The test board opened in the program, its main window shown.
void OpenBoardShown(CCorvaneProgram& program) {
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program.OpenDocumentFile(gerber), 1);
  program.Frame().resize(1400, 900);
  program.Frame().show();
  QCoreApplication::processEvents();
}

// The program on the simulated machine's data root in a language and on a machine type.
class CLanguageProgramTest : public shell::test::QuietProgramTest {
 protected:
  void Prepare(int language, int machineType) {
    std::string sys = shell::test::ReadFile(home / "PrefSys.ini");
    sys = std::regex_replace(sys, std::regex("Language=\\d"), "Language=" + std::to_string(language));
    shell::test::WriteFile(home / "PrefSys.ini", sys);
    SetMachineType(machineType);
    // A detector: the laser page offers its power check.
    ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseDetector", "1"));
    // A displacement sensor: the camera page offers its window.
    ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseDisplacementSensor", "1"));
  }
  void SetMachineType(int type) {
    std::string dev = shell::test::ReadFile(home / "PrefDev.ini");
    dev = std::regex_replace(dev, std::regex("AxisCtrlMode=[0-9]"), "AxisCtrlMode=" + std::to_string(type));
    shell::test::WriteFile(home / "PrefDev.ini", dev);
  }
  void TearDown() override {
    made.clear();
    QuietProgramTest::TearDown();
  }

  // The canvas menu as a right click at the spot opens it.
  void ReadCanvasMenu(CTextReader& reader, const std::string& name) {
    CCorvaneApp& app = program->App();
    program->View().OnRButtonDown(app.LayerTable().Window(), nullptr, nullptr, 0, 0, 0, 0, 20, 30);
    QMenu* menu = program->View().ContextMenu();
    ASSERT_NE(menu, nullptr) << name;
    reader.ReadMenu(menu, name);
    menu->hide();
  }

  // The power check the laser page's power-test button opens (its template follows the
  // machine type).
  void ReadPowerCheck(CTextReader& reader, QWidget* frame, bool wholeSheet = false) {
    QPointer<QWidget> sheet = CDialogRegistry::Instance().Create(IDD_DEVICE_PARAMETER, frame);
    ASSERT_NE(sheet, nullptr);
    sheet->setParent(nullptr);
    made.emplace_back(sheet.data());
    if (wholeSheet) {
      // The device sheet, all its pages, as this machine type shows it.
      sheet->show();
      QCoreApplication::processEvents();
      reader.ReadWindow(sheet, "window 561");
      sheet->hide();
    }
    auto* laser = sheet->findChild<CLaserSettingDialog*>();
    ASSERT_NE(laser, nullptr);
    auto* test = laser->findChild<QPushButton*>("1377");
    ASSERT_NE(test, nullptr);
    ASSERT_FALSE(test->isHidden()) << "the power test is offered with a detector";
    test->click();
    QCoreApplication::processEvents();
    auto* check = laser->findChild<CPowerCheckNewDlg*>();
    ASSERT_NE(check, nullptr);
    reader.ReadWindow(check, "window " + check->objectName().toStdString());
  }

  // The windows the operator opens from other windows: the process panel's button 1377
  // opens the high/low run's window on a high/low machine and the AOI window on a
  // machine with an AOI station; the code window's Log opens the QR-code log.
  void ReadCommandWindows(CTextReader& reader, CMainFrame& frame) {
    auto shownWindow = [](const QString& name) -> QWidget* {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
      return nullptr;
    };
    ASSERT_NE(frame.Panel(), nullptr);
    auto* special = frame.Panel()->findChild<QPushButton*>("1377");
    ASSERT_NE(special, nullptr);
    ASSERT_FALSE(special->isHidden()) << "a high/low machine shows the panel's button";
    special->click();
    QCoreApplication::processEvents();
    QWidget* highLow = shownWindow("624");
    ASSERT_NE(highLow, nullptr) << "the high/low run's window";
    reader.ReadWindow(highLow, "window 624");
    highLow->hide();

    TDeviceParaInfo& dev = program->App().Params().DevicePara.Info;
    dev.HighAndLowPowerMirror = 0;
    dev.HaveAoiCheck = 1;
    special->click();
    QCoreApplication::processEvents();
    QWidget* aoi = shownWindow("CAoiParaDlg");
    ASSERT_NE(aoi, nullptr) << "the AOI window";
    reader.ReadWindow(aoi, "window 623");
    aoi->hide();

    ASSERT_TRUE(program->View().Dispatch(ID_QRCODE));
    QCoreApplication::processEvents();
    QWidget* code = program->View().Dialogs().Find("CCodeParaDlg");
    ASSERT_NE(code, nullptr);
    // The view keeps the code window under its dialog class's name.
    reader.ReadWindow(code, "window 602");
    reader.classes.insert("CCodeParaDlg");
    auto* log = code->findChild<QPushButton*>("1885");
    ASSERT_NE(log, nullptr);
    log->click();
    QCoreApplication::processEvents();
    QWidget* qrLog = shownWindow("408");
    ASSERT_NE(qrLog, nullptr) << "the QR-code log";
    reader.ReadWindow(qrLog, "window 408");
    qrLog->hide();
    code->hide();
  }

  // A modal window the program runs: read from the loop it runs, then closed.
  void ReadModal(CTextReader& reader, const std::function<void()>& open, const std::string& name) {
    bool read = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (read || !modal || !modal->isVisible()) return;
      read = true;
      reader.ReadWindow(modal, name);
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    poll.start(10);
    open();
    poll.stop();
    EXPECT_TRUE(read) << name;
  }

  // A window a button opens as a child window of its page, read and hidden.
  template <class TWindow>
  void ReadOpened(CTextReader& reader, QWidget* page, const char* button, const std::string& name) {
    auto* press = page->findChild<QPushButton*>(button);
    ASSERT_NE(press, nullptr) << name;
    EXPECT_FALSE(press->isHidden()) << name << ": the operator reaches its button";
    press->click();
    QCoreApplication::processEvents();
    auto* window = page->findChild<TWindow*>();
    ASSERT_NE(window, nullptr) << name;
    reader.ReadWindow(window, name);
    window->hide();
    QCoreApplication::processEvents();
  }

  // The windows the program makes outside the registry, each as the operator opens it:
  // the About box (the ribbon's Help > About), the login (Login during work), the
  // operation and production logs, the stop-homing window (a window of the main frame
  // that each homing shows), the layer
  // window's sky-writing windows (one per scanner type) and spiral window, the grid
  // calibration's log, the fly window's advanced page; and those a run or a prompt
  // opens: the settings password, the cutting-done tips and the deformation window.
  void ReadOwnWindows(CTextReader& reader, CMainFrame& frame) {
    ASSERT_NE(frame.Ribbon(), nullptr);
    QToolButton* about = frame.Ribbon()->Button(ID_APP_ABOUT);
    ASSERT_NE(about, nullptr);
    ReadModal(reader, [about] { about->click(); }, "window 100");
    ReadModal(reader, [&frame] { frame.OnCommand(ID_LOGIN_DURING_WORK); }, "window login");
    ReadModal(reader, [&frame] { frame.OnCommand(ID_RIBBON_CUSTOMISE); }, "window ribbon customise");
    ReadModal(reader, [&frame] { AskSettingsPassword(&frame); }, "window password");
    CParaStore& params = program->App().Params();
    ReadModal(
        reader,
        [&] {
          CCuttingDoneTipsDialog tips("board.gbr", "00:01:02", params.Settings.Info.Language,
                                      params.GlobalPara.Info.FacilitatePrintingOnCutFinished != 0, &frame);
          tips.exec();
        },
        "window cutting done");

    // The operation log and the production log (this one after the login it asks for).
    auto* factory = frame.findChild<CFactoryServices*>();
    ASSERT_NE(factory, nullptr);
    factory->ShowOperationLog();
    QCoreApplication::processEvents();
    auto* opLog = frame.findChild<COpLogDialog*>();
    ASSERT_NE(opLog, nullptr);
    reader.ReadWindow(opLog, "window operation log");
    opLog->hide();
    QTimer letIn;
    QObject::connect(&letIn, &QTimer::timeout, [] {
      if (auto* login = qobject_cast<CCutRecPswDlg*>(QApplication::activeModalWidget())) login->done(QDialog::Accepted);
    });
    letIn.start(10);
    factory->ShowProductionLog();
    letIn.stop();
    QCoreApplication::processEvents();
    auto* capLog = frame.findChild<CCapLogDialog*>();
    ASSERT_NE(capLog, nullptr);
    reader.ReadWindow(capLog, "window production log");
    capLog->hide();

    auto* stopHome = frame.findChild<StopReturnHomeDlg*>();
    ASSERT_NE(stopHome, nullptr);
    stopHome->show();
    QCoreApplication::processEvents();
    reader.ReadWindow(stopHome, "window 660");
    stopHome->hide();

    auto* deformation = new ShowOffsetDialog(frame.Panel());
    deformation->setWindowFlag(Qt::Window);
    deformation->UpdateDisplay();
    deformation->show();
    QCoreApplication::processEvents();
    reader.ReadWindow(deformation, "window 232");
    delete deformation;

    ASSERT_TRUE(program->View().Dispatch(ID_LAYER_PARA));
    QCoreApplication::processEvents();
    auto* layers = dynamic_cast<CLayerParaDlg*>(program->View().Dialogs().Find("CLayerParaDlg"));
    ASSERT_NE(layers, nullptr);
    auto* page = qobject_cast<CGlobalParaPage*>(layers->Tabs()->widget(0));
    ASSERT_NE(page, nullptr);
    // Each scanner type has its own sky-writing window.
    auto& scanner = params.DevicePara.Info.ScanerType;
    const int type = scanner.Get();
    scanner = 0;
    ASSERT_NO_FATAL_FAILURE(ReadOpened<CSkyWritingSmoothDlg>(reader, page, "1376", "window 569"));
    scanner = 1;
    ASSERT_NO_FATAL_FAILURE(ReadOpened<CSkyWritingDlg>(reader, page, "1376", "window 2198"));
    scanner = type;
    ASSERT_NO_FATAL_FAILURE(ReadOpened<CSpiralDlg>(reader, page, "2067", "window 592"));
    layers->hide();

    // The grid calibration's log as a run of one point fills it.
    ASSERT_TRUE(program->View().Dispatch(ID_BTN_DISTRICTCALI));
    QCoreApplication::processEvents();
    auto* grid = dynamic_cast<CPlatTwoDimensionCaliDlg*>(program->View().Dialogs().Find("CPlatTwoDimensionCaliDlg"));
    ASSERT_NE(grid, nullptr);
    for (const auto& [id, value] : {std::pair{"1311", "1"}, std::pair{"1309", "1"}})
      grid->findChild<QLineEdit*>(id)->setText(value);
    grid->findChild<QPushButton*>("1294")->click();
    ASSERT_TRUE(shell::test::WaitUntil([&] { return !grid->IsRunning(); }, 60000));
    QCoreApplication::processEvents();
    auto* log = grid->findChild<QTextEdit*>("1288");
    ASSERT_NE(log, nullptr);
    EXPECT_GE(log->document()->blockCount(), 4) << log->toPlainText().toStdString();
    for (const QString& line : log->toPlainText().split('\n')) reader.Add(line, "window 1990 log line");
    grid->hide();

    ASSERT_TRUE(program->View().Dispatch(ID_BTN_FLYCUTPARA));
    QCoreApplication::processEvents();
    QWidget* fly = program->View().Dialogs().Find("CFlyCutParameterDlg");
    ASSERT_NE(fly, nullptr);
    ASSERT_NO_FATAL_FAILURE(ReadOpened<CFlyAdvanceParaDlg>(reader, fly, "2568", "window 648"));
    fly->hide();
  }

  std::vector<std::unique_ptr<QWidget>> made;
};

// The window classes of the program that no reading here opens, with the reason; every
// other window class in the program's sources must be read (a new window fails until it
// is read or listed here).
const std::map<std::string, const char*>& UnreadWindowClasses() {
  static const std::map<std::string, const char*> classes = {
      {"CAlarmInfoDlg", "read by the alarm window test, which runs a job onto a limit switch"},
      {"CCleanCutDlg", "the global page's Clean button is always hidden"},
      {"CPowerMapDialog", "the laser page's power map button is always hidden"},
  };
  return classes;
}

// Every window class in the program's sources: the classes deriving from QDialog or
// QMainWindow, and from those.
std::set<std::string> SourceWindowClasses() {
  static const std::regex declared(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:\w+::)*(\w+))");
  std::multimap<std::string, std::string> derived;  // base -> class
  res::source_test::ForEachAppSource([&](const std::string&, const std::string& text) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), declared); it != std::sregex_iterator(); ++it)
      derived.emplace((*it)[2].str(), (*it)[1].str());
  });
  std::set<std::string> classes;
  std::vector<std::string> bases = {"QDialog", "QMainWindow"};
  while (!bases.empty()) {
    const std::string base = bases.back();
    bases.pop_back();
    const auto [from, to] = derived.equal_range(base);
    for (auto it = from; it != to; ++it)
      if (classes.insert(it->second).second) bases.push_back(it->second);
  }
  return classes;
}

class InterfaceLanguage : public CLanguageProgramTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    CLanguageProgramTest::SetUp();
    // A dual-platform line: the view makes the line's window at start.
    ASSERT_NO_FATAL_FAILURE(Prepare(GetParam(), 1));
    // Two cameras of different magnification: the process panel offers the high/low
    // run's window; a QR-code station: the code window offers its log.
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "HighAndLowPowerMirror", "1"));
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "HaveQRCode", "1"));
    // The board split into blocks on opening: its drills are the fiducials' candidates.
    ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "AutoSplitBlock", "1"));
    // The global page offers the spiral window.
    ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseSpiralCut", "1"));
  }
};

TEST_P(InterfaceLanguage, EveryWindowAndMenuSpeaksTheInterfaceLanguage) {
  const int language = GetParam();
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  ASSERT_EQ(program->App().Params().Settings.Info.Language.Get(), language);
  CMainFrame& frame = program->Frame();
  // The panel's set-up windows are the administrator's.
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  ASSERT_NO_FATAL_FAILURE(OpenBoardShown(*program));

  // Four of the board's drills on the fiducial layer: the panel's mark list lists them and
  // offers its menu on their rows.
  int fiducials = 0;
  for (const auto& block : program->Doc().m_jobData.m_blockData.m_seqBlocks)
    for (const Handle(GxEntity)& e : block->m_seqDrill) {
      Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
      if (!d.IsNull() && d->LinkId() != 0 && fiducials < 4) {
        d->m_nLayerId = 7;
        ++fiducials;
      }
    }
  ASSERT_EQ(fiducials, 4);
  ASSERT_NE(frame.Panel(), nullptr);
  frame.Panel()->onCommand(1031, false);
  ASSERT_EQ(program->App().Locator().BuildMarkList(1), 4);
  auto* markList = frame.Panel()->findChild<QAbstractItemView*>("1034");
  ASSERT_NE(markList, nullptr);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return markList->model()->rowCount() == 4; }, 5000));

  CTextReader reader;
  // The main window (with the mark list's menu), its application menu and the canvas
  // menus without and with a selection.
  reader.ReadWindow(&frame, "main window");
  // The status bar's progress box as a finished run leaves it: painted, not a label.
  frame.HandleMessage({WM_SET_PROGRESS, static_cast<uint64_t>(-1), 0});
  ASSERT_NE(frame.StatusBarEx(), nullptr);
  reader.Add(frame.StatusBarEx()->ProgressText(), "main window status bar progress");
  if (frame.AppMenu()) reader.ReadMenu(frame.AppMenu()->Menu(), "application menu");
  ASSERT_NO_FATAL_FAILURE(ReadCanvasMenu(reader, "canvas menu"));
  Handle(DVDrill) drill;
  ForEachJobDrill(program->Doc().m_jobData, [&drill](const Handle(DVDrill)& d) {
    if (drill.IsNull() && d->m_hEntity) drill = d;
  });
  ASSERT_FALSE(drill.IsNull());
  ASSERT_EQ(gxBlockSelectEnt(ShownBlock(program->App().LayerTable().Window()), drill->m_hEntity, 1), 1);
  ASSERT_NO_FATAL_FAILURE(ReadCanvasMenu(reader, "selection menu"));

  // Every window the program can make; the line window the view made at start is one.
  CDialogRegistry& registry = CDialogRegistry::Instance();
  const std::vector<int> templates = registry.Registered();
  ASSERT_GT(templates.size(), 50u);
  for (int id : templates) {
    // The windows that work on the drawing are made as children of the view.
    QPointer<QWidget> window = registry.Create(id, &frame);
    if (!window) window = registry.Create(id, &program->View());
    if (!window) {
      ADD_FAILURE() << "registered window " << id << " cannot be made";
      continue;
    }
    window->setParent(nullptr);
    made.emplace_back(window.data());
    // Shown, as the operator sees it: lists and tables fill as their window shows.
    window->show();
    QCoreApplication::processEvents();
    if (window) reader.ReadWindow(window, "window " + std::to_string(id));
    if (window) window->hide();
    QCoreApplication::processEvents();
    if (!window) made.back().release();
  }

  // The power check, opened from the laser page.
  ASSERT_NO_FATAL_FAILURE(ReadPowerCheck(reader, &frame));
  ASSERT_NO_FATAL_FAILURE(ReadCommandWindows(reader, frame));
  ASSERT_NO_FATAL_FAILURE(ReadOwnWindows(reader, frame));

  // No window class of the program escapes the reading.
  const std::set<std::string> sourceClasses = SourceWindowClasses();
  EXPECT_GT(sourceClasses.size(), 50u);
  for (const std::string& name : sourceClasses)
    if (!reader.classes.count(name) && !UnreadWindowClasses().count(name))
      ADD_FAILURE() << "window class " << name << " is neither read nor listed with the reason it cannot be";

  const TJudgement judged = JudgeTexts(reader, language);
  const int total = judged.total, allowed = judged.allowed;

  TFigures& figures = Figures();
  const int index = language == 1 ? 1 : language == 2 ? 2 : 0;
  figures.wrong[index] = total;
  figures.windows += reader.windows;
  figures.allowed += allowed;
  auto shown = [](int n) { return n < 0 ? std::string("-") : std::to_string(n); };
  std::printf("wrong language: %s in English, %s in simplified, %s in traditional; %d windows read, %d allowed\n",
              shown(figures.wrong[0]).c_str(), shown(figures.wrong[1]).c_str(), shown(figures.wrong[2]).c_str(),
              figures.windows, figures.allowed);
  std::fflush(stdout);
}

INSTANTIATE_TEST_SUITE_P(Languages, InterfaceLanguage, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? "Simplified" : info.param == 2 ? "Traditional" : "English";
                         });

// The machine alarm window: X's positive limit switch lies short of the board, so the
// move to the first block of a run runs onto it and the program shows its alarm window.
class AlarmWindowLanguage : public shell::test::PanelProgramTest, public ::testing::WithParamInterface<int> {
 protected:
  // Scripted boxes, but the alarm in the program's own window.
  class CBoxesWithAlarmWindow : public CScriptedPrompts {
   public:
    void ShowAlarm(const std::string& headline, const std::string& detail) override {
      QtPromptService().ShowAlarm(headline, detail);
    }
  };

  void SetUp() override {
    ProgramTest::SetUp();
    QtPromptService();  // made on the window thread
    options.prompts = &boxes;
    options.showSplash = false;
    std::string sys = shell::test::ReadFile(home / "PrefSys.ini");
    sys = std::regex_replace(sys, std::regex("Language=\\d"), "Language=" + std::to_string(GetParam()));
    shell::test::WriteFile(home / "PrefSys.ini", sys);
    ASSERT_NO_FATAL_FAILURE(shell::test::PutXLimitShortOfTheBoard(home.Path()));
    platform::machine::Machine::Instance().ClearMarked();
  }

  CBoxesWithAlarmWindow boxes;
};

TEST_P(AlarmWindowLanguage, TheMachineAlarmWindowSpeaksTheInterfaceLanguage) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  ASSERT_EQ(program->App().Params().Settings.Info.Language.Get(), GetParam());
  CMainFrame& frame = program->Frame();
  ASSERT_NO_FATAL_FAILURE(OpenBoardShown(*program));

  CTextReader reader;
  bool read = false;
  QTimer confirm;
  QObject::connect(&confirm, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (read || !dynamic_cast<CAlarmInfoDlg*>(w) || !w->isVisible()) continue;
      read = true;
      reader.ReadWindow(w, "window 585");
      w->findChild<QAbstractButton*>("1")->click();
    }
  });
  confirm.start(10);
  Click(frame.Ribbon()->Button(shell::test::kSelectAllButton));
  QCoreApplication::processEvents();
  Click(PanelButton(shell::test::kStart));
  ASSERT_TRUE(shell::test::WaitUntil([&] { return read; }, 120000)) << "the alarm window comes";
  ASSERT_TRUE(shell::test::WaitUntil([&] { return PanelAtRest(); }, shell::test::kRunTimeoutMs)) << "the job ends";
  confirm.stop();

  const TJudgement judged = JudgeTexts(reader, GetParam());
  std::printf("alarm window, language %d: %d wrong texts, %zu texts read\n", GetParam(), judged.total,
              reader.texts.size());
  std::fflush(stdout);
}

INSTANTIATE_TEST_SUITE_P(Languages, AlarmWindowLanguage, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? "Simplified" : info.param == 2 ? "Traditional" : "English";
                         });

// The other machine types' lines: the window the line's command opens (the automated
// lines' windows, the reel window), the IO window of the type and the power check.
class LineWindowLanguage : public CLanguageProgramTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  void SetUp() override {
    CLanguageProgramTest::SetUp();
    const auto [language, machineType] = GetParam();
    ASSERT_NO_FATAL_FAILURE(Prepare(language, machineType));
    // Machine type 0 shows its automated line only when the line is in use.
    ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseAutoStardardCut", "1"));
  }
};

TEST_P(LineWindowLanguage, TheLineWindowsOfTheMachineTypeSpeakTheInterfaceLanguage) {
  const auto [language, machineType] = GetParam();
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  ASSERT_EQ(program->App().Params().DevicePara.Info.AxisCtrlMode.Get(), machineType);
  CMainFrame& frame = program->Frame();
  frame.show();
  QCoreApplication::processEvents();

  for (int command : {ID_CAP_PARA, ID_BTN_IOSTATE}) {
    ASSERT_TRUE(program->View().Dispatch(command)) << command;
    QCoreApplication::processEvents();
  }
  CTextReader reader;
  std::set<std::string> shown;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window == &frame || !window->isVisible() || qobject_cast<QMenu*>(window)) continue;
    const std::string name = "window " + window->objectName().toStdString();
    shown.insert(name);
    reader.ReadWindow(window, name);
  }
  const char* line = machineType == 0 ? "window 505" : machineType == 5 ? "window 567" : "window 418";
  EXPECT_EQ(shown.count(line), 1u) << "the line's window";
  // The machines with pull axes: the device sheet's motor page lists them.
  const bool pulls = machineType == 2 || machineType == 3;
  ASSERT_NO_FATAL_FAILURE(ReadPowerCheck(reader, &frame, pulls));
  if (pulls) {
    const char* pull = language == 1 || language == 2 ? "拉料" : "Pull ";
    EXPECT_TRUE(std::any_of(reader.texts.begin(), reader.texts.end(), [&](const TShownText& t) {
      return t.where.starts_with("window 561") && t.text.startsWith(QString::fromUtf8(pull));
    })) << "the motor page's pull axes";
  }

  const TJudgement judged = JudgeTexts(reader, language);
  std::string names;
  for (const std::string& name : shown) names += " " + name.substr(name.find(' ') + 1);
  std::printf("machine type %d, language %d: %d wrong texts in %d windows (%s and the power check), %d allowed\n",
              machineType, language, judged.total, reader.windows, names.c_str() + 1, judged.allowed);
  std::fflush(stdout);
}

INSTANTIATE_TEST_SUITE_P(MachineTypes, LineWindowLanguage,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(0, 2, 3, 5)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           const int language = std::get<0>(info.param);
                           return std::string(language == 1 ? "Simplified" : language == 2 ? "Traditional" : "English") +
                                  "Type" + std::to_string(std::get<1>(info.param));
                         });

// The fly-cutting window (615) on a controller with the two-dimensional board: its switch
// row and both tabs, the second tab the two-dimensional page (573), opened by the view's
// command as the operator opens it.

// Texts the two-dimensional page shows in one language in every interface, with the reason.
const std::map<QString, const char*>& FlyPageKeptTexts() {
  static const std::map<QString, const char*> texts = {
      {"红光开", "the red light's caption, which the page compares to know which action the button offers next"},
      {"红光关", "the red light's caption, which the page compares to know which action the button offers next"},
  };
  return texts;
}

class FlyWindowLanguage : public CLanguageProgramTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    CLanguageProgramTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Prepare(GetParam(), 0));
    // A controller whose version reply names the two-dimensional board ("…5-S]").
    platform::varnel::SimController::Get(1).SetVersionWord("A0805-S");
  }
};

TEST_P(FlyWindowLanguage, BothTabsOfTheFlyWindowSpeakTheInterfaceLanguage) {
  const int language = GetParam();
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  frame.show();
  QCoreApplication::processEvents();

  ASSERT_TRUE(program->View().Dispatch(ID_BTN_FLYCUTPARA));
  QCoreApplication::processEvents();
  QWidget* fly = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "615" && w->isVisible()) fly = w;
  ASSERT_NE(fly, nullptr) << "the fly-cutting window";
  auto* tabs = fly->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2) << "the two-dimensional tab";
  auto* enable = fly->findChild<QAbstractButton*>("1937", Qt::FindDirectChildrenOnly);
  ASSERT_NE(enable, nullptr);
  EXPECT_TRUE(enable->isVisible()) << "the switch row";

  CTextReader reader;
  // Each tab as the operator shows it by its tab.
  const char* pages[] = {"493", "573"};
  for (int tab = 0; tab < tabs->count(); ++tab) {
    tabs->setCurrentIndex(tab);
    QCoreApplication::processEvents();
    QWidget* page = fly->findChild<QWidget*>(pages[tab]);
    ASSERT_NE(page, nullptr) << pages[tab];
    ASSERT_TRUE(page->isVisible()) << pages[tab];
    reader.ReadWindow(fly, "window 615");
  }
  // The red light once switched: its button then offers to switch it off.
  auto* redLight = fly->findChild<QWidget*>("573")->findChild<QAbstractButton*>("2568");
  ASSERT_NE(redLight, nullptr);
  redLight->click();
  QCoreApplication::processEvents();
  reader.ReadWindow(fly, "window 615, red light on");
  int kept = 0;
  std::erase_if(reader.texts, [&](const TShownText& shown) {
    const bool keep = FlyPageKeptTexts().count(shown.text) != 0;
    kept += keep ? 1 : 0;
    return keep;
  });
  EXPECT_GT(kept, 0) << "the red light's caption is read";
  const TJudgement judged = JudgeTexts(reader, language);
  std::printf("fly window, language %d: %d wrong texts in %zu read, %d allowed\n", language, judged.total,
              reader.texts.size(), judged.allowed + kept);
  std::fflush(stdout);
  fly->close();
}

INSTANTIATE_TEST_SUITE_P(Languages, FlyWindowLanguage, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? "Simplified" : info.param == 2 ? "Traditional" : "English";
                         });

}  // namespace
