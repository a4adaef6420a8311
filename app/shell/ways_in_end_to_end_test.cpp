// Every command the view binds has a way in on the program as it starts: a ribbon
// button, a toolbar button, a menu item or a key issues it, except the few that have
// no element on purpose. Every dialog a command or a button asks for has a factory.
// The figure is printed as "ways in: N of M command ids issued, K dialogs without a
// factory".

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/editing/canvas_drills.h"
#include "app/shell/about_box.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/res/string_table.h"
#include "platform/varnel/varnel.h"
#include "engine/api/vextral64.h"
#include "platform/core/clock.h"

namespace {

// Ids the view binds that no element issues, as the program is meant to be.
const std::map<int, const char*>& WithoutElement() {
  // The text beside each id is printed when the first test fails. That test holds the list in both
  // directions: a listed id must have no way in, and the view must still bind it. Giving 1832 a
  // ribbon button therefore means deleting its row here.
  static const std::map<int, const char*> ids = {
      {1832, "interference move test: bound, but no ribbon element, menu item or key issues it"},
      {1890, "panel's return home: the panel's own button 1038 is the way in"},
      {1891, "panel's select all: the panel's own button 1046 is the way in"},
      {1892, "cut the engine selection: the panel's selection commands are the way in"},
      {1894, "panel's move to locator: the panel's own button 1036 is the way in"},
      {1796, "panel's move to zero: the panel's own button 1025 is the way in"},
      {1895, "panel's unload: the panel's own button 1464 is the way in"},
      {32774, "second drawing: bound without a ribbon element"},
  };
  return ids;
}

// The command number is read from the object name as decimal text, so "1038" gives 1038 and a name
// that is not a number gives 0. Callers take 0 as "no command" and skip the object.
int IdOf(const QObject* object) {
  bool number = false;
  const int id = object->objectName().toInt(&number);
  return number ? id : 0;
}

// Overload for actions: a numeric object name wins, and the action's data is consulted when the
// name does not parse. Menus and shortcuts are not actions, so they go through the overload above.
int IdOf(const QAction* action) {
  bool number = false;
  int id = action->objectName().toInt(&number);
  if (number) return id;
  // toInt writes the flag anew, so the return below judges the data alone. An action with no data
  // set ends as 0.
  id = action->data().toInt(&number);
  return number ? id : 0;
}

// Where a command is issued from: "ribbon Start/Common", "menu 174", "key Ctrl+A", ...
using TWaysIn = std::multimap<int, std::string>;

// Two passes, because an action may be owned by the widget without sitting in a menu, or sit in a
// menu that does not own it. An action met in both passes is entered twice, which does no harm:
// readers ask whether an entry exists, not how many there are.
void AddActions(const QWidget& owner, const std::string& where, TWaysIn& ways) {
  for (const QAction* action : owner.findChildren<QAction*>())
    if (const int id = IdOf(action)) ways.emplace(id, where);
  // A menu's items need not be its children: its actions are.
  for (const QMenu* menu : owner.findChildren<QMenu*>())
    for (const QAction* action : menu->actions())
      if (const int id = IdOf(action)) ways.emplace(id, where);
}

// Everything the frame issues: the ribbon's buttons, the toolbars', every menu's items
// (whichever menu holds them) and the keys.
TWaysIn CollectFrameWays(CMainFrame& frame) {
  TWaysIn ways;
  for (const QToolButton* button : frame.Ribbon()->findChildren<QToolButton*>()) {
    const int id = IdOf(button);
    // Buttons without a number in their name issue no command id and are left out.
    if (!id) continue;
    // The label relies on the ribbon's nesting: the button's parent is the panel and the panel's
    // parent is the page. It must come out exactly as TPlace::ribbon spells it, such as
    // "Start/Common". A widget put between button and panel would shift both names and fail the
    // table test, though the command would still count as issued.
    const QWidget* panel = button->parentWidget();
    const QWidget* page = panel ? panel->parentWidget() : nullptr;
    ways.emplace(id, "ribbon " + (page ? page->objectName().toStdString() : std::string()) + "/" +
                         (panel ? panel->objectName().toStdString() : std::string()));
  }
  // Asks the bar for the actions it shows rather than for its children, since a toolbar can show
  // an action owned elsewhere.
  for (const QToolBar* bar : frame.findChildren<QToolBar*>())
    for (const QAction* action : bar->actions())
      if (const int id = IdOf(action)) ways.emplace(id, "toolbar " + bar->objectName().toStdString());
  // The label carries no menu number, so these entries count as a way in for the first test but
  // can never satisfy a "menu 174" or "menu 175" row of the table.
  AddActions(frame, "menu", ways);
  // QKeySequence::toString gives the portable text by default, which is the form the table test
  // builds for its comparison.
  for (const QShortcut* key : frame.findChildren<QShortcut*>())
    if (const int id = IdOf(key)) ways.emplace(id, "key " + key->key().toString().toStdString());
  return ways;
}

// The canvas's menu as the operator opens it with a right click; its id and items.
int OpenCanvasMenu(CCorvaneProgram& program, TWaysIn& ways) {
  CCorvaneView& view = program.View();
  // The view's right-button handler is called directly, so no mouse event has to reach the canvas.
  // The selection at this moment decides which menu the callers expect, so they set it beforehand.
  view.OnRButtonDown(program.App().LayerTable().Window(), nullptr, nullptr, 0, 0, 0, 0, 20, 30);
  QMenu* menu = view.ContextMenu();
  // Zero matches neither 174 nor 175, so a menu that did not open fails the caller's check instead
  // of being dereferenced here.
  if (!menu) return 0;
  const int id = IdOf(menu);
  for (const QAction* action : menu->findChildren<QAction*>())
    if (const int command = IdOf(action)) ways.emplace(command, "menu " + std::to_string(id));
  // Items of submenus are filed under the number of the top menu, so the table need not know how
  // deep an item lies.
  for (const QMenu* sub : menu->findChildren<QMenu*>())
    for (const QAction* action : sub->actions())
      if (const int command = IdOf(action)) ways.emplace(command, "menu " + std::to_string(id));
  // An open popup would keep grabbing the mouse and keyboard from what the test does next.
  menu->hide();
  return id;
}

// The whole label is compared, so "menu 17" would not match "menu 174". The multimap can hold
// several places for one id, hence the walk over the range.
bool Has(const TWaysIn& ways, int id, const std::string& where) {
  const auto [first, last] = ways.equal_range(id);
  for (auto it = first; it != last; ++it)
    if (it->second == where) return true;
  return false;
}

// The places the command table of the view gives: ribbon category/panel, the canvas
// menus (174 nothing selected, 175 a selection) and the keys. One row per id group.
struct TPlace {
  // The first id is the one the ribbon must issue; for menus and keys any id of the group will do.
  // With {1830, 32875, 57643}, the ribbon is searched for 1830, while "menu 174" and Ctrl+Z may
  // each come from any of the three.
  std::vector<int> ids;
  const char* ribbon;             // "" none
  // Each menu named here must hold the group: {174, 175} for 1828 is two separate checks.
  std::vector<int> menus;         // 174, 175
  std::vector<const char*> keys;  // in QKeySequence's portable text
};

const std::vector<TPlace>& TablePlaces() {
  // Rows demand presence and nothing more: a command that also turns up somewhere its row does not
  // name still passes.
  static const std::vector<TPlace> places = {
      {{1810}, "Control/Device control", {}, {}},
      {{1816}, "Device/Device", {}, {}},
      {{1811}, "Device/Device", {}, {}},
      {{1783}, "Device/Device", {}, {}},
      {{1812}, "Device/Device", {}, {}},
      {{1813}, "Device/Device", {}, {}},
      {{1784}, "Control/Device cali", {}, {}},
      {{1767}, "Start/Para", {}, {}},
      {{1814}, "Control/Device cali", {}, {}},
      {{1803}, "Control/IO status", {}, {}},
      {{33042}, "Start/Common", {}, {}},
      {{220}, "Start/Common", {}, {}},
      {{1792}, "Start/Common", {}, {}},
      {{1817}, "Control/Device control", {}, {}},
      {{1825, 32927}, "Start/Common", {175}, {}},
      {{33056}, "Tool/Tool", {}, {}},
      {{32873}, "", {174}, {}},
      {{1797, 32916}, "View/Data set", {175}, {}},
      {{32914, 32917}, "View/Data set", {175}, {}},
      {{1799, 32918}, "View/Data set", {175}, {}},
      {{1800, 32920}, "View/Data set", {175}, {}},
      {{1801, 32921}, "View/Data set", {175}, {}},
      {{1804, 32928}, "View/Rotate", {174}, {}},
      {{1805, 32929}, "View/Rotate", {174}, {}},
      {{1808, 32930}, "View/Rotate", {174}, {}},
      {{1806, 32931}, "View/Rotate", {174}, {}},
      {{1807, 32932}, "View/Rotate", {174}, {}},
      {{32877}, "", {174}, {}},
      {{1833, 33059}, "Start/Common", {175}, {}},
      {{32902}, "Start/Common", {}, {}},
      {{1819}, "Start/Select drill", {}, {}},
      {{1820}, "Start/Select drill", {}, {}},
      {{1795}, "Start/Select drill", {}, {"Ctrl+A"}},
      {{1821, 33045}, "Tool/Locate module", {174}, {"Shift+E"}},
      {{1822, 33048}, "Tool/Locate module", {175}, {}},
      {{1823, 33047}, "Tool/Locate module", {175}, {}},
      {{1824, 33046}, "Tool/Locate module", {174}, {}},
      {{1827, 32895}, "View/Data set", {175}, {}},
      {{1828, 32894}, "View/Data set", {174, 175}, {}},
      {{1829, 32852}, "View/Data set", {175}, {"Del"}},
      {{1831, 32876, 57644}, "View/Data set", {174}, {}},
      {{1830, 32875, 57643}, "View/Data set", {174}, {"Ctrl+Z", "Alt+Backspace"}},
      {{32874}, "", {174}, {}},
      {{32945}, "Tool/Tool", {}, {}},
      {{1861}, "Start/Common", {}, {}},
      {{32878}, "Start/Common", {}, {}},
      {{1864}, "Tool/Tool", {}, {}},
      {{2046}, "View/Data set", {}, {}},
      {{1865}, "Tool/Tool", {}, {}},
      {{394}, "Tool/Tool", {}, {}},
      {{32899}, "Start/Moto", {}, {"F12"}},
      {{32906}, "", {}, {"Ctrl+Q"}},
      {{1884}, "Start/Moto", {}, {}},
      {{1885}, "Start/Moto", {}, {}},
      {{1886}, "Start/Select drill", {175}, {}},
      {{1888}, "Start/Select drill", {}, {}},
      {{1893}, "Start/Select drill", {}, {}},
      {{1896}, "Tool/Tool", {175}, {}},
      {{33060}, "", {174}, {}},
      {{33061}, "", {174}, {}},
  };
  return places;
}

// SetUp prepares the settings files, and the program is not created until the test body calls
// StartWithBoard, so a test can still change options or files before the start.
class WaysInEndToEnd : public shell::test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    // A machine with every optional ribbon button: the automated line's parameters,
    // fly cutting and code marking.
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nUseAutoStardardCut=1\r\nTimeOutChangeOperater=1000000\r\n");
    // The fixture's file is extended rather than overwritten, so its other device settings stay in
    // force.
    std::string dev = shell::test::ReadFile(home / "PrefDev.ini");
    const std::size_t mcc = dev.find("[MCC]");
    // Without this stop a missing section would go unnoticed: both searches would return npos,
    // npos + 1 wraps to 0, and the key would land at the top of the file, outside any section.
    ASSERT_NE(mcc, std::string::npos);
    // Inserts straight after the header's line end, so the key belongs to that section. In
    // "[MCC]\r\n" at offset 0 the newline is at 6 and the key goes in at 7.
    dev.insert(dev.find('\n', mcc) + 1, "SupportFlyCut=1\r\n");
    // The leading line break keeps the new header off the file's last line if that line has no
    // ending of its own.
    dev += "\r\n[MISC]\r\nHaveQRCode=1\r\n";
    shell::test::WriteFile(home / "PrefDev.ini", dev);
  }
  void TearDown() override {
    // The pointer is null when SetUp failed or the test never created the program, as TearDown
    // runs in those cases too.
    if (program) program->Frame().m_bExitWithoutAsking = 1;
    // The program goes before the base fixture takes down what it set up for it.
    program.reset();
    ProgramTest::TearDown();
  }
  // An ASSERT here leaves this function, not the test, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE. Without that a test would run on with a program that is half started.
  void StartWithBoard() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    auto* factory = program->Frame().findChild<CFactoryServices*>();
    ASSERT_NE(factory, nullptr);
    ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
    const std::string gerber =
        (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
    ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
    program->Frame().resize(1400, 900);
    program->Frame().show();
    // The ribbon tests wait for buttons to become visible and click them, which needs the frame
    // really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
  }
  // Every way in: the frame's and the canvas menus, with and without a selection.
  TWaysIn CollectWays() {
    TWaysIn ways = CollectFrameWays(program->Frame());
    CCorvaneApp& app = program->App();
    GxEngineHandle model = app.LayerTable().ModelSpace();
    // The order matters: the menu for an empty selection is read first, then a contour is selected
    // for the other one. On return that contour is still selected.
    gxBlockUnselect(model);
    EXPECT_EQ(OpenCanvasMenu(*program, ways), 174) << "nothing selected";
    // Stays null until the first entity that is a DVDrill; DownCast gives null for other kinds, so
    // the search passes over them. The loops run on after a hit, but the IsNull test keeps the
    // first one.
    Handle(DVDrill) drill;
    for (const auto& block : program->Doc().m_jobData.m_blockData.m_seqBlocks)
      for (const Handle(GxEntity)& e : block->m_seqDrill)
        if (drill.IsNull()) drill = Handle(DVDrill)::DownCast(e);
    EXPECT_FALSE(drill.IsNull());
    // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a value, so
    // the null case is guarded by hand.
    if (!drill.IsNull()) {
      EXPECT_EQ(gxBlockSelectEnt(ShownBlock(app.LayerTable().Window()), drill->m_hEntity, 1), 1);
      EXPECT_EQ(OpenCanvasMenu(*program, ways), 175) << "a selection";
    }
    return ways;
  }

  // Declaration order counts: the clock exists before it is installed, and the program, declared
  // last, is destroyed before either of them.
  platform::VirtualClock clock{1000};
  platform::ScopedClock installedClock{clock};
  std::unique_ptr<CCorvaneProgram> program;
};

TEST_F(WaysInEndToEnd, EveryBoundCommandIsIssuedAndEveryAskedDialogHasAFactory) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  const TWaysIn ways = CollectWays();
  const std::vector<int> bound = program->View().BoundCommands();
  ASSERT_FALSE(bound.empty());

  int issued = 0;
  std::vector<int> missing;
  for (int id : bound) {
    const bool has = ways.count(id) != 0;
    // Adds 1 or 0 for the printed figure; an id issued from five places still counts once.
    issued += has;
    const auto listed = WithoutElement().find(id);
    if (listed != WithoutElement().end()) {
      EXPECT_FALSE(has) << id << " has no element in the program as meant: " << listed->second;
      continue;
    }
    if (!has) missing.push_back(id);
  }
  // Reported one by one without stopping, so a single run names every command that lacks a way in.
  for (int id : missing) ADD_FAILURE() << "command " << id << " is bound but nothing issues it";
  // Keeps the exception list from going stale: an id the view has stopped binding must leave the
  // list.
  for (const auto& [id, reason] : WithoutElement())
    EXPECT_NE(std::find(bound.begin(), bound.end(), id), bound.end()) << id << " is listed but no longer bound";

  // Every dialog the view's commands may open, the line windows' buttons ask for, or
  // that was asked for while the program ran has a factory.
  CDialogRegistry& registry = CDialogRegistry::Instance();
  // Read after CollectWays, so it includes what the start, the opened board and both canvas menus
  // asked for. The set merges the three sources, and a dialog named by two of them is reported
  // once.
  std::set<int> asked(registry.Asked().begin(), registry.Asked().end());
  for (int id : CCorvaneView::DialogTemplates()) asked.insert(id);
  // The array window's offset measurement, the MES and line database windows, the
  // line's cleaning, cover-plate and start-block windows, the reel's energy check.
  for (int id : {515, 630, 3334, 3337, 3330, 591, 626}) asked.insert(id);
  std::vector<int> noFactory;
  for (int id : asked)
    if (!registry.IsRegistered(id)) noFactory.push_back(id);
  for (int id : noFactory) ADD_FAILURE() << "dialog " << id << " is asked for but has no factory";

  // M includes the eight excepted ids, so N is below M even when the test passes. The checks above
  // do not stop the test, so the figure is printed on a failing run as well.
  std::printf("ways in: %d of %zu command ids issued, %zu dialogs without a factory\n", issued, bound.size(),
              noFactory.size());
  std::fflush(stdout);
}

TEST_F(WaysInEndToEnd, EveryPlaceOfTheCommandTableHoldsItsCommand) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  const TWaysIn ways = CollectWays();
  for (const TPlace& place : TablePlaces()) {
    const std::string ids = std::to_string(place.ids.front());
    if (*place.ribbon) {
      EXPECT_TRUE(Has(ways, place.ids.front(), std::string("ribbon ") + place.ribbon))
          << ids << " belongs on the ribbon's " << place.ribbon;
    }
    for (int menu : place.menus) {
      bool found = false;
      // One id of the group found in this menu is enough.
      for (int id : place.ids) found = found || Has(ways, id, "menu " + std::to_string(menu));
      EXPECT_TRUE(found) << ids << " belongs in canvas menu " << menu;
    }
    // The table's text is parsed and printed again by QKeySequence, so "Del" is compared in the
    // same spelling that CollectFrameWays recorded.
    for (const char* key : place.keys) {
      bool found = false;
      for (int id : place.ids)
        found = found || Has(ways, id, "key " + QKeySequence(QString::fromLatin1(key)).toString().toStdString());
      EXPECT_TRUE(found) << ids << " belongs on key " << key;
    }
  }
}

TEST_F(WaysInEndToEnd, TheRibbonsAboutButtonShowsTheVersionTheStartLogged) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  QToolButton* about = program->Frame().Ribbon()->Button(ID_APP_ABOUT);
  ASSERT_NE(about, nullptr);
  CFrameRibbon& ribbon = *program->Frame().Ribbon();
  // A button on a ribbon page that is not current is hidden and cannot be clicked, so the page
  // holding it is brought forward first.
  for (int i = 0; i < ribbon.count(); ++i)
    if (ribbon.widget(i)->isAncestorOf(about)) ribbon.setCurrentIndex(i);
  ASSERT_TRUE(QTest::qWaitFor([&] { return about->isVisible(); }, 5000));
  // The about box's text; the box is modal: read it and close it from the event loop it
  // runs.
  const auto aboutText = [about](bool& closed) {
    QString shown;
    // Cleared on each call, as the second opening reuses the caller's flag and must not inherit
    // the first one's success.
    closed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QDialog*>(top);
        if (!box || !box->isVisible() || box->objectName() != "100") continue;
        if (auto* text = box->findChild<QLabel*>("1746")) shown = text->text();
        if (auto* ok = box->findChild<QAbstractButton*>("1")) ok->click();
        closed = true;
      }
    });
    poll.start(20);
    QTest::mouseClick(about, Qt::LeftButton);
    poll.stop();
    return shown.toStdString();
  };
  bool closed = false;
  const std::string text = aboutText(closed);
  ASSERT_TRUE(closed) << "the about box opened modally and was closed with OK";
  EXPECT_NE(text.find("Corvane"), std::string::npos) << text;
  // The vision and controller libraries' bare versions, then the engine's.
  EXPECT_NE(text.find("  \n\n1.0.0.0  \n1.0.0.0  \nVextral64 "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("MCC:"), std::string::npos) << "the controller's answer: " << text;
  // The searches above check parts of the text; this one holds the box to the exact string the
  // program builds for its version.
  EXPECT_EQ(text, ProgramVersionText(&program->App().Cutter()));

  // A library file without version information is told and counts as "Version 1.0".
  const std::size_t boxes = prompts.Prompts().size();
  // The switch is put back before the ASSERT that follows, because a failing ASSERT returns at
  // once and would leave it on for later tests.
  platform::varnel::SimulateNoVersionInformation(true);
  const std::string without = aboutText(closed);
  platform::varnel::SimulateNoVersionInformation(false);
  ASSERT_TRUE(closed);
  // Just the second version line changes to the fallback; the first library still reports 1.0.0.0.
  EXPECT_NE(without.find("  \n\n1.0.0.0  \nVersion 1.0  \nVextral64 "), std::string::npos) << without;
  ASSERT_EQ(prompts.Prompts().size(), boxes + 1) << "the missing version was not told";
  EXPECT_EQ(prompts.Prompts().back().text,
            res::SelectLangText(res::InterfaceLanguage(), "没有版本信息", "None VerSion Supprot", "沒有版本資訊"));
}

// Counts the contours whose own m_bMarked flag is set. That flag is separate from the canvas
// selection, which the engine keeps.
int MarkedToCut(CCorvaneDoc& doc) {
  int marked = 0;
  for (const auto& block : doc.m_jobData.m_blockData.m_seqBlocks)
    for (const Handle(GxEntity)& e : block->m_seqDrill) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(e);
      // The null test comes first, so entities that are not a DVDrill add 0 and are never
      // dereferenced.
      marked += !drill.IsNull() && drill->m_bMarked;
    }
  return marked;
}

// Takes the operator's route, page first and then a real click, so a hidden or missing button
// fails here. Returns void because ASSERT needs it; callers wrap it as they do StartWithBoard.
void ClickRibbon(CMainFrame& frame, int id) {
  CFrameRibbon& ribbon = *frame.Ribbon();
  QToolButton* button = ribbon.Button(id);
  ASSERT_NE(button, nullptr) << id;
  for (int i = 0; i < ribbon.count(); ++i)
    if (ribbon.widget(i)->isAncestorOf(button)) ribbon.setCurrentIndex(i);
  ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 5000)) << id;
  QTest::mouseClick(button, Qt::LeftButton);
  // Lets events the click queued be handled before the caller looks at the result.
  QCoreApplication::processEvents();
}

TEST_F(WaysInEndToEnd, TheSelectDrillPanelsClearAndToolsFillWorkFromTheRibbon) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  CMainFrame& frame = program->Frame();
  // Gives a known start with the contours marked, so the counts below can be exact.
  ASSERT_TRUE(frame.PanelCommand(1046));  // the panel's select all
  const int all = MarkedToCut(program->Doc());
  // With a single contour, Sub and Clear would both leave 0 and could not be told apart. With
  // five, Sub must leave 4 and Clear 0.
  ASSERT_GT(all, 1);
  // Sub takes the canvas selection off the cut, and only it.
  Handle(DVDrill) drill;
  for (const auto& block : program->Doc().m_jobData.m_blockData.m_seqBlocks)
    for (const Handle(GxEntity)& e : block->m_seqDrill)
      if (drill.IsNull()) drill = Handle(DVDrill)::DownCast(e);
  ASSERT_FALSE(drill.IsNull());
  ASSERT_TRUE(drill->m_bMarked);
  // Selects one marked contour on the canvas; Sub must act on this selection and leave the other
  // marks alone.
  ASSERT_EQ(gxBlockSelectEnt(ShownBlock(program->App().LayerTable().Window()), drill->m_hEntity, 1), 1);
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(frame, 1888));
  EXPECT_FALSE(drill->m_bMarked) << "Sub unmarks the selected contour";
  EXPECT_EQ(MarkedToCut(program->Doc()), all - 1);
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(frame, 1893));
  EXPECT_EQ(MarkedToCut(program->Doc()), 0) << "Clear takes every contour off the cut";
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(frame, 1896));
  // The click has already returned while the dialog is still open, so unlike the about box it
  // needs no timer and can be looked up directly.
  QWidget* fill = program->View().Dialogs().Find("CFillDialog");
  ASSERT_NE(fill, nullptr) << "Fill opens the fill dialog";
  EXPECT_EQ(fill->objectName(), "402");
  EXPECT_TRUE(fill->isVisible());
}

TEST_F(WaysInEndToEnd, TheInstructionsButtonSaysWhenTheManualIsMissing) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  const std::size_t before = prompts.Prompts().size();
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(program->Frame(), 1955));
  // More than one message may appear; the last one must name the manual's file.
  ASSERT_GT(prompts.Prompts().size(), before) << "the operator is told, not left with nothing";
  EXPECT_NE(prompts.Prompts().back().text.find("Corvane软件使用手册.CHM"), std::string::npos)
      << prompts.Prompts().back().text;
}

}  // namespace
