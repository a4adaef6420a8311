#include "app/settings/cutter_scanner_machine.h"

#include <filesystem>
#include <mutex>
#include <vector>

#include "app/executor/compensation_tables.h"
#include "app/executor/cutter.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/motion/varnel_binding.h"
#include "app/params/para_store.h"
#include "app/shell/core/correction_upload.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"

namespace settings {
namespace {

// The correction upload's services on the executor's controller and compensation table.
class CCutterCorrectionHost : public ICorrectionUploadHost {
 public:
  CCutterCorrectionHost(DVCutter& cutter, std::function<int(const std::string&)> download)
      : m_cutter(cutter), m_download(std::move(download)) {}
  void SaveDefaultGrid(double fieldSize, double factor) override {
    CScanner2DCompTable table;
    table.SaveDefault(fieldSize, factor);
  }
  TCorGrid LoadCompensation(const std::string& file) override {
    CScanner2DCompTable table;
    table.Load(file);
    TCorGrid grid;
    grid.fieldSize = table.fieldSize;
    grid.factor = table.scale;
    grid.rows = table.rows;
    grid.columns = table.columns;
    for (const TScanner2DCompRecord& p : table.points) grid.records.push_back({p.x, p.y, p.mappedX, p.mappedY});
    return grid;
  }
  int DownloadFile(const std::string& path) override {
    if (m_download) return m_download(path);
    if (!Varnel().mcc_file_download) return -1;
    XIMCC* mcc = m_cutter.Mcc();
    std::unique_lock<std::recursive_timed_mutex> lock;
    if (mcc && mcc->CommandMutex()) lock = std::unique_lock<std::recursive_timed_mutex>(*mcc->CommandMutex());
    return Varnel().mcc_file_download(1, path.c_str(), 0, 0);
  }
  void SendToController(const std::string& line) override {
    if (XIMCC* mcc = m_cutter.Mcc()) mcc->Send(line.c_str());
  }
  void ShowMessage(const std::string& text) override {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
  }

 private:
  DVCutter& m_cutter;
  std::function<int(const std::string&)> m_download;
};

}  // namespace

void CCutterScannerMachine::ReopenScanner(int pauseMs) {
  XIScanner* scanner = m_cutter.Scanner();
  if (!scanner) return;
  if (CBaseDeviceFactory* factory = m_cutter.Factory()) factory->ConfigureScanner(scanner);
  scanner->CloseIfOpen();
  if (pauseMs > 0) platform::SleepMs(static_cast<uint32_t>(pauseMs));
  scanner->InitAndOpen();
}

void CCutterScannerMachine::RebuildStdCor(double blockWidth, int factor) {
  CCutterCorrectionHost host(m_cutter, download);
  host.SaveDefaultGrid(blockWidth, factor);
}

void CCutterScannerMachine::LoadOwnTable(int head, const std::string& file) {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  TCorrectionUploadSettings s;
  s.ScanCaliType = d.ScanCaliType;
  // The page's file of this head, as the save just stored it.
  s.OwnCorFile = head == 1 ? file : d.OwnCorFile.Get();
  s.OwnCorFile2 = head == 2 ? file : d.OwnCorFile2.Get();
  s.OwnCorFile3 = d.OwnCorFile3.Get();
  s.AxisCtrlMode = d.AxisCtrlMode;
  s.ComposionLight = 0;  // the page loads the head-1 file it shows
  s.MaxBlockWidth = d.MaxBlockWidth;
  s.MaxBlockHeight = d.MaxBlockHeight;
  s.CaliFactor = d.CaliFactor;
  CCutterCorrectionHost host(m_cutter, download);
  LoadCorTableToCard(head, s, host, m_params.DevicePara.Path().parent_path().string());
}

std::string CCutterScannerMachine::QueryController(const std::string& command) {
  XIMCC* mcc = m_cutter.Mcc();
  if (!mcc) return {};
  std::vector<char> reply(1024, '\0');
  mcc->Query(reply.data(), static_cast<int>(reply.size()), command.c_str());
  return reply.data();
}

}  // namespace settings
