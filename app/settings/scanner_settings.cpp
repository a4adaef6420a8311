/*
 * Holds the scanner page's values apart from its widgets: turns them into field texts and back,
 * checks them and stores them. A save runs Read, Validate and StoreToParameters, then the machine
 * calls, then the files, and a refusal in the first two ends it before a parameter changes. Read
 * takes all texts or none, while a failed range check leaves the clamped value in m_values for the
 * page to show. Units differ between page and storage: five delays are kept in steps of 10 µs and
 * the jump length in bits. On SGCP machines m_head picks which head's adjustments are being
 * edited.
 */
#include "app/settings/scanner_settings.h"

#include <cmath>
#include <filesystem>
#include <vector>

#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "app/settings/settings_texts.h"
#include "app/shell/core/logger.h"
#include "platform/core/file_replace.h"
#include "platform/core/text.h"

namespace settings {
namespace {

using namespace scanner_ids;

// The card's coordinate range: 20 bits on ScanerType 1, else 16 bits less a margin.
constexpr long long kRange20Bit = 524287;
constexpr long long kRange16Bit = 32500;
// JumpLengthLimit is a 16-bit field of the card's record.
constexpr long long kJumpLengthFieldMax = 65535;

// ScanCaliType 0 and 2 use the CorFile keys, other values the OwnCorFile keys. ReloadFileNames and
// StoreToParameters both ask here, so names loaded by the first go back to the same keys.
bool OwnFileSet(int scanCaliType) { return scanCaliType != 0 && scanCaliType != 2; }

// Builds the result that stops a save: ok is false, and focus is the id of the field the page
// selects after showing the warning.
TScannerOutcome Refused(int focus, std::string text) {
  TScannerOutcome out;
  out.ok = false;
  out.focus = focus;
  TSettingsNotice notice;
  notice.text = std::move(text);
  notice.icon = TSettingsNotice::Warning;
  out.notice = notice;
  return out;
}

std::string Real3(double v) { return platform::FormatC("%.3f", v); }

// Strict number reads: a text that is not a number is refused, blanks around it allowed.
bool ReadLong(const std::map<int, std::string>& texts, int id, long& value) {
  auto it = texts.find(id);
  // An absent id counts as success and leaves value alone, so a page without that control keeps
  // the loaded number. The caller must therefore pass in a value that is already set.
  if (it == texts.end()) return true;
  int parsed = 0;
  if (!platform::ParseInt(it->second, parsed)) return false;
  value = parsed;
  return true;
}

bool ReadInt(const std::map<int, std::string>& texts, int id, int& value) {
  // ReadLong parses the text as an int, so going through long and back loses nothing.
  long v = value;
  if (!ReadLong(texts, id, v)) return false;
  value = static_cast<int>(v);
  return true;
}

bool ReadReal(const std::map<int, std::string>& texts, int id, double& value) {
  auto it = texts.find(id);
  if (it == texts.end()) return true;
  double parsed = 0;
  // Infinity and NaN are refused here because the range checks in Validate could not catch a NaN:
  // it is neither below the low limit nor above the high one, so it would pass.
  if (!platform::ParseReal(it->second, parsed) || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

std::string NotANumberText() { return "请输入一个数字! / Please enter a number."; }

}  // namespace

std::string ShowTenMicroseconds(long stored) { return std::to_string(stored * 10); }
// Adding 5 rounds to the nearest step: an entry of 14 is stored as 1 and shown again as 10, while
// 15 is stored as 2 and shown as 20.
long StoreTenMicroseconds(long entry) { return (entry + 5) / 10; }

// Copies the parameters into the working values, so later edits touch only m_values until
// StoreToParameters. The head adjustments are not loaded here: OnCreate does that, after the
// caller has had the chance to set the current head.
CScannerSettings::CScannerSettings(CParaStore& params) : m_params(params) {
  const TDeviceParaInfo& p = params.DevicePara.Info;
  TScannerValues& v = m_values;
  v.laserMode = p.LaserMode;
  v.laserOnDelay = p.LaserOnDelay.Get();
  v.laserOffDelay = p.LaserOffDelay.Get();
  v.markDelay = p.MarkDelay.Get();
  v.jumpDelay = p.JumpDelay.Get();
  v.polygonDelay = p.PolygonDelay.Get();
  v.jumpLengthLimit = p.JumpLengthLimit.Get();
  v.minJumpDelay = p.MinJumpDelay.Get();
  v.useVarPolyDelay = p.UseVarPolyDelay;
  v.edgeLevel = p.EdgeLevel.Get();
  v.jumpSpeed = p.JumpSpeed;
  v.markSpeed = p.MarkSpeed;
  v.caliFactor = p.CaliFactor;
  v.useDistrictCali = p.UseDistrictCali;
  v.distCaliFile = p.DistCaliFile.Get();
  v.maxBlockWidth = p.MaxBlockWidth;
  v.maxBlockHeight = p.MaxBlockHeight;
  v.minBlockWidth = p.MinBlockWidth;
  v.minBlockHeight = p.MinBlockHeight;
  v.quickCut = p.QuickCut;
  ReloadFileNames();
}

bool CScannerSettings::Sgcp() const { return m_params.DevicePara.Info.SGCP != 0; }

// The mode is set in the parameters and in the working values alike, since StoreToParameters would
// otherwise write the older one back. Nothing is written to disk here.
void CScannerSettings::OnCreate() {
  m_params.DevicePara.Info.QuickCut = 1;
  m_values.quickCut = 1;
  if (Sgcp()) LoadHeadAdjustments();
}

void CScannerSettings::ReloadFileNames() {
  const TDeviceParaInfo& p = m_params.DevicePara.Info;
  if (OwnFileSet(p.ScanCaliType))
    m_values.corFiles = {p.OwnCorFile.Get(), p.OwnCorFile2.Get(), p.OwnCorFile3.Get()};
  else
    m_values.corFiles = {p.CorFile.Get(), p.CorFile2.Get(), p.CorFile3.Get()};
}

void CScannerSettings::RefreshFromParameters() {
  TDeviceParaInfo& p = m_params.DevicePara.Info;
  m_values.maxBlockWidth = p.MaxBlockWidth;
  m_values.maxBlockHeight = p.MaxBlockWidth;
  p.MaxBlockHeight = p.MaxBlockWidth.Get();
  if (p.ScanCaliType != 0)
    m_values.corFiles = {p.OwnCorFile.Get(), p.OwnCorFile2.Get(), p.OwnCorFile3.Get()};
  else
    m_values.corFiles = {p.CorFile.Get(), p.CorFile2.Get(), p.CorFile3.Get()};
}

// Head 2 uses the keys ending in 1, and any other number the keys ending in 0. The arrays run X+,
// X-, Y+, Y-, an order shared with HeadToParameters, HeadAdjustCommand and the page's column ids,
// so it has to change in all of them together.
THeadAdjustments CScannerSettings::HeadFromParameters(int head) const {
  const TDeviceParaInfo& p = m_params.DevicePara.Info;
  THeadAdjustments a;
  if (head == 2) {
    a.swt = p.SWT1, a.rvx = p.RVX1, a.rvy = p.RVY1;
    a.k = {p.Kpx1, p.Knx1, p.Kpy1, p.Kny1};
    a.d = {p.Dpx1, p.Dnx1, p.Dpy1, p.Dny1};
    a.t = {p.Tpx1, p.Tnx1, p.Tpy1, p.Tny1};
  } else {
    a.swt = p.SWT0, a.rvx = p.RVX0, a.rvy = p.RVY0;
    a.k = {p.Kpx0, p.Knx0, p.Kpy0, p.Kny0};
    a.d = {p.Dpx0, p.Dnx0, p.Dpy0, p.Dny0};
    a.t = {p.Tpx0, p.Tnx0, p.Tpy0, p.Tny0};
  }
  return a;
}

void CScannerSettings::HeadToParameters(int head, const THeadAdjustments& a) {
  TDeviceParaInfo& p = m_params.DevicePara.Info;
  // Takes pointers to the keys so that the assignment lands in the parameters themselves and not
  // in copies of them.
  auto put = [](std::array<ParaValue<double>*, 4> keys, const std::array<double, 4>& values) {
    for (size_t i = 0; i < 4; ++i) *keys[i] = values[i];
  };
  if (head == 2) {
    p.SWT1 = a.swt, p.RVX1 = a.rvx, p.RVY1 = a.rvy;
    put({&p.Kpx1, &p.Knx1, &p.Kpy1, &p.Kny1}, a.k);
    put({&p.Dpx1, &p.Dnx1, &p.Dpy1, &p.Dny1}, a.d);
    put({&p.Tpx1, &p.Tnx1, &p.Tpy1, &p.Tny1}, a.t);
  } else {
    p.SWT0 = a.swt, p.RVX0 = a.rvx, p.RVY0 = a.rvy;
    put({&p.Kpx0, &p.Knx0, &p.Kpy0, &p.Kny0}, a.k);
    put({&p.Dpx0, &p.Dnx0, &p.Dpy0, &p.Dny0}, a.d);
    put({&p.Tpx0, &p.Tnx0, &p.Tpy0, &p.Tny0}, a.t);
  }
}

// Without SGCP the adjustments in m_values stay as they are, and StoreToParameters does not write
// them either.
void CScannerSettings::LoadHeadAdjustments() {
  if (Sgcp()) m_values.head = HeadFromParameters(m_head);
}

// Changes the working values only; the parameters follow at the next save.
void CScannerSettings::BlockDefaults() {
  m_values.maxBlockWidth = 50;
  m_values.maxBlockHeight = 50;
  m_values.minBlockWidth = 10;
  m_values.minBlockHeight = 10;
}

// Lists every value whatever the template shows. The page also uses these keys as the list of
// controls to read, so a field missing here would not be read back.
std::map<int, std::string> CScannerSettings::Texts() const {
  const TScannerValues& v = m_values;
  std::map<int, std::string> t;
  t[kLaserMode] = std::to_string(v.laserMode);
  t[kLaserOnDelay] = std::to_string(v.laserOnDelay);
  t[kLaserOffDelay] = std::to_string(v.laserOffDelay);
  t[kMarkDelay] = ShowTenMicroseconds(v.markDelay);
  t[kJumpDelay] = ShowTenMicroseconds(v.jumpDelay);
  t[kPolygonDelay] = ShowTenMicroseconds(v.polygonDelay);
  // Bits divided by the factor give millimetres: 4800 bits at a factor of 400 show as 12.000. The
  // test for zero is needed because Read accepts a typed factor of 0, and the page may show the
  // values before Validate refuses it.
  t[kJumpLength] = Real3(v.caliFactor > 0 ? static_cast<double>(v.jumpLengthLimit) / v.caliFactor : 0.0);
  t[kMinJumpDelay] = ShowTenMicroseconds(v.minJumpDelay);
  t[kUseVarPolyDelay] = std::to_string(v.useVarPolyDelay);
  t[kEdgeLevel] = ShowTenMicroseconds(v.edgeLevel);
  t[kJumpSpeed] = Real3(v.jumpSpeed);
  t[kMarkSpeed] = Real3(v.markSpeed);
  t[kCaliFactor] = std::to_string(v.caliFactor);
  t[kCorFile1] = v.corFiles[0];
  t[kCorFile2] = v.corFiles[1];
  t[kCorFile3] = v.corFiles[2];
  t[kMaxBlockWidth] = Real3(v.maxBlockWidth);
  t[kMaxBlockHeight] = Real3(v.maxBlockHeight);
  t[kMinBlockWidth] = Real3(v.minBlockWidth);
  t[kMinBlockHeight] = Real3(v.minBlockHeight);
  t[kTheory] = Real3(v.theory);
  t[kActual] = Real3(v.actual);
  t[kSwapXY] = std::to_string(v.head.swt);
  t[kReverseX] = std::to_string(v.head.rvx);
  t[kReverseY] = std::to_string(v.head.rvy);
  for (int c = 0; c < 4; ++c) {
    t[kScaleRow + c] = Real3(v.head.k[c]);
    t[kDistortionRow + c] = Real3(v.head.d[c]);
    t[kGradientRow + c] = Real3(v.head.t[c]);
  }
  return t;
}

// Works on a copy and assigns it to m_values only at the end, so a single bad text leaves all
// values as they were. It checks only that the texts are numbers; limits are left to Validate.
TScannerOutcome CScannerSettings::Read(const std::map<int, std::string>& texts) {
  TScannerValues v = m_values;
  // The ×10 fields read µs and keep the stored unit.
  const std::pair<int, long*> tens[] = {{kMarkDelay, &v.markDelay},       {kJumpDelay, &v.jumpDelay},
                                        {kPolygonDelay, &v.polygonDelay}, {kMinJumpDelay, &v.minJumpDelay},
                                        {kEdgeLevel, &v.edgeLevel}};
  for (const auto& [id, target] : tens) {
    long entry = *target * 10;
    if (!ReadLong(texts, id, entry)) return Refused(id, NotANumberText());
    if (texts.count(id)) *target = StoreTenMicroseconds(entry);
  }
  const std::pair<int, int*> ints[] = {{kLaserMode, &v.laserMode},       {kLaserOnDelay, &v.laserOnDelay},
                                       {kLaserOffDelay, &v.laserOffDelay}, {kUseVarPolyDelay, &v.useVarPolyDelay},
                                       {kSwapXY, &v.head.swt},           {kReverseX, &v.head.rvx},
                                       {kReverseY, &v.head.rvy}};
  for (const auto& [id, target] : ints)
    if (!ReadInt(texts, id, *target)) return Refused(id, NotANumberText());
  // The factor has to be read before the jump length, which is converted with the newly typed
  // factor and not the old one.
  if (!ReadLong(texts, kCaliFactor, v.caliFactor)) return Refused(kCaliFactor, NotANumberText());
  std::vector<std::pair<int, double*>> reals = {
      {kJumpSpeed, &v.jumpSpeed},         {kMarkSpeed, &v.markSpeed},          {kMaxBlockWidth, &v.maxBlockWidth},
      {kMaxBlockHeight, &v.maxBlockHeight}, {kMinBlockWidth, &v.minBlockWidth}, {kMinBlockHeight, &v.minBlockHeight},
      {kTheory, &v.theory},               {kActual, &v.actual}};
  for (int c = 0; c < 4; ++c) {
    reals.push_back({kScaleRow + c, &v.head.k[c]});
    reals.push_back({kDistortionRow + c, &v.head.d[c]});
    reals.push_back({kGradientRow + c, &v.head.t[c]});
  }
  for (const auto& [id, target] : reals)
    if (!ReadReal(texts, id, *target)) return Refused(id, NotANumberText());
  // The length is typed in mm and kept in bits: whole millimetres times the factor.
  if (texts.count(kJumpLength)) {
    double mm = 0;
    if (!ReadReal(texts, kJumpLength, mm)) return Refused(kJumpLength, NotANumberText());
    // The fraction is dropped before multiplying: 12.7 mm at a factor of 400 is kept as 12 x 400 =
    // 4800 bits. A factor of 0 or less gives 0 here and is refused later by Validate.
    v.jumpLengthLimit = v.caliFactor > 0 ? static_cast<long long>(std::trunc(mm)) * v.caliFactor : 0;
  }
  for (int id : {kCorFile1, kCorFile2, kCorFile3}) {
    auto it = texts.find(id);
    if (it != texts.end()) v.corFiles[id == kCorFile1 ? 0 : id == kCorFile2 ? 1 : 2] = it->second;
  }
  m_values = v;
  return {};
}

// Stops at the first value that fails, so a user with several wrong fields meets them one save at
// a time. It works directly on m_values and expects Read to have filled them.
TScannerOutcome CScannerSettings::Validate() {
  TScannerValues& v = m_values;
  const bool wide = m_params.DevicePara.Info.ScanerType == 1;
  const std::string fail = "load dara fail!";
  // The factor divides below: 0 (or less) is refused before anything else.
  if (v.caliFactor <= 0) return Refused(kCaliFactor, res::DialogText("校正因子必须大于0!"));
  // Clamps the value in place and returns false if it had to. The save is still refused, so the
  // user sees the corrected number in the field and has to save again to accept it.
  auto range = [](auto& value, auto low, auto high) -> bool {
    if (value < low) value = low;
    else if (value > high) value = high;
    else return true;
    return false;
  };
  if (!range(v.jumpSpeed, 1.0, 50000.0)) return Refused(kJumpSpeed, fail);
  if (!range(v.markSpeed, 1.0, 50000.0)) return Refused(kMarkSpeed, fail);
  // These limits are in stored steps of 10 µs, so 32767 appears on the page as 327670.
  if (!range(v.jumpDelay, 0L, 32767L)) return Refused(kJumpDelay, fail);
  if (!range(v.markDelay, 0L, 32767L)) return Refused(kMarkDelay, fail);
  if (!range(v.polygonDelay, 0L, 32767L)) return Refused(kPolygonDelay, fail);
  if (!range(v.edgeLevel, 0L, 65500L)) return Refused(kEdgeLevel, fail);
  {
    // The division rounds down to whole millimetres. With the 16-bit range and a factor of 400 the
    // limit is 32500 / 400 = 81 mm, so a longer entry is clamped to 81 x 400 = 32400 bits.
    const long long maxMm = (wide ? kRange20Bit : kRange16Bit) / v.caliFactor;
    long long mm = v.jumpLengthLimit / v.caliFactor;
    if (!range(mm, 0LL, maxMm)) {
      v.jumpLengthLimit = mm * v.caliFactor;
      return Refused(kJumpLength, fail);
    }
    // The card's field holds 16 bits; a longer limit would wrap.
    if (v.jumpLengthLimit > kJumpLengthFieldMax) {
      // Rounded down to whole millimetres so that the value survives being shown and read again:
      // at a factor of 400, 65535 / 400 gives 163 mm, which is 65200 bits.
      v.jumpLengthLimit = (kJumpLengthFieldMax / v.caliFactor) * v.caliFactor;
      return Refused(kJumpLength, res::DialogText("可变空跑最大长度不能超过65535 bit!"));
    }
  }
  if (!range(v.minJumpDelay, 0L, 32500L)) return Refused(kMinJumpDelay, fail);
  if (!range(v.laserOnDelay, -8000, 8000)) return Refused(kLaserOnDelay, fail);
  if (!range(v.laserOffDelay, 2, 8000)) return Refused(kLaserOffDelay, fail);
  if (!range(v.caliFactor, 0L, wide ? 262143L : 16000L)) return Refused(kCaliFactor, fail);

  // The time between the two laser delays, in their own unit. The checks below compare it with
  // values stored in tens, hence their factor of 10. Unlike the range checks, they refuse without
  // changing a value.
  const long d = v.laserOffDelay - v.laserOnDelay;
  // The two cross checks speak one text in every interface language.
  if (v.laserOffDelay <= v.laserOnDelay) return Refused(kLaserOffDelay, "关光延时必须大于开光延时!");
  // With laser delays of 100 on and 250 off, d is 150: a stored mark delay of 15 equals it and is
  // refused, while 16 passes.
  if (v.markDelay * 10 <= d) return Refused(kMarkDelay, "刻画延时必须大于关光延时与开光延时之差!");
  TScannerOutcome out;
  if (v.useVarPolyDelay) {
    if (v.edgeLevel * 10 <= d)
      return Refused(kEdgeLevel,
                     "When UseVarPolyDelay,EdgeLevel must be longer than the difference\n"
                     "between LaserOff delay and LaserOn delay!");
    // This is only a hint: the outcome stays ok, and Save shows the text and goes on. Equality
    // counts too, so an edge level of 20 with a polygon delay of 10 triggers it.
    if (v.edgeLevel >= 2 * v.polygonDelay) {
      TSettingsNotice info;
      info.text = "EdgeLevel must be smaller than twice the PolygonDelay,otherwise it has no effect!";
      info.icon = TSettingsNotice::Information;
      out.notice = info;
    }
  }
  return out;
}

// Must follow a successful Validate, because the casts rely on its limits: laser delays within
// ±8000 fit int16_t, and the other delays and the jump length, at most 65535, fit uint16_t. It
// changes the parameters in memory; writing the file is left to Save.
void CScannerSettings::StoreToParameters() {
  TDeviceParaInfo& p = m_params.DevicePara.Info;
  const TScannerValues& v = m_values;
  p.LaserOnDelay = static_cast<int16_t>(v.laserOnDelay);
  p.LaserOffDelay = static_cast<int16_t>(v.laserOffDelay);
  p.MarkDelay = static_cast<uint16_t>(v.markDelay);
  p.JumpDelay = static_cast<uint16_t>(v.jumpDelay);
  p.PolygonDelay = static_cast<uint16_t>(v.polygonDelay);
  p.JumpLengthLimit = static_cast<uint16_t>(v.jumpLengthLimit);
  p.MinJumpDelay = static_cast<uint16_t>(v.minJumpDelay);
  p.EdgeLevel = static_cast<uint16_t>(v.edgeLevel);
  p.JumpSpeed = v.jumpSpeed;
  p.MarkSpeed = v.markSpeed;
  p.LaserMode = v.laserMode;
  p.UseVarPolyDelay = v.useVarPolyDelay;
  p.CaliFactor = static_cast<int>(v.caliFactor);
  if (OwnFileSet(p.ScanCaliType)) {
    p.OwnCorFile = v.corFiles[0], p.OwnCorFile2 = v.corFiles[1], p.OwnCorFile3 = v.corFiles[2];
  } else {
    p.CorFile = v.corFiles[0], p.CorFile2 = v.corFiles[1], p.CorFile3 = v.corFiles[2];
  }
  p.UseDistrictCali = v.useDistrictCali;
  p.DistCaliFile = v.distCaliFile;
  p.MaxBlockWidth = v.maxBlockWidth;
  p.MaxBlockHeight = v.maxBlockHeight;
  p.MinBlockWidth = v.minBlockWidth;
  p.MinBlockHeight = v.minBlockHeight;
  p.QuickCut = v.quickCut;
  // Only the head being edited is written; the other head's keys keep their values.
  if (Sgcp()) HeadToParameters(m_head, v.head);
}

// The adjustments come from the parameters and not from m_values, so StoreToParameters has to run
// first. This also lets it build the command for a head that is not the one being edited. Without
// withFlags the swap and reverse flags are sent as 0.
std::string CScannerSettings::HeadAdjustCommand(int head, bool withFlags) const {
  const THeadAdjustments a = HeadFromParameters(head);
  // Columns: X+, X-, Y+, Y-; the command wants each pair negative side first.
  return platform::FormatC(
      "SGCP %d BSX%.3f BSY%.3f LF%.3f KNX%.3f KPX%.3f KNY%.3f KPY%.3f DNX%.3f DPX%.3f DNY%.3f DPY%.3f "
      "TNX%.3f TPX%.3f TNY%.3f TPY%.3f SWT%d RVX%d RVY%d",
      head, m_values.maxBlockWidth, m_values.maxBlockHeight, m_values.maxBlockHeight, a.k[1], a.k[0], a.k[3], a.k[2],
      a.d[1], a.d[0], a.d[3], a.d[2], a.t[1], a.t[0], a.t[3], a.t[2], withFlags ? a.swt : 0, withFlags ? a.rvx : 0,
      withFlags ? a.rvy : 0);
}

// The reply is logged but not judged, so a save goes on whatever the controller answers. It is
// passed through "%s" so that a percent sign in it is not taken as a format.
void CScannerSettings::SendHeadAdjustCommand(int head, bool withFlags, IScannerMachine& machine) const {
  const std::string reply = machine.QueryController(HeadAdjustCommand(head, withFlags));
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", reply.c_str());
}

// Nothing is stored or sent to the machine until both Read and Validate have passed. After that
// point failures are reported but do not stop the remaining steps, and the outcome stays ok.
TScannerOutcome CScannerSettings::Save(const std::map<int, std::string>& texts, IScannerMachine& machine,
                                       const TSettingsServices& services) {
  TScannerOutcome out = Read(texts);
  if (!out.ok) return out;
  out = Validate();
  if (!out.ok) return out;
  if (out.notice) services.Ask(*out.notice);
  // The hint has been shown just above; clearing it keeps the page from showing it a second time
  // when it handles the outcome.
  out.notice.reset();

  StoreToParameters();
  machine.ReopenScanner();
  const TDeviceParaInfo& p = m_params.DevicePara.Info;
  // The rebuild happens only if the first path contains StdCor.txt, in exactly that spelling, and
  // it comes before that file is loaded.
  if (p.ScanCaliType == 1) {
    if (m_values.corFiles[0].find("StdCor.txt") != std::string::npos)
      machine.RebuildStdCor(p.MaxBlockWidth, p.CaliFactor);
    machine.LoadOwnTable(1, m_values.corFiles[0]);
    if (p.AxisCtrlMode == 2) machine.LoadOwnTable(2, m_values.corFiles[1]);
  }
  if (Sgcp()) {
    // Both heads are sent, whichever one is being edited. StoreToParameters has already put the
    // edited values in place, and the other head goes out with its stored ones.
    SendHeadAdjustCommand(1, true, machine);
    SendHeadAdjustCommand(2, true, machine);
  }
  TSettingsNotice notice;
  // If the file cannot be written, the new values still stand in memory and have already been used
  // for the machine calls above.
  if (m_params.DevicePara.Save()) {
    notice.text = Text(kTextSaveSuccess);
    notice.timeoutMs = 500;
  } else {
    notice.text = SaveFailedText(m_params.DevicePara.Path().filename().string());
  }
  services.Ask(notice);
  // An empty string means that the whole set was stored; otherwise it names a file that was not,
  // and the user gets a second notice about it.
  const std::string notStored = StoreCutModeSet();
  if (!notStored.empty()) services.Ask({SaveFailedText(notStored)});
  if (services.refreshCalibration) services.refreshCalibration();
  return out;
}

// Corrects the factor by the ratio of the wanted to the measured length. The result stays in
// m_values, where the next Save checks its range and stores it.
TScannerOutcome CScannerSettings::Calculate(const std::map<int, std::string>& texts,
                                            const TSettingsServices& services) {
  TScannerOutcome out = Read(texts);
  if (!out.ok) return out;
  TScannerValues& v = m_values;
  // With either length at zero there is nothing to work out, and a zero measured length would be a
  // divisor below. No question is asked.
  if (std::fabs(v.theory) < 1e-6 || std::fabs(v.actual) < 1e-6) return out;
  TSettingsNotice question;
  question.text = Text(kTextCalculateQuestion);
  question.yesNo = true;
  // The result is rounded up: a factor of 400 with 100 wanted and 98 measured gives 408.16, so
  // 409.
  if (services.Ask(question) == kAnswerYes)
    v.caliFactor = static_cast<long>(std::ceil(static_cast<double>(v.caliFactor) * v.theory / v.actual));
  // Both lengths are cleared whatever the answer, so a second click cannot apply the same
  // correction twice.
  v.theory = 0;
  v.actual = 0;
  return out;
}

// Keeps a copy of the correction tables and block sizes for the current cut mode, with a folder
// and a group of keys for each mode. The folders sit beside the device parameter file. Returns the
// name of something that could not be stored, or an empty string.
std::string CScannerSettings::StoreCutModeSet() {
  const std::filesystem::path dir = m_params.DevicePara.Path().parent_path();
  const bool careful = m_values.quickCut == 1;
  const std::filesystem::path folder = dir / (careful ? "CareFullCut" : "QuictCut");
  std::error_code ec;
  // The error code form does not throw. If the folder cannot be made, the copies into it fail
  // below and are reported there.
  std::filesystem::create_directories(folder, ec);
  std::string failed;
  for (const char* name : {"Auto_MyCor.ctb", "Auto_MyCor2.ctb", "Auto_MyCor3.ctb", "Auto_MyCor4.ctb"}) {
    // A table that does not exist is skipped and does not count as a failure, so a machine with
    // fewer tables still saves without a notice. A copy from an earlier save stays in the folder.
    if (!std::filesystem::exists(dir / name, ec)) continue;
    // The set's copy is whole or keeps its old bytes.
    platform::TReplaceError error;
    if (platform::ReplaceFileByCopy(dir / name, folder / name, &error)) continue;
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot copy %s into %s (%s)", name, folder.string().c_str(),
                                      platform::ReplaceErrorText(error).c_str());
    // The loop goes on after a failure so that the other tables are still copied. Each failure is
    // logged, but only the first name is returned.
    if (failed.empty()) failed = name;
  }
  TQuickCarefulCutInfo& q = m_params.QuickCarefulCut.Info;
  const TSettingsInfo& s = m_params.Settings.Info;
  // The block limits come from this page's values, while block size and overlap are taken from the
  // general settings as they stand at the moment of saving.
  if (careful) {
    q.MaxBlockWidth2 = m_values.maxBlockWidth, q.MaxBlockHeight2 = m_values.maxBlockHeight;
    q.MinBlockWidth2 = m_values.minBlockWidth, q.MinBlockHeight2 = m_values.minBlockHeight;
    q.BlockWidth2 = s.BlockWidth.Get(), q.BlockHeight2 = s.BlockHeight.Get(), q.BlockOverlap2 = s.BlockOverlap.Get();
  } else {
    q.MaxBlockWidth = m_values.maxBlockWidth, q.MaxBlockHeight = m_values.maxBlockHeight;
    q.MinBlockWidth = m_values.minBlockWidth, q.MinBlockHeight = m_values.minBlockHeight;
    q.BlockWidth = s.BlockWidth.Get(), q.BlockHeight = s.BlockHeight.Get(), q.BlockOverlap = s.BlockOverlap.Get();
  }
  // A failure of this file takes precedence over a failed table copy in the returned name; the
  // table's failure is then found only in the log.
  if (m_params.QuickCarefulCut.Save() == 0) return "QuickCarefulCut.ini";
  return failed;
}

}  // namespace settings
