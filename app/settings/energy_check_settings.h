#pragma once
// The rules of the mark-point energy check window without a window: where the test
// marks go, the camera's recognition template, how often the check runs, the mark size
// and fill (CoilAutoProc.ini [COILAUTOPROC]); the mark position taught from and visited
// on the executor's current platform.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/settings/work_table_settings.h"

class CParaStore;

namespace settings {

namespace energy_check_ids {
constexpr int kDialog = 626;
constexpr int kX = 2186, kY = 2187, kTemplate = 2526, kFrequency = 2025, kSize = 2530, kUse = 1937, kFill = 1938;
constexpr int kGet = 1376, kMove = 1379, kRefresh = 2103, kSave = 1612, kPassword = 1377;
constexpr int kRight = 310;
/// The controls the password unlocks.
constexpr int kLocked[] = {kX, kY, kTemplate, kFrequency, kSize, kUse, kFill, kGet, kMove, kRefresh};
}  // namespace energy_check_ids

struct TEnergyCheckValues {
  double x = 0, y = 0;
  std::string recogniseMode;
  int frequency = 0;
  double markSize = 0;
  int use = 0, fill = 0;
};

/// The longest template name the settings keep (GBK bytes).
inline constexpr size_t kMaxRecogniseModeBytes = 127;

class CEnergyCheckSettings {
 public:
  /// Copies the values from the roll-material parameters.
  CEnergyCheckSettings(CParaStore& params, IWorkTableMachine* machine, std::filesystem::path programDir);

  TEnergyCheckValues values;

  /// "默认" and the base names of VisionData/*.ini below the program folder.
  std::vector<std::string> TemplateNames() const;
  /// The entry equal to the saved template, or 0 (the default) when none is.
  static int TemplateIndex(const std::vector<std::string>& names, const std::string& saved);

  /// Mark position := the platform's position plus its origin; false without a reading.
  bool TakeCurrentPosition(int platform);
  /// Moves the platform to the mark position minus its origin (no wait).
  bool MoveToMarkPosition(int platform);

  struct TSaveResult {
    int refusedField = 0;  ///< a field whose text is not a number; nothing was stored
    std::string message;   ///< why it was refused, or which file failed
    bool saved = false;    ///< CoilAutoProc.ini was written
  };
  /// Reads the fields (control id to text; check boxes "0"/"1") and the chosen template,
  /// stores them and saves CoilAutoProc.ini. A text that is not a number, or a template
  /// name above 127 bytes, changes nothing.
  TSaveResult Save(const std::map<int, std::string>& texts, const std::string& templateName);

 private:
  CParaStore& m_params;
  IWorkTableMachine* m_machine;
  std::filesystem::path m_programDir;
};

}  // namespace settings
