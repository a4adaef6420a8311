/*
 * Holds the rules behind the platform page: it converts between box texts and the stored
 * parameters, and between absolute positions and the origin-relative ones the controller uses. Box
 * ids and parameter keys are paired by their index in two parallel tables, which Load and Save
 * both walk. Position and move requests go through IWorkTableMachine, here backed by the cutter's
 * motion controller, and may find no machine. The run time is the distance from one process-wide
 * start second that a reset moves forward.
 */
#include "app/settings/work_table_settings.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "platform/core/text.h"

namespace settings {

namespace {

namespace wts = work_table_ids;

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The program's start, taken when the program loads; Reset moves it.
std::atomic<int64_t> g_runStart{NowSeconds()};

// A whole box text as a number (blanks around it allowed).
std::optional<double> Number(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const std::string t = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // The number must use up the whole text: "1O0" stops after the 1 and is refused. strtod also
  // accepts "inf" and "nan", which the finite check turns away.
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The platform's ten keys, in box order.
struct TKeys {
  // Points into the live parameters, so writing through an entry changes the store at once.
  ParaValue<double>* values[10];
};

TKeys KeysOf(TDeviceParaInfo& d, int platform) {
  if (platform == 2)
    return {{&d.CutRangeLeft2, &d.CutRangeTop2, &d.CutRangeRight2, &d.CutRangeBottom2, &d.LocPosAbsX2,
             &d.LocPosAbsY2, &d.LoadPosAbsX2, &d.LoadPosAbsY2, &d.FetchPosAbsX2, &d.FetchPosAbsY2}};
  return {{&d.CutRangeLeft, &d.CutRangeTop, &d.CutRangeRight, &d.CutRangeBottom, &d.LocPosAbsX, &d.LocPosAbsY,
           &d.LoadPosAbsX, &d.LoadPosAbsY, &d.FetchPosAbsX, &d.FetchPosAbsY}};
}

// Must keep the order of KeysOf, as index i ties a box to its key: index 4 is kLocX with
// LocPosAbsX, and index 8 is kUnloadX with FetchPosAbsX.
constexpr int kBoxes[10] = {wts::kLeft, wts::kTop, wts::kRight, wts::kBottom, wts::kLocX, wts::kLocY, wts::kLoadX, wts::kLoadY, wts::kUnloadX, wts::kUnloadY};

// Keeps only a reference, so the cutter must outlive it. The controller is looked up on every
// call, so a changed axis mode takes effect at the next one.
class CCutterWorkTableMachine : public IWorkTableMachine {
 public:
  explicit CCutterWorkTableMachine(DVCutter& cutter) : m_cutter(cutter) {}
  bool Position(int platform, double& x, double& y) override {
    XIMCC* mcc = Controller();
    if (!mcc) return false;
    // The call fills four axes; the last two are not used here.
    double third = 0, fourth = 0;
    return (platform == 2 ? mcc->GetPosition2(&x, &y, &third, &fourth) : mcc->GetPosition1(&x, &y, &third, &fourth)) !=
           0;
  }
  bool Origin(int platform, double& x, double& y) override {
    XIMCC* mcc = Controller();
    if (!mcc) return false;
    if (platform == 2) mcc->GetOrigin2(&x, &y);
    else mcc->GetOrigin1(&x, &y);
    return true;
  }
  bool Move(int platform, double x, double y) override {
    XIMCC* mcc = Controller();
    if (!mcc) return false;
    return (platform == 2 ? mcc->MoveXY2(x, y) : mcc->MoveXY1(x, y)) != 0;
  }

 private:
  // Modes 6 and 8 use the second controller, the others the first. The result can be null, which
  // the callers check.
  XIMCC* Controller() const {
    const int mode = m_cutter.Settings().DevicePara.Info.AxisCtrlMode;
    return (mode == 6 || mode == 8) ? m_cutter.Mcc2() : m_cutter.Mcc();
  }
  DVCutter& m_cutter;
};

}  // namespace

std::unique_ptr<IWorkTableMachine> MakeCutterWorkTableMachine(DVCutter& cutter) {
  return std::make_unique<CCutterWorkTableMachine>(cutter);
}

// Texts carry three decimals, so a stored 12.3456 is shown as 12.346, and saving the untouched box
// stores 12.346.
std::map<int, std::string> CWorkTableSettings::Load(int platform) const {
  TDeviceParaInfo& d = m_params.DevicePara.Info;
  const TKeys keys = KeysOf(d, platform);
  std::map<int, std::string> boxes;
  for (int i = 0; i < 10; ++i) boxes[kBoxes[i]] = platform::FormatC("%.3f", keys.values[i]->Get());
  boxes[wts::kDeviceName] = d.DeviceName.Get();
  return boxes;
}

// Works in two passes: all ten texts are parsed first and assigned afterwards, so a refused box
// leaves every parameter as it was. A box missing from the map counts as its currently shown text.
// The first bad box in kBoxes order is the one reported.
CWorkTableSettings::TSaveResult CWorkTableSettings::Save(const std::map<int, std::string>& boxes, int platform) {
  TSaveResult result;
  double values[10] = {};
  const std::map<int, std::string> shown = Load(platform);
  for (int i = 0; i < 10; ++i) {
    auto it = boxes.find(kBoxes[i]);
    const std::string& text = it == boxes.end() ? shown.at(kBoxes[i]) : it->second;
    const std::optional<double> v = Number(text);
    if (!v) {
      result.refusedBox = kBoxes[i];
      return result;
    }
    values[i] = *v;
  }
  TDeviceParaInfo& d = m_params.DevicePara.Info;
  const TKeys keys = KeysOf(d, platform);
  for (int i = 0; i < 10; ++i) *keys.values[i] = values[i];
  if (auto it = boxes.find(wts::kDeviceName); it != boxes.end()) d.DeviceName = it->second;
  // These three are set to 0 on each accepted save, whatever they held before.
  d.UseMicroDrillMode = 0;
  d.MicroDrillSize = 0;
  d.LarserOnDelay = 0;
  result.saved = m_params.DevicePara.Save() != 0;
  return result;
}

std::optional<std::pair<std::string, std::string>> CWorkTableSettings::PositionTexts(int platform, bool camera) const {
  double x = 0, y = 0, ox = 0, oy = 0;
  // The null test has to come first, since the later calls go through the pointer.
  if (!m_machine || !m_machine->Position(platform, x, y) || !m_machine->Origin(platform, ox, oy)) return std::nullopt;
  if (camera) {
    x += m_params.DevicePara.Info.OBSC_X;
    y += m_params.DevicePara.Info.OBSC_Y;
  }
  return std::make_pair(platform::FormatC("%.3f", ox + x), platform::FormatC("%.3f", oy + y));
}

// Turns absolute texts into an origin-relative target: 310 with an origin of 200 moves to 110. The
// texts are checked before the machine, so a bad number is reported as such even when there is no
// machine.
CWorkTableSettings::EMoveResult CWorkTableSettings::Move(int platform, const std::string& xText,
                                                        const std::string& yText) const {
  const std::optional<double> x = Number(xText), y = Number(yText);
  if (!x || !y) return kNotANumber;
  double ox = 0, oy = 0;
  if (!m_machine || !m_machine->Origin(platform, ox, oy)) return kNotMoved;
  return m_machine->Move(platform, *x - ox, *y - oy) ? kMoved : kNotMoved;
}

// Shows the time within the current day, whole days dropped. For 90061 s the hours are 25 - 24 =
// 1, the minutes 1501 - 1500 = 1 and the seconds 1, giving "01 : 01 : 01".
std::string CWorkTableSettings::RunTimeText(int64_t s) {
  const int64_t hours = s / 3600 - (s / 86400) * 24;
  const int64_t minutes = s / 60 - (s / 3600) * 60;
  return platform::FormatC("%02d : %02d : %02d", static_cast<int>(hours), static_cast<int>(minutes),
                           static_cast<int>(s % 60));
}

int64_t CWorkTableSettings::RunSeconds() { return NowSeconds() - g_runStart.load(); }

void CWorkTableSettings::ResetRunTime() { g_runStart = NowSeconds(); }

}  // namespace settings
