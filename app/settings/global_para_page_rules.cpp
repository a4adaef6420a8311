/*
 * Keeps the table behind the global parameter page and moves values between parameters, page copy
 * and text. Each row ties a control id to one member of the global or control parameters through a
 * pointer to member. CGlobalPageValues reads all rows into a map by id when it is built; Text
 * formats from that map, and Save parses the typed texts into a scratch copy before it touches the
 * map, the parameters and both files. Initialise and SetDataZero change the parameters directly.
 * The cleaning pass values bypass the table and are copied to and from the global parameters as a
 * group.
 */
#include "app/settings/global_para_page_rules.h"

#include <cmath>

#include "app/params/para_store.h"
#include "app/settings/settings_texts.h"
#include "platform/core/text.h"

namespace settings {

namespace {

using K = EGlobalFieldKind;
using GlobalInt = ParaValue<int> TGlobalParaInfo::*;
using GlobalReal = ParaValue<double> TGlobalParaInfo::*;
using ControlInt = ParaValue<int> TControlParaInfo::*;
using ControlReal = ParaValue<double> TControlParaInfo::*;

// A field and the parameter behind it (exactly one of the four pointers is set).
struct TGlobalRow {
  TGlobalField field;
  // Must stay directly after field, because Check and Integer fill it by position.
  GlobalInt globalInt = nullptr;
  GlobalReal globalReal = nullptr;
  ControlInt controlInt = nullptr;
  ControlReal controlReal = nullptr;
};

// The values are positional. The first false marks a row of the global parameters, where the two
// control parameter rows have true; the second false and the 0 mean no minimum.
TGlobalRow Check(int id, const char* key, GlobalInt member, const char* zh, const char* en, bool hidden = false) {
  return {{id, K::kCheck, key, false, zh, en, "%d", false, 0, hidden}, member};
}
TGlobalRow Integer(int id, const char* key, GlobalInt member, const char* zh, const char* en, bool hidden = false) {
  return {{id, K::kInteger, key, false, zh, en, "%d", false, 0, hidden}, member};
}
// The member is assigned by name because the first pointer in the row is the integer one. With
// hasMinimum the lower limit is 0, so negative input is refused.
TGlobalRow Real(int id, const char* key, GlobalReal member, const char* zh, const char* en, const char* format,
                bool hasMinimum = false) {
  TGlobalRow row{{id, K::kReal, key, false, zh, en, format, hasMinimum, 0, false}};
  row.globalReal = member;
  return row;
}

// Built once on first use and constant afterwards. The order is meaningful: the page lays its
// fields out in it, and a number shown beside a check box (2092, 1854, 2150, 1337) must directly
// follow that box. A new row needs an id of its own, since values and controls are both found by
// id.
const std::vector<TGlobalRow>& Rows() {
  using G = TGlobalParaInfo;
  // MFC's exchange of a double shows it with 15 significant digits.
  constexpr const char* kPlain = "%.15g";
  static const std::vector<TGlobalRow> rows = [] {
    std::vector<TGlobalRow> r = {
        Check(1855, "HaveEmergencyStop", &G::HaveEmergencyStop, "使用紧急停止功能", "Use emergency stop"),
        Check(1869, "NoAllProcess", &G::NoAllProcess, "全部加工", "All process"),
        Check(2093, "Blow", &G::Blow, "切割吹气", "Cut blow"),
        Check(2185, "SyncLocatorFailePause", &G::SyncLocatorFailePause, "同步定位切割定位失败暂停",
              "Sync Locator faile pause"),
        Check(1837, "AutoPullout", &G::AutoPullout, "切割完成自动下料", "Auto pull out"),
        Check(1858, "NoUseAxisZ", &G::NoUseAxisZ, "不使用Z轴", "No use axis z"),
        Check(2506, "LayerOrderProcess", &G::LayerOrderProcess, "按层顺序加工", "Layer order cut"),
        Check(1761, "UseVacuumTest", &G::UseVacuumTest, "启用真空吸附检测", "Use vacuum check"),
        Check(1856, "AutoSplitBlock", &G::AutoSplitBlock, "使用自动分块", "Use auto split block"),
        Check(1953, "OpticalGrating", &G::OpticalGrating, "光栅检测", "Use optical grating"),
        Check(2090, "UseOneMarkLocator", &G::UseOneMarkLocator, "单点定位", "One mark locator"),
        Check(1340, "BeepOnCutFinished", &G::BeepOnCutFinished, "切割完成时响铃提示", "Beep on cut finished"),
        Check(1762, "UseVacuumAdsorb", &G::UseVacuumAdsorb, "启用真空吸附功能", "Use vacuum"),
        Check(2091, "BlockRepeatCut", &G::BlockRepeatCut, "块重复切割：", "Block repeat cut："),
        Integer(2092, "BlockRepeatCount", &G::BlockRepeatCount, "次数", "Count"),
        Check(1332, "ShowMsgOnCutFinished", &G::ShowMsgOnCutFinished, "切割完成时显示提示框",
              "Show messagebox finished"),
        Check(1937, "SafetyDoorCheck", &G::SafetyDoorCheck, "使用安全门检测", "Use safety door"),
        Check(1759, "CutFinishTurnOffVacuum", &G::CutFinishTurnOffVacuum, "切割完成关吸附", "Cut finish  off vacuum"),
        Check(1758, "UseQrcodeMode", &G::UseQrcodeMode, "打码模式", "Us QRCode"),
        Check(1569, "ContainMarkLocTime", &G::ContainMarkLocTime, "定位时间计入切割时间", "Includes locator time"),
        Check(2094, "StartFinisReturnHome", &G::StartFinisReturnHome, "开机完成提示回零",
              "Start the prompt returns to zero"),
        Check(1526, "NoAutoLocAsRepeatCut", &G::NoAutoLocAsRepeatCut, "切割时不自动定位",
              "Auto location is not performed"),
        Real(1224, "RecognizeDelay", &G::RecognizeDelay, "定位识别等待时间：", "Recognise wait for：", "%.3f", true),
        Integer(1756, "MarkLocFailBeepTime", &G::MarkLocFailBeepTime, "定位失败响铃时间：",
                "Recognise failed beep time："),
        Check(1938, "RecogniseFailPullOut", &G::RecogniseFailPullOut, "识别失败到下料位",
              "Recognition failed pull out"),
        Check(1548, "SetMajorRcoType", &G::SetMajorRcoType, "自动重复时切换到主识别方式",
              "Auto set major recognize mode"),
        Check(1853, "AccurateMarkLocMode", &G::AccurateMarkLocMode, "精准定位模式：", "Accurate location mode："),
        Integer(1854, "MarkLocAllowance", &G::MarkLocAllowance, "像素点", "pix"),
        Real(1543, "MaxPermitScale", &G::MaxPermitScale, "最大允许涨缩比：", "Max scale：", "%.3f", true),
        Check(1435, "CheckMarkNumBeforeLoc", &G::CheckMarkNumBeforeLoc, "计算变形参数时检查Mark点个数",
              "Check mark number before translate"),
        Check(1432, "CheckMarkLocBeforeCut", &G::CheckMarkLocBeforeCut, "切割前检查是否已完成Mark点定位",
              "Automatic location is not performed"),
        Check(2623, "ManualRegniseSucessNoConfirm", &G::ManualRegniseSucessNoConfirm, "手动识别成功不用确认",
              "Recognise continue"),
        Check(2166, "SyncLocatorCut", &G::SyncLocatorCut, "同步定位切割", "Locator and cut sync"),
        Check(2111, "MarkLocatorFaileMoreModeRecognise", &G::MarkLocatorFaileMoreModeRecognise,
              "识别失败时自动切换模板再识别", "More mode recognise"),
        Check(2095, "CheckRotate", &G::CheckRotate, "检查角度：", "Check rotate："),
        Real(2150, "Rotate", &G::Rotate, "度", "deg", kPlain),
        Real(2184, "MarkLocatorMaxOffset", &G::MarkLocatorMaxOffset, "单点定位最大偏移：",
             "One locator max offset：", kPlain),
    };
    // The helpers only reach global parameters, so the two control parameter rows are written out
    // with the flag set to true and their member assigned afterwards.
    TGlobalRow expand{{1333, K::kCheck, "ExpandSearchAround", true, "扩展搜索：", "Search round：", "%d", false, 0,
                       false}};
    expand.controlInt = &TControlParaInfo::ExpandSearchAround;
    r.push_back(expand);
    // Its caption is just the unit, because the number sits beside the box of 1333 pushed before
    // it.
    TGlobalRow radius{{1337, K::kReal, "SearchRadius", true, "mm", "mm", kPlain, false, 0, false}};
    radius.controlReal = &TControlParaInfo::SearchRadius;
    r.push_back(radius);
    // Hidden in the template; the page carries them through unchanged.
    r.push_back(Check(1575, "FacilitatePrintingOnCutFinished", &G::FacilitatePrintingOnCutFinished, "便于打印",
                      "Easy printing", true));
    r.push_back(Check(2071, "BlockDrillLessAddDelay", &G::BlockDrillLessAddDelay, "使用块内孔少刻画速度",
                      "Engraving speed for blocks with few holes", true));
    r.push_back(Integer(1217, "AddTurnCount", &G::AddTurnCount, "", "", true));
    r.push_back(Integer(2146, "LaserOnDelay", &G::LaserOnDelay, "", "", true));
    r.push_back(Check(1343, "", &G::FactoryTimingMode, "工厂加工计时方式", "Factory process timing", true));
    r.push_back(Check(1599, "", &G::QuickAutoLocMode, "使用快速自动定位模式", "Fast automatic location", true));
    return r;
  }();
  return rows;
}

// Tries the pointers in turn and takes the last one unchecked, so a row with none set must not
// occur. Integers pass through double without loss.
double ReadParameter(const TGlobalRow& row, const CParaStore& params) {
  if (row.globalInt) return (params.GlobalPara.Info.*row.globalInt).Get();
  if (row.globalReal) return (params.GlobalPara.Info.*row.globalReal).Get();
  if (row.controlInt) return (params.ControlPara.Info.*row.controlInt).Get();
  return (params.ControlPara.Info.*row.controlReal).Get();
}

// Uses the same order as ReadParameter. The cast drops any fraction, which changes nothing for
// values from Save, as integer and check fields are parsed as whole numbers there.
void WriteParameter(const TGlobalRow& row, CParaStore& params, double value) {
  if (row.globalInt) (params.GlobalPara.Info.*row.globalInt) = static_cast<int>(value);
  else if (row.globalReal) (params.GlobalPara.Info.*row.globalReal) = value;
  else if (row.controlInt) (params.ControlPara.Info.*row.controlInt) = static_cast<int>(value);
  else (params.ControlPara.Info.*row.controlReal) = value;
}

// Just the name without its folder, for use in messages.
std::string FileName(const CParaStore& params, bool control) {
  return (control ? params.ControlPara.Path() : params.GlobalPara.Path()).filename().string();
}

}  // namespace

// The rows without their parameter pointers, copied once. The vector is static and never changes,
// so the pointers FindGlobalField hands out stay valid.
const std::vector<TGlobalField>& GlobalPageFields() {
  static const std::vector<TGlobalField> fields = [] {
    std::vector<TGlobalField> f;
    for (const TGlobalRow& row : Rows()) f.push_back(row.field);
    return f;
  }();
  return fields;
}

const TGlobalField* FindGlobalField(int id) {
  for (const TGlobalField& field : GlobalPageFields())
    if (field.id == id) return &field;
  return nullptr;
}

// The index in this list is the number stored as DataZeroPos, so all three languages must keep the
// same entries in the same order; 3 is the centre in each.
std::vector<std::string> DataZeroItems(int language) {
  if (language == 1) return {"默认", "左上角", "右上角", "中间", "左下角", "右下角"};
  if (language == 2) return {"預設", "左上角", "右上角", "中間", "左下角", "右下角"};
  return {"Default", "Left top", "Right top", "Centre", "Left bottom", "Right bottom"};
}

// The target is written only on success, so a caller's old value survives a refused text.
bool ParseFieldInteger(const std::string& text, int* value) {
  int parsed = 0;
  if (!platform::ParseInt(text, parsed)) return false;
  *value = parsed;
  return true;
}

bool ParseFieldReal(const std::string& text, double* value) {
  double parsed = 0;
  // Infinity and NaN are refused even if they parse. NaN would otherwise slip past the minimum
  // check in Save, because NaN < 0 is false.
  if (!platform::ParseReal(text, parsed) || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

// Takes a snapshot. Later changes to the parameters do not show in it until one of the Take
// methods fetches them.
CGlobalPageValues::CGlobalPageValues(CParaStore& params) : m_params(params) {
  for (const TGlobalRow& row : Rows()) m_values[row.field.id] = ReadParameter(row, params);
  m_dataZero = params.GlobalPara.Info.DataZeroPos;
}

double CGlobalPageValues::Value(int id) const {
  const auto it = m_values.find(id);
  // An unknown id reads as 0, the same as an unticked box.
  return it == m_values.end() ? 0.0 : it->second;
}

void CGlobalPageValues::SetValue(int id, double value) {
  // Unknown ids are ignored, so this call cannot add an entry that has no row.
  if (m_values.count(id)) m_values[id] = value;
}

// Only real fields use their own format: 0.5 with "%.3f" gives "0.500". Integers and checks are
// always printed whole, and an unknown id gives an empty text.
std::string CGlobalPageValues::Text(int id) const {
  const TGlobalField* field = FindGlobalField(id);
  if (!field) return {};
  const double value = Value(id);
  if (field->kind == EGlobalFieldKind::kReal) return platform::FormatC(field->format, value);
  return platform::FormatC("%d", static_cast<int>(value));
}

// On a device without the QR code option the mode is cleared in the copy and in the parameters, so
// it cannot stay on behind a hidden check box. Nothing is written to a file here; the change
// reaches it with the next save.
void CGlobalPageValues::Initialise() {
  if (!QrCodeShown()) {
    m_values[global_page_ids::kQrCode] = 0;
    m_params.GlobalPara.Info.UseQrcodeMode = 0;
  }
}

bool CGlobalPageValues::SpiralShown() const { return m_params.GlobalPara.Info.UseSpiralCut.Get() != 0; }

bool CGlobalPageValues::QrCodeShown() const { return m_params.DevicePara.Info.HaveQRCode.Get() != 0; }

// Writes the file at once, with the parameters as they stand; texts typed in the page but not
// saved are not part of it. If writing fails, the new index still stays in the copy and the
// parameters, and only the result tells.
bool CGlobalPageValues::SetDataZero(int index) {
  m_dataZero = index;
  m_params.GlobalPara.Info.DataZeroPos = index;
  return m_params.GlobalPara.Save() != 0;
}

// Needed because Save writes every row back: a stale copy would undo a change made elsewhere in
// the meantime.
void CGlobalPageValues::TakeNoAutoLocate() {
  m_values[global_page_ids::kNoAutoLocate] = m_params.GlobalPara.Info.NoAutoLocAsRepeatCut.Get();
}

void CGlobalPageValues::TakeProcessAll() {
  m_values[global_page_ids::kNoAllProcess] = m_params.GlobalPara.Info.NoAllProcess.Get();
}

// Works in two phases. The first parses and checks the typed texts in table order and returns at
// the first refusal, with the field's id and a message. The second cannot refuse: it replaces the
// copy, writes every row to the parameters and then saves both files.
TGlobalSaveResult CGlobalPageValues::Save(const std::map<int, std::string>& texts, int dataZero) {
  TGlobalSaveResult result;
  // Every text is checked before anything is kept, so a refused field loses nothing.
  std::map<int, double> read = m_values;
  for (const TGlobalRow& row : Rows()) {
    const TGlobalField& f = row.field;
    const auto typed = texts.find(f.id);
    // A field without a typed text keeps the value of the copy.
    if (typed == texts.end()) continue;
    double value = 0;
    if (f.kind == EGlobalFieldKind::kReal) {
      if (!ParseFieldReal(typed->second, &value)) {
        result.refusedField = f.id;
        result.message = FieldNotANumberText();
        return result;
      }
    } else {
      int integer = 0;
      if (!ParseFieldInteger(typed->second, &integer)) {
        result.refusedField = f.id;
        result.message = FieldNotAnIntegerText();
        return result;
      }
      // Any non-zero integer counts as ticked, so "7" is stored as 1.
      value = f.kind == EGlobalFieldKind::kCheck ? (integer != 0 ? 1 : 0) : integer;
    }
    // The limit itself is allowed: with a minimum of 0, "0" passes and "-0.5" is refused.
    if (f.hasMinimum && value < f.minimum) {
      result.refusedField = f.id;
      result.message = FieldBelowMinimumText(f.minimum);
      return result;
    }
    read[f.id] = value;
  }
  m_values = read;
  m_dataZero = dataZero;
  // Unchanged rows are written too, so the parameters match the copy afterwards.
  for (const TGlobalRow& row : Rows()) WriteParameter(row, m_params, m_values[row.field.id]);
  m_params.GlobalPara.Info.DataZeroPos = dataZero;
  // The second file is attempted even when the first fails, and if both fail their names are
  // joined with a comma. The parameters in memory keep the new values in either case.
  if (m_params.ControlPara.Save() == 0) result.failedFile = FileName(m_params, true);
  if (m_params.GlobalPara.Save() == 0)
    result.failedFile += (result.failedFile.empty() ? "" : ", ") + FileName(m_params, false);
  return result;
}

TCleanCutValues TCleanCutValues::Load(const CParaStore& params) {
  const TGlobalParaInfo& g = params.GlobalPara.Info;
  TCleanCutValues v;
  // All five values come from the global parameters; the control parameters play no part.
  v.laserType = g.LaserType, v.power = g.ClearPower, v.repeatCount = g.ClearRepeatCount;
  v.markSpeed = g.ClearMarkSpeed, v.use = g.UseCleanCut;
  return v;
}

// The parameters are set before the file is written, so after a false result they already hold the
// new values and a later successful save of the global parameters includes them.
bool TCleanCutValues::Save(CParaStore& params) const {
  TGlobalParaInfo& g = params.GlobalPara.Info;
  g.LaserType = laserType, g.ClearPower = power, g.ClearRepeatCount = repeatCount;
  g.ClearMarkSpeed = markSpeed, g.UseCleanCut = use;
  return params.GlobalPara.Save() != 0;
}

}  // namespace settings
