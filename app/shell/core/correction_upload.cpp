/*
 * Turns a head's compensation grid into the text table for the controller, writes it to a file in
 * the program folder, has it downloaded and removes it again. RunCorrectionUpload sets the order:
 * default grid, table of head 1, table of head 2 on a two-head machine, then the geometry lines.
 * Loading, downloading, sending and messages go through ICorrectionUploadHost. Both heads use the
 * same file name, so one head's download must end before the next head's table is written.
 */
#include "app/shell/core/correction_upload.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/program_paths.h"
#include "platform/core/text.h"

namespace {

constexpr const char* kCorTableName = "CorTable.txt";

// Machine type with two cutting heads on roll material.
constexpr int kTwoHeadMachine = 2;

void AppendCorBlock(std::string& out, const TCorGrid& grid, bool yValues) {
  for (int r = 0; r < grid.rows; ++r) {
    for (int c = 0; c < grid.columns; ++c) {
      // The table numbers its records r x rows + c + 1 (its grids are square).
      const size_t index = static_cast<size_t>(r) * static_cast<size_t>(grid.rows) + static_cast<size_t>(c);
      double value = 0;
      // A record past the end of the list counts as 0, so a short list still gives complete rows.
      if (index < grid.records.size()) {
        const auto& rec = grid.records[index];
        // The correction is the ideal minus the mapped position, in bits: {0, 25, -0.01, 25.02} at
        // factor 860 gives X 8.6, written as 9, and Y -17.2, written as -17.
        value = yValues ? (rec[1] - rec[3]) * grid.factor : (rec[0] - rec[2]) * grid.factor;
      }
      if (c > 0) out += ",";
      out += platform::FormatC("%ld", std::lround(value));
    }
    out += "\r\n";
  }
}

std::string CompensationFile(int head, const TCorrectionUploadSettings& s) {
  // Head 2 is decided first, so composite light changes the file of head 1 only.
  if (head == 2) return s.OwnCorFile2;
  if (s.AxisCtrlMode == kTwoHeadMachine && s.ComposionLight) return s.OwnCorFile3;
  return s.OwnCorFile;
}

}  // namespace

std::string FixStdCorPath(const std::string& value, const std::string& programDir) {
  if (value != "StdCor.txt") return value;
  return (std::filesystem::path(programDir) / value).string();
}

std::string FormatCorTable(int head, const TCorGrid& grid) {
  const double f = grid.fieldSize, k = grid.factor;
  // The casts cut off fractions, unlike the rounding in the blocks. Field 50 at factor 860 gives
  // offset -21500 and span 43000.
  const long offset = static_cast<long>(-(f * 0.5) * k);
  const long span = static_cast<long>(f * k);
  std::string out = platform::FormatC("T:D2,%d,%d,%d,%ld,%ld,%ld,%ld\r\n", head, grid.rows, grid.columns, offset,
                                      offset, span, span);
  out += "[X]\r\n";
  AppendCorBlock(out, grid, false);
  out += "[Y]\r\n";
  AppendCorBlock(out, grid, true);
  return out;
}

std::string FormatScannerGeometry(int head, const TCorrectionUploadSettings& s) {
  const TScannerGeometry& g = s.geometry;
  return platform::FormatC(
      "SGCP %d BSX%.3f BSY%.3f LF%.3f KNX%.3f KPX%.3f KNY%.3f KPY%.3f DNX%.3f DPX%.3f DNY%.3f DPY%.3f "
      "TNX%.3f TPX%.3f TNY%.3f TPY%.3f SWT%d RVX%d RVY%d",
      head, s.MaxBlockWidth, s.MaxBlockHeight, 0.0, g.Knx, g.Kpx, g.Kny, g.Kpy, g.Dnx, g.Dpx, g.Dny, g.Dpy, g.Tnx,
      g.Tpx, g.Tny, g.Tpy, g.SWT, g.RVX, g.RVY);
}

int LoadCorTableToCard(int head, const TCorrectionUploadSettings& settings, ICorrectionUploadHost& host,
                       const std::string& programDir) {
  const TCorGrid grid = host.LoadCompensation(FixStdCorPath(CompensationFile(head, settings), programDir));
  const std::filesystem::path path = std::filesystem::path(programDir) / kCorTableName;
  int ok = 0;
  if (ReplaceFileBytes(path, FormatCorTable(head, grid))) {
    ok = host.DownloadFile(path.string()) == 0 ? 1 : 0;
  } else {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot write %s", path.string().c_str());
  }
  // The English text stays the one operators know, misspelling included.
  if (!ok) {
    host.ShowMessage(res::SelectLangText(res::InterfaceLanguage(), "加载校正文件失败", "Load cali file faile",
                                         "載入校正檔案失敗"));
  }
  std::error_code error;
  // The error_code form does not throw, and a file that was never written is no error here.
  std::filesystem::remove(path, error);
  return ok;
}

void RunCorrectionUpload(const TCorrectionUploadSettings& settings, ICorrectionUploadHost& host,
                         const std::string& programDir) {
  if (settings.ScanCaliType != 1) return;
  // Comes before the loads, because a head's file may be the StdCor.txt that this call writes.
  host.SaveDefaultGrid(settings.MaxBlockWidth, settings.CaliFactor);
  // The result is not used: a failed head 1 has shown its message, and head 2 and the geometry
  // lines still follow.
  LoadCorTableToCard(1, settings, host, programDir);
  if (settings.AxisCtrlMode == kTwoHeadMachine) LoadCorTableToCard(2, settings, host, programDir);
  if (settings.SGCP) {
    host.SendToController(FormatScannerGeometry(1, settings));
    host.SendToController(FormatScannerGeometry(2, settings));
  }
}
