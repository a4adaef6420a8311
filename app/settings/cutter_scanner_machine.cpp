#include "app/settings/cutter_scanner_machine.h"

#include <vector>

#include "app/executor/cutter.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/shell/core/logger.h"

namespace settings {

void CCutterScannerMachine::ReopenScanner() {
  XIScanner* scanner = m_cutter.Scanner();
  if (!scanner) return;
  if (CBaseDeviceFactory* factory = m_cutter.Factory()) factory->ConfigureScanner(scanner);
  scanner->CloseIfOpen();
  scanner->InitAndOpen();
}

void CCutterScannerMachine::RebuildStdCor(double blockWidth, int factor) {
  if (rebuildStdCor) {
    rebuildStdCor(blockWidth, factor);
    return;
  }
  CLogger::GetInstance()->WriteLine(CLogger::WARNING, "StdCor.txt cannot be rebuilt here (%.3f mm, %d bit/mm)",
                                    blockWidth, factor);
}

void CCutterScannerMachine::LoadOwnTable(int head, const std::string& file) {
  if (loadOwnTable) {
    loadOwnTable(head, file);
    return;
  }
  CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Correction table %s of head %d not loaded: no loader",
                                    file.c_str(), head);
}

std::string CCutterScannerMachine::QueryController(const std::string& command) {
  XIMCC* mcc = m_cutter.Mcc();
  if (!mcc) return {};
  std::vector<char> reply(1024, '\0');
  mcc->Query(reply.data(), static_cast<int>(reply.size()), command.c_str());
  return reply.data();
}

}  // namespace settings
