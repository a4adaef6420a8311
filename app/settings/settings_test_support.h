#pragma once
// Shared pieces of the settings tests: a parameter store in a folder of its own with
// the scanner values the pages start from, a recorder of the boxes, and a scanner
// machine that records what the save sequence does.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/settings/scanner_settings.h"
#include "app/settings/settings_services.h"
#include "platform/testing/temp_dir.h"

namespace settings_test {

/// A parameter store in a fresh folder with the load defaults of the scanner values.
struct TStoreFixture {
  cv_testing::TempDir dir;
  CParaStore store{dir.Path()};
  TStoreFixture() {
    res::SetInterfaceLanguage(3);  // English texts
    // The simulated machine's files, then the scanner values the pages start from.
    const std::filesystem::path machine = std::filesystem::path(CV_TESTDATA) / "simulated-machine";
    for (const char* name : {"PrefDev.ini", "PrefCtrl.ini", "PrefSys.ini", "GlobalPara.ini", "HwConf.dat"})
      std::filesystem::copy_file(machine / name, dir / name);
    store.DevicePara.Load();
    store.ControlPara.Load();
    store.Settings.Load();
    store.GlobalPara.Load();
    store.DeviceFactoryPara.Load();
    // The pages' own files start absent, so a test sees what a save writes.
    for (const char* name : {"PrefDev.ini", "PrefCtrl.ini", "HwConf.dat"}) std::filesystem::remove(dir / name);
    TDeviceParaInfo& p = store.DevicePara.Info;
    p.LaserMode = 1, p.LaserOnDelay = 20, p.LaserOffDelay = 100, p.MarkDelay = 20, p.JumpDelay = 30;
    p.PolygonDelay = 2, p.JumpLengthLimit = 0, p.MinJumpDelay = 0, p.UseVarPolyDelay = 0, p.EdgeLevel = 65500;
    p.JumpSpeed = 2000.0, p.MarkSpeed = 150.0, p.CaliFactor = 860;
    p.CorFile = "Correct.ctb", p.CorFile2 = "Correct.ctb", p.CorFile3 = "Correct.ctb";
    p.OwnCorFile = "StdCor.txt", p.OwnCorFile2 = "StdCor.txt", p.OwnCorFile3 = "StdCor.txt";
    p.MaxBlockWidth = 50.0, p.MaxBlockHeight = 50.0, p.MinBlockWidth = 10.0, p.MinBlockHeight = 10.0;
    p.QuickCut = 1;
    for (auto* k : {&p.Kpx0, &p.Knx0, &p.Kpy0, &p.Kny0, &p.Kpx1, &p.Knx1, &p.Kpy1, &p.Kny1}) *k = 1.0;
  }
};

/// Records every box; answers from a script (then the default).
struct TBoxRecorder {
  std::vector<settings::TSettingsNotice> boxes;
  std::vector<int> answers;
  int defaultAnswer = settings::kAnswerYes;
  std::vector<std::optional<std::string>> passwords;

  settings::TSettingsServices Services(CParaStore& store) {
    settings::TSettingsServices s;
    s.params = &store;
    s.password = "mop947";
    s.ask = [this](const settings::TSettingsNotice& n) {
      boxes.push_back(n);
      if (answers.empty()) return defaultAnswer;
      const int a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
    s.askPassword = [this]() -> std::optional<std::string> {
      if (passwords.empty()) return std::nullopt;
      auto p = passwords.front();
      passwords.erase(passwords.begin());
      return p;
    };
    return s;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& b : boxes) t.push_back(b.text);
    return t;
  }
};

/// Records what the scanner save does to the machine.
class CRecordingScanner : public settings::IScannerMachine {
 public:
  void ReopenScanner() override { calls.push_back("reopen"); }
  void RebuildStdCor(double width, int factor) override {
    calls.push_back("stdcor " + std::to_string(static_cast<int>(width)) + " " + std::to_string(factor));
  }
  void LoadOwnTable(int head, const std::string& file) override {
    calls.push_back("table " + std::to_string(head) + " " + file);
  }
  std::string QueryController(const std::string& command) override {
    calls.push_back(command);
    return "ok";
  }
  std::vector<std::string> calls;
};

}  // namespace settings_test

#include <QApplication>
#include <QDir>

namespace settings_test {

/// The one QApplication of the test program (offscreen when no platform is set).
inline QApplication& SettingsApp() {
  static int argc = 1;
  static char name[] = "app_settings_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) {
    if (!::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(argc, argv);
  }
  return *static_cast<QApplication*>(QApplication::instance());
}

/// Where the tests leave their pictures of the pages.
inline std::string PicturePath(const std::string& name) {
  return QDir::current().absoluteFilePath(QString::fromStdString(name)).toStdString();
}

}  // namespace settings_test

#include <atomic>
#include <mutex>

#include "app/motion/scanner.h"
#include "platform/core/text.h"

namespace settings_test {

// A card that records its list and stays busy until released.
class CRecordingCard : public XIScanner {
 public:
  const char* GetName() override { return "MCC_QOR_SCAN"; }
  int Open() override { return 1; }
  int Close() override { return 1; }
  int SetPara(const TScannerPara*) override { return 1; }
  int SetMarkPara(const TScanMarkPara& p) override { return Put(platform::FormatC("mark para %.1f", p.markSpeed)); }
  int BeginList(int) override { return Put("begin"); }
  void EndList() override { Put("end"); }
  int JumpTo(double x, double y) override { return Put(platform::FormatC("jump %g %g", x, y)); }
  int MarkTo(double x, double y) override { return Put(platform::FormatC("mark %g %g", x, y)); }
  int ArcTo(double, double, double) override { return 1; }
  void Stop() override { Put("stop"); }
  int GetBusy(int*, int*, int*) override { return busyPolls-- > 0 || holdBusy ? 1 : 0; }
  double GetTime() override { return 0; }
  int GetLineCount() override { return 0; }
  int GetListCapacity() override { return 0; }
  void LaserPulse(int) override {}
  void LaserGateOn(int list) override { Put(platform::FormatC("list laser on %d", list)); }
  void LaserGateOff(int list) override { Put(platform::FormatC("list laser off %d", list)); }
  int LaserOn() override { return Put("laser on"); }
  int LaserOff() override { return Put("laser off"); }
  void WriteOutput(uint32_t) override {}
  uint16_t GetOutput() override { return 0; }
  int ReadInput() override { return 0; }
  int WriteAnalog(int, double) override { return 1; }
  double ReadAnalog(int) override { return 0; }
  double SetLaserTiming(double, double, double, int, uint16_t) override { return 0; }
  void GetLaserTiming(int*, int*, int*) override {}
  int SetMatrix(double a, double b, double c, double d, int) override {
    return Put(platform::FormatC("matrix %g %g %g %g", a, b, c, d));
  }
  int SetOffset(double x, double y, int) override { return Put(platform::FormatC("offset %g %g", x, y)); }
  int SetMatrix2(double a, double b, double c, double d, int) override {
    return Put(platform::FormatC("matrix2 %g %g %g %g", a, b, c, d));
  }
  int SetOffset2(double x, double y, int) override { return Put(platform::FormatC("offset2 %g %g", x, y)); }
  bool IsInField(double) override { return true; }

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
  }
  std::atomic<int> busyPolls{3};
  std::atomic<bool> holdBusy{false};

 private:
  int Put(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(line);
    return 1;
  }
  std::mutex m_lock;
  std::vector<std::string> m_calls;
};

}  // namespace settings_test
