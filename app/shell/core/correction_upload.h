#pragma once
// Start-up upload of the scanner correction grid on machines calibrated by the
// program's own two-dimensional compensation (PrefDev.ini [SCANNER] ScanCaliType 1):
// the head's compensation table becomes the correction-table text the controller
// library accepts ("CorTable.txt" in the program folder, deleted after the download),
// and, when the controller does the scanner geometry itself, one SGCP line per head.
//
// The compensation table, the controller library and the message box belong to other
// subsystems; the application hands them in through ICorrectionUploadHost.

#include <array>
#include <string>
#include <vector>

/// A compensation grid as the correction text needs it: field size F (mm), factor K
/// (bits per mm), and per record its four values in file order (x, y, mapped x,
/// mapped y), records row by row.
struct TCorGrid {
  double fieldSize = 0;
  double factor = 0;
  int rows = 0;
  int columns = 0;
  std::vector<std::array<double, 4>> records;
};

/// The scanner parameters of the current head (the suffix 0 or 1 already chosen).
struct TScannerGeometry {
  double Knx = 0, Kpx = 0, Kny = 0, Kpy = 0;
  double Dnx = 0, Dpx = 0, Dny = 0, Dpy = 0;
  double Tnx = 0, Tpx = 0, Tny = 0, Tpy = 0;
  int SWT = 0, RVX = 0, RVY = 0;
};

/// The settings the upload reads.
struct TCorrectionUploadSettings {
  int ScanCaliType = 0;     ///< [SCANNER]; only 1 uploads
  std::string OwnCorFile;   ///< [SCANNER] head 1
  std::string OwnCorFile2;  ///< [SCANNER] head 2
  std::string OwnCorFile3;  ///< [SCANNER] head 1 with composite light on machine type 2
  int AxisCtrlMode = 0;     ///< [MCC] machine type
  int ComposionLight = 0;   ///< [COILAUTOPROC]
  double MaxBlockWidth = 0;   ///< [SPLITBLOCK]
  double MaxBlockHeight = 0;  ///< [SPLITBLOCK]
  double CaliFactor = 0;      ///< [SCANNER]
  int SGCP = 0;               ///< [SCANNER]
  TScannerGeometry geometry;  ///< of the executor's current scanner head
};

class ICorrectionUploadHost {
 public:
  virtual ~ICorrectionUploadHost() = default;
  /// Writes the ideal 3 x 3 grid to StdCor.txt in the program folder.
  virtual void SaveDefaultGrid(double fieldSize, double factor) = 0;
  /// Loads the compensation file into the application's table and gives the table's
  /// grid (the previous one when the file cannot be loaded).
  virtual TCorGrid LoadCompensation(const std::string& file) = 0;
  /// The controller library's file download (card 1, path, 0, 0); 0 on success.
  virtual int DownloadFile(const std::string& path) = 0;
  /// One line to the main motion controller; no answer is read.
  virtual void SendToController(const std::string& line) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
};

/// The value of [SCANNER] OwnCorFile* as the upload uses it: exactly "StdCor.txt"
/// becomes that file in the program folder; any other value stays.
std::string FixStdCorPath(const std::string& value, const std::string& programDir);

/// The correction-table text (CR LF line ends) of one head.
std::string FormatCorTable(int head, const TCorGrid& grid);

/// The SGCP line of one head.
std::string FormatScannerGeometry(int head, const TCorrectionUploadSettings& settings);

/// Converts the head's compensation file and downloads it through the host. 1 when the
/// download succeeded; 0 after the message "Load cali file faile" in the interface
/// language (also when the file could not be written). The file is deleted in every case.
int LoadCorTableToCard(int head, const TCorrectionUploadSettings& settings, ICorrectionUploadHost& host,
                       const std::string& programDir);

/// The whole start-up sequence; nothing unless ScanCaliType is 1.
void RunCorrectionUpload(const TCorrectionUploadSettings& settings, ICorrectionUploadHost& host,
                         const std::string& programDir);
