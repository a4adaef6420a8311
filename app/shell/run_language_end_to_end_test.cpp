// What the operator reads while a job runs speaks the interface language. Corvane starts
// on the simulated machine's data root in English, simplified and traditional Chinese
// with a board open, and runs it three ways: homed and cut through the process panel's
// Start; cut block by block by the high/low run of a one-camera high/low machine; and cut
// copy by copy by the ribbon's array run. All along each run and after it, the test reads
// what changes as a job runs: the process panel's labels and buttons, the status bar's
// elements and progress box, the window captions and status bars, the lines the output
// pane gains and every box the program shows. Each text is judged with the language
// judge the window test uses.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/editing/canvas_drills.h"
#include "app/executor/cutter.h"
#include "app/factory/output_wnd.h"
#include "app/params/device_para.h"
#include "app/process/array_process_dialog.h"
#include "app/process/high_low_dialog.h"
#include "app/process/process_host.h"
#include "app/process/process_texts.h"
#include "app/process/settings_password.h"
#include "app/res/view_commands.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/language_judge.h"
#include "app/shell/panel_program_test.h"
#include "platform/core/profile.h"

namespace {

using shell::test::WaitUntil;

constexpr int kHome = 1038;
// The panel's button that opens the high/low run's window on a high/low machine.
constexpr int kHighLowButton = 1377;
// Homing ends well inside this.
constexpr int kHomingTimeoutMs = 120000;
// How many times as fast as real time the machine runs.
constexpr uint32_t kMachinePace = 10;

// Texts a run shows in one wording in every interface, as the program fixes them, with
// the reason. A pattern matches the whole text.
struct TKeptRunText {
  const char* pattern;
  const char* reason;
};
const std::vector<TKeptRunText>& KeptRunTexts() {
  static const std::vector<TKeptRunText> texts = {
      {R"(\|  Status:(\[OK\]|\[WARNING\]\[ARC->SEG\]|\[ERROR\]ARC\[(OK|ERR)\],SEG\[(OK|ERR)\],JUMP\[(OK|ERR)\]))",
       "the status bar's data status reads so in every language"},
      // Lines the output pane shows as the locator and its fit log them, in every language.
      {R"(Prepare:m_nDPN =[0-9]+,m_nCalLocatorMode=[0-9]+)", "the transform fit logs its point count so"},
      {R"(Angle=-?[0-9]+\.[0-9]{5})", "the locator logs the fitted angle so"},
      {R"((High|Low|High low) mirror process)", "the high/low run logs its locating mode so"},
  };
  return texts;
}

bool IsKeptRunText(const QString& text) {
  for (const TKeptRunText& kept : KeptRunTexts()) {
    const QRegularExpression whole(QRegularExpression::anchoredPattern(QString::fromUtf8(kept.pattern)));
    if (whole.match(text).hasMatch()) return true;
  }
  return false;
}

// Each text the operator read during the run, once, with the first place it was read.
class CRunTexts {
 public:
  std::map<QString, std::string> read;

  void Add(QString text, const std::string& where) {
    text.remove('&');
    text = text.trimmed();
    if (!text.isEmpty()) read.emplace(text, where);
  }
  // The texts a window shows now: caption, labels, buttons, group box titles (visible
  // controls only, as the operator sees them).
  void ReadWidget(QWidget* window, const std::string& where) {
    Add(window->windowTitle(), where + " caption");
    for (QWidget* w : window->findChildren<QWidget*>()) {
      // A window inside this one is read as a window of its own.
      if (w->window() != window || !w->isVisibleTo(window)) continue;
      const std::string at = where + " " + w->metaObject()->className() + " " + w->objectName().toStdString();
      if (auto* label = qobject_cast<QLabel*>(w)) Add(label->text(), at);
      if (auto* button = qobject_cast<QAbstractButton*>(w)) Add(button->text(), at);
      if (auto* box = qobject_cast<QGroupBox*>(w)) Add(box->title(), at);
      if (auto* dock = qobject_cast<QDockWidget*>(w)) Add(dock->windowTitle(), at + " caption");
      if (auto* bar = qobject_cast<QStatusBar*>(w)) Add(bar->currentMessage(), at + " message");
    }
  }
  void ReadStatusBar(CFrameStatusBar* bar) {
    for (int i = 0; i < kStatusElementCount; ++i) Add(bar->ElementText(i), "status bar element " + std::to_string(i));
    Add(bar->ProgressText(), "status bar progress box");
    Add(bar->currentMessage(), "status bar message");
  }
  // Every window shown besides the main window (dialogs, a modal prompt, the run's own
  // windows).
  void ReadOtherWindows(const QWidget* frame) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w == frame || !w->isVisible() || qobject_cast<QMenu*>(w)) continue;
      ReadWidget(w, "window " + w->objectName().toStdString());
    }
  }
  // The boxes the prompt service was asked to show.
  void ReadBoxes(const std::vector<IPromptService::TPrompt>& boxes) {
    for (const IPromptService::TPrompt& box : boxes) {
      Add(QString::fromStdString(box.caption), "box caption");
      Add(QString::fromStdString(box.text), "box");
    }
  }
};

// The lines the output pane gains, as the pane shows them less their time stamp.
class COutputLines : public QObject {
 public:
  explicit COutputLines(QListWidget* list) {
    connect(list->model(), &QAbstractItemModel::rowsInserted, this, [this, list](const QModelIndex&, int first, int last) {
      static const QRegularExpression stamp(R"(^\[[0-9: .-]+\]  )");
      for (int row = first; row <= last; ++row) lines.push_back(list->item(row)->text().remove(stamp));
    });
  }
  std::vector<QString> lines;
};

// What the test found in each language, over the runs of this process.
struct TRunFigures {
  int wrong[3] = {-1, -1, -1};
  int read = 0;
  int allowed = 0;
};
TRunFigures& RunFigures() {
  static TRunFigures figures;
  return figures;
}

// Why a text is in the wrong language for the interface; empty when it is not.
std::string WrongLanguage(const shell::test::CS2T& s2t, const QString& text, int language) {
  if (language != 1 && language != 2) return shell::test::HasChinese(text) ? "Chinese in the English interface" : "";
  std::string why;
  const QStringList words = shell::test::EnglishWords(text);
  if (!words.isEmpty()) why = "English word(s) " + words.join(' ').toStdString();
  if (shell::test::EnglishOnlyTexts().count(text)) why += (why.empty() ? "" : "; ") + std::string("the English text");
  if (language == 2) {
    const QString simplified = s2t.Simplified(text);
    if (!simplified.isEmpty()) why += (why.empty() ? "" : "; ") + ("simplified " + simplified.toStdString());
  }
  return why;
}

class RunLanguage : public shell::test::PanelProgramTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The machine runs ten times as fast as real time: homing ends within seconds, and a
    // cut of some seconds of real time shows the status bar's timer, which ticks in real
    // time, many times while the job runs.
    platform::Clock::SetCurrent(&fastTime);
    options.showSplash = false;
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nNoAllProcess=0\r\nTimeOutChangeOperater=1000000\r\n"
                           "CheckProcessFinishHome=0\r\n");
    std::string sys = shell::test::ReadFile(home / "PrefSys.ini");
    sys = std::regex_replace(sys, std::regex("Language=\\d"), "Language=" + std::to_string(GetParam()));
    shell::test::WriteFile(home / "PrefSys.ini", sys);
    // At ten times real time the machine's move time-out of 5 s is half a second of real
    // time, which a busy test machine can lose in one stall; the run under test is not
    // about time-outs.
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MCC", "MoveToSxySyncTimeout", "120000"));
  }
  void TearDown() override {
    PanelProgramTest::TearDown();
    platform::Clock::SetCurrent(nullptr);
  }

  // Starts the program as administrator with the board open, its every contour selected
  // and marked in about three seconds of real time.
  void StartWithBoard() {
    ASSERT_NO_FATAL_FAILURE(StartAsAdministratorWithBoard());
    ASSERT_EQ(program->App().Params().Settings.Info.Language.Get(), GetParam());
    CMainFrame& frame = program->Frame();
    double length = 0;
    ForEachBlockDrill(program->Doc().m_jobData, [&](const Handle(DVDrill)& d) {
      if (d->m_nLayerId >= 8 && d->m_nLayerId <= 19 && IsDrillUsable(*d))
        length += DVDrill::GetPathLength(d->m_seqVertex, 1, d->m_seqVertex.Length(), 0);
    });
    ASSERT_GT(length, 0);
    for (int n = 1; n <= 12; ++n) {
      TLayerCutPara& layer = program->App().LayerParaTable().m_layers[static_cast<size_t>(n)];
      layer.RepeatCnt = 1;
      layer.TurnCnt = 1;
      layer.MarkSpeed = std::max(1, static_cast<int>(length / (3 * kMachinePace)));
    }
    frame.resize(1400, 900);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QTest::mouseClick(frame.Ribbon()->Button(shell::test::kSelectAllButton), Qt::LeftButton);
    QCoreApplication::processEvents();
  }

  // Reads the texts while drive runs the program and once more after the status timer's
  // last tick; then the boxes asked for meanwhile and the lines the output pane gained.
  // A timer reads, so that the windows a modal loop shows are read too.
  void ReadWhile(CRunTexts& texts, const std::function<void()>& drive) {
    CMainFrame& frame = program->Frame();
    COutputLines output(frame.findChild<CFactoryServices*>()->OutputPane()->List());
    const size_t boxesBefore = prompts.Prompts().size();
    const auto look = [&] {
      texts.ReadWidget(&frame, "main window");
      texts.ReadStatusBar(frame.StatusBarEx());
      texts.ReadOtherWindows(&frame);
    };
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, look);
    reader.start(10);
    drive();
    QTest::qWait(700);
    reader.stop();
    look();
    const std::vector<IPromptService::TPrompt> boxes = prompts.Prompts();
    texts.ReadBoxes({boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore), boxes.end()});
    EXPECT_FALSE(output.lines.empty()) << "the run wrote no line to the output pane";
    for (const QString& line : output.lines) texts.Add(line, "output pane");
  }

  // Start, and the wait until the run has begun and has ended; a run of the panel's own
  // ends with the panel back at rest.
  void StartAndWaitForTheEnd(const std::function<bool()>& running, bool panelsOwnRun = true,
                             QAbstractButton* start = nullptr) {
    const size_t markedBefore = platform::machine::Machine::Instance().Marked().size();
    Click(start ? start : PanelButton(shell::test::kStart));
    bool ran = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
          const bool now = running();
          ran = ran || now;
          return ran && !now && (!panelsOwnRun || PanelAtRest());
        },
        shell::test::kJobTimeoutMs))
        << "the run did not end";
    EXPECT_GT(platform::machine::Machine::Instance().Marked().size(), markedBefore) << "the run marked nothing";
  }

  // Fails on each wrong text and prints the figures of this process's runs so far.
  void Judge(const CRunTexts& texts) {
    const int language = GetParam();
    shell::test::CS2T s2t;
    ASSERT_TRUE(s2t.Ok()) << "OpenCC's s2t configuration";
    int wrong = 0, allowed = 0;
    for (const auto& [text, where] : texts.read) {
      const std::string why = WrongLanguage(s2t, text, language);
      if (why.empty()) continue;
      if (IsKeptRunText(text)) {
        ++allowed;
        continue;
      }
      ++wrong;
      ADD_FAILURE() << '"' << text.toStdString() << "\" in " << where << ": " << why;
    }
    TRunFigures& figures = RunFigures();
    int& shownWrong = figures.wrong[language == 1 ? 1 : language == 2 ? 2 : 0];
    shownWrong = std::max(shownWrong, 0) + wrong;
    figures.read += static_cast<int>(texts.read.size());
    figures.allowed += allowed;
    auto shown = [](int n) { return n < 0 ? std::string("-") : std::to_string(n); };
    std::printf("run texts: %s in English, %s in simplified, %s in traditional; %d lines read, %d allowed\n",
                shown(figures.wrong[0]).c_str(), shown(figures.wrong[1]).c_str(), shown(figures.wrong[2]).c_str(),
                figures.read, figures.allowed);
    std::fflush(stdout);
  }

  platform::FastClock fastTime{kMachinePace};
};

// Homing from the panel, then the board cut through Start.
TEST_P(RunLanguage, WhatARunShowsSpeaksTheInterfaceLanguage) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  CRunTexts texts;
  ASSERT_NO_FATAL_FAILURE(ReadWhile(texts, [&] {
    Click(PanelButton(kHome));
    ASSERT_TRUE(WaitUntil([&] { return PanelAtRest() && !program->Frame().Control()->Buttons().homing; },
                          kHomingTimeoutMs))
        << "homing did not end";
    TJobProgress& progress = program->App().Cutter().Progress();
    StartAndWaitForTheEnd([&] { return progress.running != 0; });
  }));
  // The texts were read while the job ran: the status bar's scanning text is among them.
  EXPECT_EQ(texts.read.count(QString::fromStdString(process_text::Text(process_text::kScanning, GetParam()))), 1u);
  Judge(texts);
}

// A one-camera high/low machine: the panel's button 1377 opens the high/low run's
// window, which saves a row of two blocks; Start cuts the board in each block.
TEST_P(RunLanguage, WhatAHighLowRunShowsSpeaksTheInterfaceLanguage) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "HighAndLowPowerMirror", "1"));
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  TDeviceParaInfo& device = program->App().Params().DevicePara.Info;
  device.LocatorMode = 0;
  device.CameraRecogniseDirection = 0;
  CRunTexts texts;
  CHighAndLowMirrorDlg* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(ReadWhile(texts, [&] {
    Click(PanelButton(kHighLowButton));
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "624" && w->isVisible()) window = dynamic_cast<CHighAndLowMirrorDlg*>(w);
    ASSERT_NE(window, nullptr) << "the high/low run's window";
    for (const auto& [id, value] : {std::pair{1448, "22.5"}, std::pair{1451, "0"}, std::pair{1454, "2"},
                                    std::pair{1456, "1"}})
      window->findChild<QLineEdit*>(QString::number(id))->setText(value);
    QTest::mouseClick(window->findChild<QAbstractButton*>("1612"), Qt::LeftButton);
    ASSERT_EQ(window->Run().countX, 2);
    StartAndWaitForTheEnd([&] { return window->Run().IsRunning(); });
  }));
  EXPECT_EQ(window->Run().BlocksRun(), 2);
  Judge(texts);
}

// The ribbon's array window, unlocked with the settings password, saves a row of two
// copies; its Start cuts the board at each.
TEST_P(RunLanguage, WhatAnArrayRunShowsSpeaksTheInterfaceLanguage) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  CRunTexts texts;
  CArrayProcess* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(ReadWhile(texts, [&] {
    Click(program->Frame().Ribbon()->Button(ID_BTN_ARRAYPROCESS));
    QCoreApplication::processEvents();
    window = dynamic_cast<CArrayProcess*>(program->View().Dialogs().Find("CArrayProcess"));
    ASSERT_NE(window, nullptr) << "the array window";
    shell::test::AnswerPassword(QString::fromStdString(LoadSettingsPassword(home.Path())));
    Click(window->findChild<QAbstractButton*>("1377"));
    for (const auto& [id, value] : {std::pair{1448, "22.5"}, std::pair{1451, "0"}, std::pair{1454, "2"},
                                    std::pair{1456, "1"}})
      window->findChild<QLineEdit*>(QString::number(id))->setText(value);
    Click(window->findChild<QAbstractButton*>("1"));
    ASSERT_DOUBLE_EQ(window->Run().Params().pitchX, 22.5) << "the row is saved";
    // The window's own Start: the panel's commands are off while it is open.
    StartAndWaitForTheEnd([&] { return window->Run().IsRunning(); }, false,
                          window->findChild<QAbstractButton*>("1391"));
  }));
  Judge(texts);
}

INSTANTIATE_TEST_SUITE_P(Languages, RunLanguage, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? "Simplified" : info.param == 2 ? "Traditional" : "English";
                         });

}  // namespace
