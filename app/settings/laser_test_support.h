/*
 * Stands in for the lasers and the machine so that tests can check which commands were sent and in
 * what order. CRecordingLaserMachine owns the transcript and up to two lasers, and each laser
 * writes into that same transcript under its own tag. Commands of both lasers, head changes and
 * waits therefore appear in the order they were made. Tests choose the lasers with Lasers, can
 * make single commands fail through flags, and read the result with Lines.
 */
#pragma once
// Recording lasers and machine for the laser operation tests: every call is one line
// of a shared transcript ("1 current 0.5", "wait 250 pumping").

#include <memory>
#include <string>
#include <vector>

#include "app/settings/laser_operations.h"
#include "platform/core/text.h"

namespace settings_test {

class CRecordingLaser : public settings::ILaserUnit {
 public:
  CRecordingLaser(std::string name, std::string tag, std::vector<std::string>& log)
      : m_name(std::move(name)), m_tag(std::move(tag)), m_log(log) {}
  std::string Name() override { return m_name; }
  int SetDiode(int on) override { return Put("diode", on); }
  int SetCurrent(double a) override {
    m_log.push_back(m_tag + " current " + platform::FormatC("%.1f", a));
    // Keeps the full value, while the transcript shows one decimal: 12.34 is logged as 12.3.
    current = a;
    return 1;
  }
  int SetShutter(int v) override { return Put("shutter", v); }
  int SetEmission(int v) override { return Put("emission", v); }
  int SetPcSwitch(int v) override { return Put("pc", v); }
  int SetAom(int v) override { return Put("aom", v); }
  int SetExternalTrigger(int v) override { return Put("trigger", v); }
  // Put comes first so that the call is recorded even when frequencyWorks is false; the result is
  // then 0.
  int SetFrequency(int v) override { return Put("frequency", v) && frequencyWorks; }
  int SetPower(double v) override {
    m_log.push_back(m_tag + " power " + platform::FormatC("%.1f", v));
    return powerWorks ? 1 : 0;
  }
  int SetDivider(int v) override { return Put("divider", v); }
  int SetChannel(int v) override { return Put("channel", v); }
  int SetPulseWidth(int v) override { return Put("pulse", v); }
  int SetCurrentMode(int v) override { return Put("mode", v); }
  std::string StatusText() override { return m_tag + " status"; }

  double current = 0;
  bool frequencyWorks = true;
  bool powerWorks = true;

 private:
  // Shared by the whole-number commands: one line of tag, command and value, for example "2
  // shutter 1", and 1 for success.
  int Put(const char* what, int v) {
    m_log.push_back(m_tag + " " + what + " " + std::to_string(v));
    return 1;
  }
  std::string m_name;
  std::string m_tag;
  std::vector<std::string>& m_log;
};

class CRecordingLaserMachine : public settings::ILaserMachine {
 public:
  bool Inngu() override { return inngu; }
  settings::ILaserUnit* First() override { return first.get(); }
  settings::ILaserUnit* Second() override { return second.get(); }
  void SelectHead() override { log.push_back("head"); }
  void SetAnalogPower(double p) override { log.push_back("analog " + platform::FormatC("%.1f", p)); }
  void ScannerLaser(bool on) override { log.push_back(on ? "scanner on" : "scanner off"); }
  // Returns at once without sleeping. The onWait hook, when set, lets a test change something in
  // the middle of an operation.
  void Wait(int ms, bool pumping) override {
    log.push_back("wait " + std::to_string(ms) + (pumping ? " pumping" : ""));
    if (onWait) onWait();
  }
  // Replaces the first laser, so pointers taken earlier from First become invalid. Without two,
  // the second stays as it was, which is null on a new machine.
  void Lasers(const std::string& name, bool two = false) {
    first = std::make_unique<CRecordingLaser>(name, "1", log);
    if (two) second = std::make_unique<CRecordingLaser>(name, "2", log);
  }
  /// The lines that start with the prefix.
  std::vector<std::string> Lines(const std::string& prefix) const {
    // The search is tied to position 0: the prefix "2 " gives the second laser's lines, and "wait"
    // the pauses.
    std::vector<std::string> out;
    for (const auto& l : log)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  bool inngu = false;
  std::unique_ptr<CRecordingLaser> first;
  std::unique_ptr<CRecordingLaser> second;
  std::vector<std::string> log;
  std::function<void()> onWait;
};

}  // namespace settings_test
