/*
 * Declares the adapter that lets the scanner calibration run on the cutting executor without
 * knowing it. Machine steps go to the executor, while loading a table and reopening the scanner go
 * to the scanner page's machine held inside. It owns that inner machine but just refers to the
 * parameters and the executor.
 */
#pragma once
// The scanner calibration's machine on the cutting executor: its stage, scanner card,
// lasers and vision device, and the scanner page's table loading.

#include "app/settings/cutter_scanner_machine.h"
#include "app/settings/scanner_cali.h"

// Declarations are enough here, as this header uses both classes by reference.
class CParaStore;
class DVCutter;

namespace settings {

class CCutterCalibrationMachine : public ICalibrationMachine {
 public:
  // Both objects are kept by reference, here and as arguments to the inner machine, so they must
  // outlive this one.
  CCutterCalibrationMachine(CParaStore& params, DVCutter& cutter)
      : m_params(params), m_cutter(cutter), m_tables(params, cutter) {}

  int CurrentHead() override;
  int CurrentPlatform() override;
  bool PlatformPosition(double* x, double* y) override;
  bool MovePlatformAndWait(CThreadRunner* runner, double x, double y, double tolerance, int timeoutMs) override;
  void MovePlatform(double x, double y) override;
  bool MoveCameraAxisAndWait(CThreadRunner* runner, double axis8, double y, double tolerance, int timeoutMs) override;
  bool MoveAxisAndWait(CThreadRunner* runner, int motor, double mm, double tolerance, int timeoutMs) override;
  void MoveAxis(int motor, double mm, bool second) override;
  bool AxisPosition(int motor, double* mm) override;
  void SetWorkOriginHere() override;
  double CameraAxisOrigin() override;
  XIScanner* Card() override;
  void SetLaserForMarking(double power, int hz) override;
  void SetFiberLaserForList(double power, int hz) override;
  void SetAnalogPower(double percent) override;
  void ShowCamera() override;
  void StartRecognition() override;
  int ResultCount() override;
  bool AverageResult(double* px, double* py) override;
  void RecognisePicture() override;
  void LoadOwnTable(int head, const std::string& file) override { m_tables.LoadOwnTable(head, file); }
  void ReopenScanner(int pauseMs) override { m_tables.ReopenScanner(pauseMs); }

  /// The scanner page's machine (its controller download can be replaced in tests).
  CCutterScannerMachine& Tables() { return m_tables; }

 private:
  bool Fiber() const;
  CParaStore& m_params;
  DVCutter& m_cutter;
  CCutterScannerMachine m_tables;
};

}  // namespace settings
