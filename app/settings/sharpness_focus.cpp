#include "app/settings/sharpness_focus.h"

#include <algorithm>

#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/settings/settings_texts.h"
#include "app/shell/core/logger.h"

namespace settings {

CSharpnessFocus::CSharpnessFocus(const TSettingsServices& services, ISharpnessMachine& machine)
    : m_services(services), m_params(*services.params), m_machine(machine), m_runner(this, "sharpness focus") {
  start = m_params.ControlPara.Info.StartZ;
  end = m_params.ControlPara.Info.EndZ;
  sharp = m_params.DevicePara.Info.ZFCC;
}

CSharpnessFocus::~CSharpnessFocus() {
  if (m_runner.IsRunning()) m_runner.Terminate();
}

bool CSharpnessFocus::Start() {
  if (m_runner.IsRunning()) return false;
  return m_runner.Start() != 0;
}

void CSharpnessFocus::Stop() { m_runner.stopFlag = 1; }

void CSharpnessFocus::Message(int textId) {
  TSettingsNotice n;
  n.text = Text(textId);
  n.icon = TSettingsNotice::Information;
  m_services.Ask(n);
}

int CSharpnessFocus::Run(CThreadRunner* runner) {
  res::SetThreadInterfaceLanguage(m_params.Settings.Info.Language);
  measured.clear();
  m_machine.ShowCamera();
  const int n = step > 0 ? static_cast<int>((end - start) / step + 1e-9) : 0;
  const double tolerancePos = m_params.DevicePara.Info.MoveToBlockPosTol;
  const int delay = std::max(0, static_cast<int>(m_params.GlobalPara.Info.RecognizeDelay.Get()));
  std::optional<double> rising, falling;
  bool limit = false;
  for (int k = 1; k <= n; ++k) {
    if (progress) progress(std::min(100, k * 100 / n));
    const double z = start + k * step;
    // A focus height that was not reached would give the sharpness of another height.
    if (!m_machine.MoveZAndWait(runner, z, tolerancePos, 5000)) break;
    m_machine.Wait(delay);
    if (m_machine.ZOnLimit()) {
      const int language = m_params.Settings.Info.Language;
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s",
                                        res::SelectLangText(language, "Z轴碰到极限，寻找清晰度结束",
                                                            "Z axis hits the limit, and the search for clarity ends",
                                                            "Z軸碰到極限，尋找清晰度結束"));
      TSettingsNotice box;
      box.text = res::SelectLangText(language, "轴碰到极限，寻找清晰度结束",
                                     "Z axis hits the limit, and the search for clarity ends", "軸碰到極限，尋找清晰度結束");
      box.timeoutMs = 2000;
      m_services.Ask(box);
      limit = true;
      break;
    }
    if (runner && runner->IsStopRequested()) break;
    const double s = m_machine.Sharpness();
    measured.push_back(z);
    if (k == 1 && s > tolerance) {
      Message(kTextFocusStartSharp);
      if (ended) ended(std::nullopt, true);
      return 1;
    }
    if (!rising && s > tolerance) rising = z;
    else if (rising && !(s > tolerance)) {
      falling = z;
      break;
    }
  }
  if (rising && falling) {
    sharp = (*rising + *falling) * 0.5;
    if (progress) progress(100);
    Message(kTextFocusFound);
    if (ended) ended(sharp, true);
    return 1;
  }
  if (!limit) Message(kTextFocusNoEdges);
  if (ended) ended(std::nullopt, false);
  return 1;
}

bool CSharpnessFocus::SynchronizeFocus() {
  TSettingsNotice ask;
  ask.yesNo = true;
  ask.icon = TSettingsNotice::Information;
  ask.text = res::SelectLangText(m_params.Settings.Info.Language, "点击'是(Y)',则同步保存焦点，'否(N)'则不同步保存",
                                 "Click 'yes' (y)' to save the focus synchronously, and 'no' (n) 'to not save synchronously",
                                 "點選'是(Y)',則同步儲存焦點，'否(N)'則不同步儲存");
  if (m_services.Ask(ask) != kAnswerYes) return false;
  TDeviceParaInfo& d = m_params.DevicePara.Info;
  if (m_machine.CurrentPlatform() != 1 || m_machine.CurrentHead() == 2) {
    d.ZFCC2 = sharp;
    d.HeadHeight2 = sharp;
  } else {
    d.ZFCC = sharp;
    d.HeadHeight = sharp;
  }
  const bool saved = m_params.DevicePara.Save();
  m_params.ControlPara.Info.StartZ = start;
  m_params.ControlPara.Info.EndZ = end;
  const bool savedControl = m_params.ControlPara.Save();
  m_machine.ReselectPlatform();
  TSettingsNotice done;
  done.timeoutMs = saved && savedControl ? 500 : 0;
  done.text = saved && savedControl ? Text(kTextSaveSuccess)
                                    : SaveFailedText(saved ? "PrefCtrl.ini" : "PrefDev.ini");
  m_services.Ask(done);
  return saved && savedControl;
}

bool CSharpnessFocus::SynchronizeThickness() {
  TSettingsNotice ask;
  ask.yesNo = true;
  ask.icon = TSettingsNotice::Information;
  ask.text = res::SelectLangText(m_params.Settings.Info.Language, "点击'是(Y)',则同步保存板子厚度，'否(N)'则不同步保存",
                                 "Click 'Yes (y)' to save the board thickness synchronously, and 'no (n)' to not save synchronously",
                                 "點選'是(Y)',則同步儲存板子厚度，'否(N)'則不同步儲存");
  if (m_services.Ask(ask) != kAnswerYes) return false;
  TDeviceParaInfo& d = m_params.DevicePara.Info;
  d.FocusOffset = sharp - d.HeadHeight;
  const bool saved = m_params.DevicePara.Save();
  m_machine.SetPanelThickness(d.FocusOffset);
  return saved;
}

}  // namespace settings
