#pragma once
// The rules of the global parameter page without a window: the process-wide switches of
// GlobalPara.ini [SYSTEM] and the two mark-search values of PrefCtrl.ini, copied once
// when the page is made, checked when the operator saves and written back to both
// files. Also the five values of the cleaning pass that the page's hidden button edits.

#include <map>
#include <string>
#include <vector>

class CParaStore;

namespace settings {

namespace global_page_ids {
constexpr int kPage = 101;
constexpr int kDataZero = 1870, kSkyMark = 1376, kSpiral = 2067, kClean = 2068;
constexpr int kQrCode = 1758, kSyncLocatorFailePause = 2185;
constexpr int kRecognizeDelay = 1224, kMaxPermitScale = 1543, kBlockRepeatCount = 2092;
constexpr int kNoAllProcess = 1869, kNoAutoLocate = 1526;
constexpr int kRightEditParameters = 101;
}  // namespace global_page_ids

enum class EGlobalFieldKind { kCheck, kInteger, kReal };

/// One control of the page and the value behind it.
struct TGlobalField {
  int id;
  EGlobalFieldKind kind;
  const char* key;      ///< the key in its file
  bool control;         ///< PrefCtrl.ini rather than GlobalPara.ini
  const char* chinese;  ///< caption (check boxes and labels); empty for a field beside a box
  const char* english;
  const char* format;   ///< how a number is shown
  bool hasMinimum;
  double minimum;
  bool hidden;          ///< in the template but never shown; carried through unchanged
};

/// Every field of the page in the template's order, the hidden ones last.
const std::vector<TGlobalField>& GlobalPageFields();
/// The field of the control; null for a control that is not a value.
const TGlobalField* FindGlobalField(int id);
/// The data zero point list (index = value), in the interface language (1 and 2 Chinese).
std::vector<std::string> DataZeroItems(int language);

/// What a save found wrong: the field whose text was refused, with the reason; or the
/// file that could not be written.
struct TGlobalSaveResult {
  int refusedField = 0;
  std::string message;
  std::string failedFile;
  bool Ok() const { return refusedField == 0 && failedFile.empty(); }
};

class CGlobalPageValues {
 public:
  /// Copies every value of the page from the parameter objects.
  explicit CGlobalPageValues(CParaStore& params);

  double Value(int id) const;
  void SetValue(int id, double value);
  /// The value as the page shows it (check boxes "0"/"1").
  std::string Text(int id) const;
  int DataZero() const { return m_dataZero; }

  /// The page's first showing: without a code-marking machine (PrefDev.ini HaveQRCode 0)
  /// code marking is off in the page and in the global parameters.
  void Initialise();
  bool SpiralShown() const;
  bool QrCodeShown() const;

  /// The data zero point list chose another item: kept and GlobalPara.ini saved at
  /// once. False when the file could not be written.
  bool SetDataZero(int index);
  /// The panel's value of NoAutoLocAsRepeatCut into the page (the dialog's tab change).
  void TakeNoAutoLocate();
  void TakeProcessAll();

  /// Reads the shown texts (control id to text; check boxes "0"/"1") and the data zero
  /// item, checks every number first, then writes every value into the parameter
  /// objects and saves PrefCtrl.ini and GlobalPara.ini. A refused text changes nothing.
  TGlobalSaveResult Save(const std::map<int, std::string>& texts, int dataZero);

 private:
  CParaStore& m_params;
  std::map<int, double> m_values;
  int m_dataZero = 0;
};

/// The five values of the cleaning pass (GlobalPara.ini [SYSTEM]).
struct TCleanCutValues {
  int laserType = 0;  ///< 0 picosecond, 1 nanosecond
  int power = 0;
  int repeatCount = 0;
  int markSpeed = 0;
  int use = 0;

  static TCleanCutValues Load(const CParaStore& params);
  /// Writes the values and saves GlobalPara.ini; false when it could not be written.
  bool Save(CParaStore& params) const;
};

/// An integer typed into a field: surrounding blanks ignored, nothing else allowed.
bool ParseFieldInteger(const std::string& text, int* value);
bool ParseFieldReal(const std::string& text, double* value);

}  // namespace settings
