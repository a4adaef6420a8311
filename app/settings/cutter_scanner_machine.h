#pragma once
// The scanner page's machine on the cutting executor: the executor's scanner card, its
// device factory and its primary motion controller.

#include <functional>

#include <string>

#include "app/settings/scanner_settings.h"

class CParaStore;
class DVCutter;

namespace settings {

class CCutterScannerMachine : public IScannerMachine {
 public:
  CCutterScannerMachine(CParaStore& params, DVCutter& cutter) : m_params(params), m_cutter(cutter) {}
  void ReopenScanner() override { ReopenScanner(0); }
  /// The same, pausing between closing the card and opening it again.
  void ReopenScanner(int pauseMs);
  void RebuildStdCor(double blockWidth, int factor) override;
  void LoadOwnTable(int head, const std::string& file) override;
  std::string QueryController(const std::string& command) override;

  /// The controller library's download that LoadOwnTable uses (path; 0 on success);
  /// unset: the library's mcc_file_download on controller 1.
  std::function<int(const std::string& path)> download;

 private:
  CParaStore& m_params;
  DVCutter& m_cutter;
};

/// The start-up's scanner correction upload on the executor's devices (nothing unless
/// PrefDev.ini [SCANNER] ScanCaliType is 1): the standard grid, the heads' correction
/// tables through the controller library's download and, with SGCP set, the geometry
/// line of each head with the current head's parameters. A failed download is told
/// through showMessage (the log when unset).
void UploadCorrectionAtStart(CParaStore& params, DVCutter& cutter, const std::string& programDir,
                             std::function<void(const std::string& text)> showMessage = {},
                             std::function<int(const std::string& path)> download = {});

}  // namespace settings
