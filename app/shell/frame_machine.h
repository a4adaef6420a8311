#pragma once
// The event hub's machine on the cutting executor: its primary controller, its IO
// helpers and its devices. Without an executor (a program started without devices)
// every command is dropped and every query answers nothing.

#include "app/shell/frame_event_hub.h"

class DVCutter;

class CCutterFrameMachine : public IFrameMachine {
 public:
  explicit CCutterFrameMachine(DVCutter* cutter) : m_pCutter(cutter) {}

  std::string Query(const std::string& command) override;
  void Send(const std::string& command) override;
  void SetOutputBit(int bit, bool on) override;
  bool ReadInputBit(int bit) override;
  void WaitWithMessages(uint32_t milliseconds) override;
  void Sleep(uint32_t milliseconds) override;
  void ApplyAxisSpeeds(int set) override;
  void MoveAxis(int axis, double position) override;
  void GetOrigin(int platform, double& x, double& y) override;
  int CurrentPlatform() override;
  void LaserEmissionOff() override;
  void ScannerLaserOff() override;
  void PulseAlarm() override;
  void ClearExtendedOutputBits(uint32_t mask) override;

 private:
  DVCutter* m_pCutter;
};
