/*
 * Connects the settings pages and the program's start to the cutting executor's scanner card,
 * motion controller and compensation table. A correction upload, whether one head's table from the
 * page or the whole start sequence, first copies the device parameters into a plain settings
 * struct and then runs shared upload code against a host object built for that one call. The host
 * asks the executor for its controller at the moment it needs it, so a null controller is dealt
 * with there and not by the callers. Reopening the scanner card and querying the controller go to
 * the devices directly, without the host.
 */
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
#include "app/res/string_table.h"
#include "app/shell/core/correction_upload.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"

namespace settings {
namespace {

// The correction upload's services on the executor's controller and compensation table.
class CCutterCorrectionHost : public ICorrectionUploadHost {
 public:
  CCutterCorrectionHost(DVCutter& cutter, std::function<int(const std::string&)> download,
                        std::function<void(const std::string&)> message = {})
      : m_cutter(cutter), m_download(std::move(download)), m_message(std::move(message)) {}
  void SaveDefaultGrid(double fieldSize, double factor) override {
    CScanner2DCompTable table;
    if (table.SaveDefault(fieldSize, factor) || !m_message) return;
    // The table that was there stays; the operator must not take the new grid for kept.
    m_message(res::SelectLangText(res::InterfaceLanguage(), "StdCor.txt 无法写入，原文件保持不变",
                                  "StdCor.txt cannot be written; the file that was there is unchanged",
                                  "StdCor.txt 無法寫入，原檔案保持不變"));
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
    // A supplied download replaces the library call completely, its locking included.
    if (m_download) return m_download(path);
    // The binding's entry can be empty, so it is tested before the call; -1 reports a failure
    // because 0 means success.
    if (!Varnel().mcc_file_download) return -1;
    XIMCC* mcc = m_cutter.Mcc();
    std::unique_lock<std::recursive_timed_mutex> lock;
    // The lock stays unowned without a controller or a mutex. Otherwise it is held until the
    // return, so other users of the same mutex cannot interleave with the transfer; being
    // recursive, it does not block a thread that already holds it.
    if (mcc && mcc->CommandMutex()) lock = std::unique_lock<std::recursive_timed_mutex>(*mcc->CommandMutex());
    return Varnel().mcc_file_download(1, path.c_str(), 0, 0);
  }
  void SendToController(const std::string& line) override {
    if (XIMCC* mcc = m_cutter.Mcc()) mcc->Send(line.c_str());
  }
  void ShowMessage(const std::string& text) override {
    // The text is passed as an argument to "%s", so a percent sign in a path is not taken for a
    // format.
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
    if (m_message) m_message(text);
  }

 private:
  DVCutter& m_cutter;
  std::function<int(const std::string&)> m_download;
  std::function<void(const std::string&)> m_message;
};

}  // namespace

void CCutterScannerMachine::ReopenScanner(int pauseMs) {
  XIScanner* scanner = m_cutter.Scanner();
  if (!scanner) return;
  if (CBaseDeviceFactory* factory = m_cutter.Factory()) factory->ConfigureScanner(scanner);
  scanner->CloseIfOpen();
  // The test also keeps a negative pause out of the cast, where -1 would become 4294967295 ms.
  if (pauseMs > 0) platform::SleepMs(static_cast<uint32_t>(pauseMs));
  scanner->InitAndOpen();
}

void CCutterScannerMachine::RebuildStdCor(double blockWidth, int factor) {
  CCutterCorrectionHost host(m_cutter, download);
  host.SaveDefaultGrid(blockWidth, factor);
}

// The given path replaces the stored one for its own head only: head 2 with file B sets
// OwnCorFile2 to B and takes OwnCorFile and OwnCorFile3 from the device parameters. A head other
// than 1 or 2 leaves all three as stored.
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

void UploadCorrectionAtStart(CParaStore& params, DVCutter& cutter, const std::string& programDir,
                             std::function<void(const std::string& text)> showMessage,
                             std::function<int(const std::string& path)> download) {
  TDeviceParaInfo& d = params.DevicePara.Info;
  TCorrectionUploadSettings s;
  s.ScanCaliType = d.ScanCaliType;
  // Returns before the loop below rewrites the stored file names, so with another type the
  // parameters stay untouched.
  if (s.ScanCaliType != 1) return;
  // The bare standard name means the program's own file: the settings say where it is
  // from now on (in memory only).
  for (ParaText* file : {&d.OwnCorFile, &d.OwnCorFile2, &d.OwnCorFile3}) file->Set(FixStdCorPath(file->Get(), programDir));
  // Read after the loop, so the settings carry the resolved paths and not the bare names.
  s.OwnCorFile = d.OwnCorFile.Get();
  s.OwnCorFile2 = d.OwnCorFile2.Get();
  s.OwnCorFile3 = d.OwnCorFile3.Get();
  s.AxisCtrlMode = d.AxisCtrlMode;
  s.ComposionLight = params.CoilAutoProc.Info.ComposionLight;
  s.MaxBlockWidth = d.MaxBlockWidth;
  s.MaxBlockHeight = d.MaxBlockHeight;
  s.CaliFactor = d.CaliFactor;
  s.SGCP = d.SGCP;
  // Both geometry lines carry the parameters of the head the executor works with.
  const bool second = cutter.CurrentHead() == 2;
  // A reference into s, so these assignments fill what RunCorrectionUpload receives. With head 2
  // current, Knx comes from Knx1; any other head number takes Knx0.
  TScannerGeometry& g = s.geometry;
  g.Knx = second ? d.Knx1 : d.Knx0;
  g.Kpx = second ? d.Kpx1 : d.Kpx0;
  g.Kny = second ? d.Kny1 : d.Kny0;
  g.Kpy = second ? d.Kpy1 : d.Kpy0;
  g.Dnx = second ? d.Dnx1 : d.Dnx0;
  g.Dpx = second ? d.Dpx1 : d.Dpx0;
  g.Dny = second ? d.Dny1 : d.Dny0;
  g.Dpy = second ? d.Dpy1 : d.Dpy0;
  g.Tnx = second ? d.Tnx1 : d.Tnx0;
  g.Tpx = second ? d.Tpx1 : d.Tpx0;
  g.Tny = second ? d.Tny1 : d.Tny0;
  g.Tpy = second ? d.Tpy1 : d.Tpy0;
  g.SWT = second ? d.SWT1 : d.SWT0;
  g.RVX = second ? d.RVX1 : d.RVX0;
  g.RVY = second ? d.RVY1 : d.RVY0;
  CCutterCorrectionHost host(cutter, std::move(download), std::move(showMessage));
  RunCorrectionUpload(s, host, programDir);
}

std::string CCutterScannerMachine::QueryController(const std::string& command) {
  XIMCC* mcc = m_cutter.Mcc();
  if (!mcc) return {};
  // Zero-filled, so a reply that was not written reads as an empty string, the same result as
  // without a controller. The return copies up to the first zero.
  std::vector<char> reply(1024, '\0');
  mcc->Query(reply.data(), static_cast<int>(reply.size()), command.c_str());
  return reply.data();
}

}  // namespace settings
