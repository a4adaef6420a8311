#pragma once
// The scanner page's machine on the cutting executor: the executor's scanner card, its
// device factory and its primary motion controller.

#include <functional>
#include <string>

#include "app/settings/scanner_settings.h"

class DVCutter;

namespace settings {

class CCutterScannerMachine : public IScannerMachine {
 public:
  explicit CCutterScannerMachine(DVCutter& cutter) : m_cutter(cutter) {}
  void ReopenScanner() override;
  void RebuildStdCor(double blockWidth, int factor) override;
  void LoadOwnTable(int head, const std::string& file) override;
  std::string QueryController(const std::string& command) override;

  /// The own correction table services of machine execution; unset: logged as not
  /// available on this program.
  std::function<void(double blockWidth, int factor)> rebuildStdCor;
  std::function<void(int head, const std::string& file)> loadOwnTable;

 private:
  DVCutter& m_cutter;
};

}  // namespace settings
