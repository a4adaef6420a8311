#pragma once
// Test pieces of the main frame's tests: the hub's machine on the simulated controller
// (with scriptable replies for the queries a test must steer), a panel that records its
// commands and a logger sink that keeps the lines.

#include <cstring>
#include <map>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "app/motion/mcc_test_basic.h"
#include "app/shell/core/logger.h"
#include "app/shell/frame_event_hub.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/varnel/sim_controller.h"

namespace frame_test {

/// The hub's machine on MCC_TEST_BASIC and the simulated controller. Every exchange is
/// kept in Trace() ("?cmd" query, "cmd" send, "out N=1" output bit, "wait N").
class CSimFrameMachine : public IFrameMachine {
 public:
  CSimFrameMachine() {
    platform::varnel::SimController::ResetAll();
    TTestMccPara para;
    for (double& scale : para.scales) scale = 1000;
    m_mcc.SetPara(&para);
    m_mcc.InitAndOpen();
  }
  ~CSimFrameMachine() override { platform::varnel::SimController::ResetAll(); }

  /// The reply of a query, instead of the controller's.
  void Reply(const std::string& command, const std::string& reply) { m_replies[command] = reply; }

  std::string Query(const std::string& command) override {
    m_trace.push_back("?" + command);
    if (auto it = m_replies.find(command); it != m_replies.end()) return it->second;
    char reply[256] = {};
    m_mcc.Query(reply, sizeof reply, command.c_str());
    return reply;
  }
  void Send(const std::string& command) override {
    m_trace.push_back(command);
    m_mcc.Send(command.c_str());
  }
  void SetOutputBit(int bit, bool on) override {
    m_trace.push_back("out " + std::to_string(bit) + "=" + (on ? "1" : "0"));
    char reply[64] = {};
    m_mcc.Query(reply, sizeof reply, "M39");
    long long word = platform::ParseInt64Prefix(reply);
    word = on ? (word | (1LL << bit)) : (word & ~(1LL << bit));
    m_mcc.Send(("M39=" + std::to_string(word)).c_str());
  }
  bool ReadInputBit(int bit) override {
    m_trace.push_back("in " + std::to_string(bit));
    return (platform::ParseInt64Prefix(Query("M69")) >> bit) & 1;
  }
  void WaitWithMessages(uint32_t ms) override {
    m_trace.push_back("wait " + std::to_string(ms));
    // What the window's messages do meanwhile (an operator's press, for example).
    if (onWait) onWait();
  }
  void Sleep(uint32_t ms) override { m_trace.push_back("sleep " + std::to_string(ms)); }
  void ApplyAxisSpeeds(int set) override { m_trace.push_back("speeds " + std::to_string(set)); }
  void MoveAxis(int axis, double position) override {
    m_trace.push_back("move " + std::to_string(axis) + " " + platform::FormatC("%.3f", position));
  }
  void GetOrigin(int platform, double& x, double& y) override {
    if (platform == 1) m_mcc.GetOrigin1(&x, &y);
    else m_mcc.GetOrigin2(&x, &y);
  }
  int CurrentPlatform() override { return m_nPlatform; }
  void LaserEmissionOff() override { m_trace.push_back("emission off"); }
  void ScannerLaserOff() override { m_trace.push_back("scanner laser off"); }
  void PulseAlarm() override { m_trace.push_back("pulse alarm"); }
  void ClearExtendedOutputBits(uint32_t mask) override { m_trace.push_back("ext clear " + std::to_string(mask)); }

  /// The controller's output word as the simulated machine holds it.
  long long OutputWord() { return static_cast<long long>(Sim().Variable('M', 39)); }
  platform::varnel::SimController& Sim() { return platform::varnel::SimController::Get(1); }
  MCC_TEST_BASIC& Mcc() { return m_mcc; }

  const std::vector<std::string>& Trace() const { return m_trace; }
  /// The trace entries that are controller sends (no queries, bits or waits).
  std::vector<std::string> Sends() const {
    std::vector<std::string> sends;
    for (const auto& line : m_trace) {
      if (line.empty() || line[0] == '?' || line.rfind("out ", 0) == 0 || line.rfind("in ", 0) == 0 ||
          line.rfind("wait ", 0) == 0 || line.rfind("sleep ", 0) == 0 || line.rfind("speeds ", 0) == 0 ||
          line.rfind("move ", 0) == 0)
        continue;
      sends.push_back(line);
    }
    return sends;
  }
  std::vector<std::string> Outputs() const {
    std::vector<std::string> outputs;
    for (const auto& line : m_trace)
      if (line.rfind("out ", 0) == 0) outputs.push_back(line.substr(4));
    return outputs;
  }
  int Count(const std::string& entry) const {
    int n = 0;
    for (const auto& line : m_trace) n += line == entry;
    return n;
  }
  void ClearTrace() { m_trace.clear(); }

  int m_nPlatform = 1;

  std::function<void()> onWait;

 private:
  platform::VirtualClock m_clock{1000};
  platform::ScopedClock m_installed{m_clock};
  MCC_TEST_BASIC m_mcc;
  std::map<std::string, std::string> m_replies;
  std::vector<std::string> m_trace;
};

class CRecordingPanel : public IFramePanel {
 public:
  void Start() override { calls.push_back("start"); }
  void Stop() override { calls.push_back("stop"); }
  void Pause() override { calls.push_back("pause"); }
  void Continue() override { calls.push_back("continue"); }
  void Home() override { calls.push_back("home"); }
  void EmergencyStop(int64_t pressed) override { calls.push_back("estop " + std::to_string(pressed)); }
  bool RepeatWorkerRunning() const override { return repeatRunning; }
  bool PlatformBusy(int platform) const override { return busy[platform == 2 ? 1 : 0]; }
  void SetPlatformBusy(int platform, bool on) override { busy[platform == 2 ? 1 : 0] = on; }
  void RefreshInputLabels(uint64_t, int64_t) override { calls.push_back("labels"); }
  void ClearProcessAll() override { calls.push_back("clear all process"); }

  std::vector<std::string> calls;
  bool repeatRunning = false;
  bool busy[2] = {false, false};
};

/// Keeps the logger's lines while it lives.
class CLogCapture : public ICustomOutputDest {
 public:
  CLogCapture() { CLogger::GetInstance()->SetSink(this); }
  ~CLogCapture() override { CLogger::GetInstance()->SetSink(nullptr); }
  void output(const std::string& text, int level) override { lines.push_back({text, level}); }
  bool Contains(const std::string& part) const {
    for (const auto& line : lines)
      if (line.first.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::pair<std::string, int>> lines;
};

}  // namespace frame_test
