/*
 * Keeps a working copy of the mark-point energy check values, loaded from the coil parameters on
 * construction, and turns typed texts into saved parameters. Stage positions are stored with the
 * platform origin added and converted back for a move. Save checks the fields one by one and
 * changes the working copy and the parameters only after all checks have passed.
 */
#include "app/settings/energy_check_settings.h"

#include "app/params/para_store.h"
#include "app/params/text_convert.h"
#include "app/process/housekeeping.h"
#include "app/res/string_table.h"
#include "app/settings/global_para_page_rules.h"
#include "app/settings/settings_texts.h"

namespace settings {

namespace {

// The limit counts bytes of the stored encoding, not of UTF-8: 63 common Chinese characters are
// 189 bytes in UTF-8 but 126 in GBK. Text that cannot be converted is counted by its UTF-8 length.
size_t GbkBytes(const std::string& utf8) {
  const std::optional<std::u16string> wide = params::Utf8ToWide(utf8);
  return wide ? params::WideToAnsi(*wide).size() : utf8.size();
}

}  // namespace

CEnergyCheckSettings::CEnergyCheckSettings(CParaStore& params, IWorkTableMachine* machine,
                                           std::filesystem::path programDir)
    : m_params(params), m_machine(machine), m_programDir(std::move(programDir)) {
  const TCoilAutoProcInfo& c = params.CoilAutoProc.Info;
  values.x = c.MarkCodePosX, values.y = c.MarkCodePosY;
  values.recogniseMode = c.RecogniseMode.Get();
  values.frequency = c.PowerCheckFreq, values.markSize = c.MarkSize;
  values.use = c.RecogniseCheckPower, values.fill = c.UseMarkFill;
}

std::vector<std::string> CEnergyCheckSettings::TemplateNames() const {
  std::vector<std::string> names;
  ListExeDirFiles(names, "VisionData/*.ini", m_programDir);
  return names;
}

// The match is exact, and 0 means either the first name or no match, also for an empty list.
int CEnergyCheckSettings::TemplateIndex(const std::vector<std::string>& names, const std::string& saved) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == saved) return static_cast<int>(i);
  return 0;
}

bool CEnergyCheckSettings::TakeCurrentPosition(int platform) {
  double x = 0, y = 0, ox = 0, oy = 0;
  // Both readings must succeed before anything is stored. A missing machine also returns false.
  if (!m_machine || !m_machine->Position(platform, x, y) || !m_machine->Origin(platform, ox, oy)) return false;
  values.x = x + ox;
  values.y = y + oy;
  return true;
}

bool CEnergyCheckSettings::MoveToMarkPosition(int platform) {
  double ox = 0, oy = 0;
  if (!m_machine || !m_machine->Origin(platform, ox, oy)) return false;
  // With values.x 150 and an origin of 100, the stage is sent to 50.
  return m_machine->Move(platform, values.x - ox, values.y - oy);
}

CEnergyCheckSettings::TSaveResult CEnergyCheckSettings::Save(const std::map<int, std::string>& texts,
                                                             const std::string& templateName) {
  namespace ec = energy_check_ids;
  TSaveResult result;
  // Parsing goes into a copy: if Y is refused after X was accepted, values still holds the old X.
  TEnergyCheckValues read = values;
  const auto text = [&texts](int id) {
    const auto it = texts.find(id);
    // A missing id reads as empty text, which for the two boxes below means off.
    return it == texts.end() ? std::string() : it->second;
  };
  for (const auto& [id, target] : {std::pair{ec::kX, &read.x}, std::pair{ec::kY, &read.y},
                                   std::pair{ec::kSize, &read.markSize}}) {
    if (!ParseFieldReal(text(id), target)) {
      result.refusedField = id;
      result.message = FieldNotANumberText();
      return result;
    }
  }
  if (!ParseFieldInteger(text(ec::kFrequency), &read.frequency)) {
    result.refusedField = ec::kFrequency;
    result.message = FieldNotAnIntegerText();
    return result;
  }
  // The stored name is read back into a 128-byte buffer: a longer one would come back cut.
  if (GbkBytes(templateName) > kMaxRecogniseModeBytes) {
    result.refusedField = ec::kTemplate;
    result.message = res::SelectLangText(res::InterfaceLanguage(), "识别模板名称超过127字节：",
                                         "The recognition template name is longer than 127 bytes: ",
                                         "識別範本名稱超過127位元組：") +
                     templateName;
    return result;
  }
  read.recogniseMode = templateName;
  read.use = text(ec::kUse) == "1" ? 1 : 0;
  read.fill = text(ec::kFill) == "1" ? 1 : 0;
  values = read;
  TCoilAutoProcInfo& c = m_params.CoilAutoProc.Info;
  c.MarkCodePosX = values.x, c.MarkCodePosY = values.y;
  c.RecogniseMode = values.recogniseMode;
  c.PowerCheckFreq = values.frequency, c.MarkSize = values.markSize;
  c.RecogniseCheckPower = values.use, c.UseMarkFill = values.fill;
  // When the file cannot be written, values and the parameters in memory keep the new settings,
  // and the message carries just the file name.
  result.saved = m_params.CoilAutoProc.Save() != 0;
  if (!result.saved) result.message = m_params.CoilAutoProc.Path().filename().string();
  return result;
}

}  // namespace settings
