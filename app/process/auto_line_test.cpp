/*
 * Checks the exchange file reader and the automatic line without hardware. The first two tests
 * feed byte strings to ExchangeJobName and real files in a temporary folder to ReadExchangeFile.
 * The others step a CAutoLineMachine by hand: inputs are set on the shared Machine, one Step or
 * StepMixed call is made, then the returned step, the outputs and the recorded actions are
 * compared. Because each call follows from the step before it, the order of the lines within a
 * test matters.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/process/auto_line.h"
#include "app/process/process_test_support.h"
#include "app/res/string_table.h"

namespace {

using platform::machine::Machine;
using process_test::SimulatedPanel;

// Binary mode keeps "\r\n" and the other control bytes as given; text mode could translate line
// ends on some platforms.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Leading line breaks are skipped and the name then runs to the next CR, LF, NUL or 0xFF byte, so
// "\r\n\r\nB 2.cvn\r\nrest" gives "B 2.cvn" with its space kept. Content that is empty or only
// line breaks gives an empty name. The NUL case passes its length, since a plain literal would end
// at the NUL.
TEST(ExchangeFile, JobNamesAreReadAsTheLineWritesThem) {
  struct Case {
    std::string bytes, name;
  } cases[] = {
      {"\nA1\n", "A1"},   {"\r\n\r\nB 2.cvn\r\nrest", "B 2.cvn"}, {"", ""},
      {std::string("C3\0D", 4), "C3"}, {"E4\xFFtail", "E4"},      {"\n\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExchangeJobName(c.bytes), c.name) << c.bytes;
}

TEST(ExchangeFile, TheJobStaysInsideTheJobFolder) {
  params::test::TempDir root;
  const std::filesystem::path jobs = root / "jobs";
  std::filesystem::create_directories(jobs);
  WriteBytes(jobs / "A1", "job");
  // This file really exists beside the job folder, so refusing "../secret" cannot be explained by
  // a missing file.
  WriteBytes(root / "secret", "outside");
  const std::filesystem::path exchange = root / "ProcessFile.txt";
  struct Case {
    std::string bytes;
    EExchangeResult result;
  } cases[] = {
      {"\nA1\n", kExchangeOpened},
      {"", kExchangeNoJob},            // an empty file names nothing: the line stops
      {"..\\secret", kExchangeNoJob},  // climbing out of the folder is refused
      {"../secret", kExchangeNoJob},
      {(root / "secret").string(), kExchangeNoJob},  // an absolute path too
      {"D:\\secret", kExchangeNoJob},
      {"sub/A1", kExchangeNoJob},
      {"..", kExchangeNoJob},
      {"missing", kExchangeNoJob},
  };
  for (const Case& c : cases) {
    // The file is written anew for each case because reading it deletes it, whether the job was
    // opened or refused.
    WriteBytes(exchange, c.bytes);
    std::filesystem::path job;
    EXPECT_EQ(ReadExchangeFile(exchange, jobs, &job), c.result) << c.bytes;
    EXPECT_FALSE(std::filesystem::exists(exchange)) << "the exchange file is deleted: " << c.bytes;
    if (c.result == kExchangeOpened) {
      EXPECT_EQ(job, jobs / "A1");
    }
  }
  // The last pass of the loop has already deleted the exchange file, so this call finds none and
  // reports a result different from a file that names no job.
  EXPECT_EQ(ReadExchangeFile(exchange, jobs, nullptr), kExchangeNoFile) << "no file: the loaded job stays";
  EXPECT_TRUE(std::filesystem::exists(root / "secret"));
}

// Drives the general input bank and reads the general output bank of the one Machine instance.
// Output shifts the wanted bit down to bit 0, so output 8 is read from mask 0x100.
class LineOnSimulatedMachine : public SimulatedPanel {
 protected:
  void Input(int bit, bool on) { Machine::Instance().SetInputBit(platform::machine::kBankGeneral, bit, on); }
  bool Output(int bit) { return (Machine::Instance().Outputs(platform::machine::kBankGeneral) >> bit) & 1u; }
};

TEST_F(LineOnSimulatedMachine, InputsFourThirteenAndNineDriveOnePanelThroughTheLine) {
  std::vector<std::string> done;
  // The open action captures this by reference, so changing it later alters what the running line
  // gets.
  int openResult = kExchangeOpened;
  TLineActions a;
  a.openNextJob = [&] {
    done.push_back("open");
    return openResult;
  };
  a.runArray = [&] { done.push_back("cut"); };
  a.moveToLoad = [&] { done.push_back("load position"); };
  a.moveToFetch = [&] { done.push_back("fetch position"); };
  a.stopLine = [&] { done.push_back("stop"); };
  a.message = [&](const std::string& text) { done.push_back(text); };
  // The pauses do nothing here, so the test runs without waiting.
  a.sleepMs = [](uint32_t) {};
  std::vector<std::string> states;
  a.stateText = [&](const std::string& s) { states.push_back(s); };
  CAutoLineMachine line(*cutter, a);
  // With this flag the cut step holds until input 13 is on; without that input the line repeats
  // kLineCut.
  line.m_bClampCheck = true;

  // Input 14 on keeps the line at its first step and sends one message; load request output 0
  // stays off until the input clears.
  Input(14, true);
  EXPECT_EQ(line.Step(), kLineRequestLoad) << "material on the platform: no load request";
  EXPECT_FALSE(Output(0));
  Input(14, false);
  EXPECT_EQ(line.Step(), kLineWaitLoad);
  EXPECT_TRUE(Output(0)) << "load request";
  EXPECT_EQ(line.Step(), kLineWaitLoad) << "waits for input 4";
  Input(4, true);
  EXPECT_EQ(line.Step(), kLineOpenJob);
  EXPECT_FALSE(Output(0));
  EXPECT_TRUE(Output(8)) << "panel held";
  EXPECT_EQ(line.Step(), kLineCut);
  EXPECT_EQ(line.Step(), kLineCut) << "waits for the clamp, input 13";
  Input(13, true);
  EXPECT_EQ(line.Step(), kLineUnload);
  EXPECT_EQ(line.Step(), kLineWaitUnload);
  EXPECT_TRUE(Output(1)) << "unload request";
  EXPECT_FALSE(Output(8));
  EXPECT_EQ(line.Step(), kLineWaitUnload) << "waits for input 9";
  Input(9, true);
  EXPECT_EQ(line.Step(), kLineRequestLoad);
  EXPECT_FALSE(Output(1));
  // One list holds both messages and actions, so this also checks their order: the warning, then
  // open, cut, fetch position and load position.
  EXPECT_EQ(done, (std::vector<std::string>{"检测到有料信号，请处理后再上料！", "open", "cut", "fetch position",
                                            "load position"}));
  EXPECT_EQ(states, (std::vector<std::string>{"Load finish ", "Check clam", "Runing cut", "Wait unload ", "Wait load"}));

  // A missing job stops the line at the open step.
  Input(4, true);
  // Input 9 is still on from the first panel and is cleared, while input 4 lets the wait for
  // loading pass at once.
  Input(9, false);
  openResult = kExchangeNoJob;
  // These two calls go from the load request to the wait and on to the open step; the third call
  // tries the job, fails and stays there.
  line.Step();
  line.Step();
  EXPECT_EQ(line.Step(), kLineOpenJob);
  EXPECT_EQ(done.back(), "stop");
  EXPECT_EQ(done[done.size() - 2], "找不到对应加工文件");
}

// A sampled panel ends the line at kLineEnd after input 9, where an ordinary panel goes back to
// the load request. The run also clears m_bSampling and calls samplingDone.
TEST_F(LineOnSimulatedMachine, ASampledPanelEndsTheLineAfterItsUnload) {
  TLineActions a;
  CAutoLineMachine line(*cutter, a);
  line.m_bSampling = true;
  bool green = false;
  line.samplingDone = [&] { green = true; };
  // Starting at the unload step skips loading and cutting, so no open or cut action is needed.
  line.m_nStep = kLineUnload;
  EXPECT_EQ(line.Step(), kLineWaitUnload);
  EXPECT_TRUE(Output(15)) << "NG path";
  Input(9, true);
  EXPECT_EQ(line.Step(), kLineEnd);
  EXPECT_FALSE(Output(15));
  EXPECT_TRUE(green);
  EXPECT_FALSE(line.m_bSampling);
}

TEST_F(LineOnSimulatedMachine, TheMixedLineEndsAfterOnePanelWithoutSignalChecksOrWithoutFlyData) {
  std::vector<std::string> done;
  TLineActions a;
  a.runArray = [&] { done.push_back("cut"); };
  a.moveToLoad = [&] { done.push_back("load position"); };
  a.moveToFetch = [&] { done.push_back("fetch position"); };
  a.message = [&](const std::string& text) { done.push_back(text); };
  CAutoLineMachine line(*cutter, a);
  line.m_bCheckLoadUnload = false;
  // The cap of ten steps makes a line that never reaches its end fail at the next check instead of
  // hanging the test.
  int steps = 0;
  while (line.m_nStep != kLineEnd && steps++ < 10) line.StepMixed();
  EXPECT_EQ(line.m_nStep, kLineEnd);
  EXPECT_EQ(done, (std::vector<std::string>{"cut", "fetch position", "load position"})) << "one panel";

  // With the signal checks the line waits for input 4, then for input 9, then loads again.
  done.clear();
  CAutoLineMachine checked(*cutter, a);
  checked.m_bCheckLoadUnload = true;
  // Inputs belong to the shared Machine, not to the line object, so both are put to a known state
  // before the new line starts.
  Input(4, false);
  Input(9, false);
  checked.StepMixed();
  EXPECT_EQ(checked.StepMixed(), kLineWaitLoad) << "waits for input 4";
  Input(4, true);
  checked.StepMixed();
  EXPECT_EQ(checked.StepMixed(), kLineWaitUnload);
  EXPECT_EQ(checked.StepMixed(), kLineWaitUnload) << "waits for input 9";
  Input(9, true);
  EXPECT_EQ(checked.StepMixed(), kLineWaitLoad) << "the next panel";

  // No fly data: the line stops with its notice in the interface language.
  const struct {
    int language;
    const char* notice;
  } emptyNotices[] = {{1, "数据为空"}, {2, "資料為空"}, {3, "Data empty"}};
  // The interface language is global, so it is saved here and put back after the loop. The checks
  // inside are EXPECT ones, which do not leave the test early and so cannot skip the restore.
  const int language = res::InterfaceLanguage();
  for (const auto& c : emptyNotices) {
    res::SetInterfaceLanguage(c.language);
    done.clear();
    CAutoLineMachine empty(*cutter, a);
    // The first step must end the line with the notice as the only record, so neither a cut nor a
    // move was asked for.
    empty.m_bMixNoFlyData = true;
    EXPECT_EQ(empty.StepMixed(), kLineEnd) << c.language;
    EXPECT_EQ(done, (std::vector<std::string>{c.notice})) << c.language;
  }
  res::SetInterfaceLanguage(language);
}

}  // namespace
