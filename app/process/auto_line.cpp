/*
 * Drives panels through loading, job choice, cutting and unloading by raising request bits and
 * polling the input bits that answer them. The caller repeats Step or StepMixed; a call handles
 * the step in m_nStep once, and a step whose signal is absent leaves m_nStep alone, so the next
 * call asks again. Moves, cuts, boxes and sleeps go through the m_do callbacks and finish inside
 * the call. Both functions share the ELineStep values but give some of them different work.
 */
#include "app/process/auto_line.h"

#include "app/executor/cutter.h"
#include "app/res/string_table.h"

namespace ls = line_signal;

bool CAutoLineMachine::Input(int bit) { return m_cutter.ReadIOBit(bit, true); }
void CAutoLineMachine::Output(int bit, bool on) { m_cutter.SetOutputBit(bit, on); }
void CAutoLineMachine::Text(const std::string& text) {
  if (m_do.stateText) m_do.stateText(text);
}

int CAutoLineMachine::Step() {
  auto call = [](const std::function<void()>& f) {
    if (f) f();
  };
  switch (m_nStep) {
    case kLineRequestLoad:
      // A panel still on the platform holds back the load request. The step does not advance, so
      // the box returns on later calls until the signal is gone.
      if (Input(ls::kMaterialOnPlatform)) {
        if (m_do.message) m_do.message(res::SelectLangText(res::InterfaceLanguage(), "检测到有料信号，请处理后再上料！",
                                                          "Material is detected on the platform, clear it before loading!",
                                                          "檢測到有料訊號，請處理後再上料！"));
        if (m_do.sleepMs) m_do.sleepMs(1000);
      } else {
        Output(ls::kLoadRequest, true);
        m_nStep = kLineWaitLoad;
      }
      break;
    case kLineWaitLoad:
      if (!Input(ls::kLoadFinished)) break;
      Text(m_bConveyor ? "上料完成" : "Load finish ");
      if (m_do.curtainBypass) m_do.curtainBypass(false);
      Output(ls::kLoadRequest, false);
      Output(ls::kPanelHeld, true);
      if (!m_bConveyor) Text("Check clam");
      m_nStep = kLineOpenJob;
      break;
    case kLineOpenJob: {
      if (m_bConveyor) {
        m_nStep = kLineCut;
        break;
      }
      // With no callback the job counts as opened. kExchangeNoFile also leads on to the cut, which
      // then uses the job already open; other results stop the line.
      const int result = m_do.openNextJob ? m_do.openNextJob() : kExchangeOpened;
      if (result == kExchangeOpened || result == kExchangeNoFile) {
        m_nStep = kLineCut;
      } else {
        if (m_do.message) m_do.message(result == kExchangeUnreadable
                           ? res::SelectLangText(res::InterfaceLanguage(), "打开交互文件失败",
                                                 "Failed to open the exchange file", "開啟交互檔案失敗")
                           : res::SelectLangText(res::InterfaceLanguage(), "找不到对应加工文件",
                                                 "The job file named is not found", "找不到對應加工檔案"));
        call(m_do.stopLine);
      }
      break;
    }
    case kLineCut:
      if (!m_bConveyor && m_bClampCheck && !Input(ls::kClampInPlace)) break;
      Text(m_bConveyor ? "正在切割" : "Runing cut");
      // runArray reports no result, so unloading comes next however the cut went.
      call(m_do.runArray);
      m_nStep = kLineUnload;
      break;
    case kLineUnload:
      if (m_do.curtainBypass) m_do.curtainBypass(true);
      if (m_bConveyor) {
        call(m_do.moveToFetch);
        if (m_do.sleepMs) m_do.sleepMs(500);
      } else {
        if (m_bSampling) Output(ls::kSampling, true);
        call(m_do.zToSafe);
        call(m_do.moveToFetch);
      }
      Output(ls::kUnloadRequest, true);
      Output(ls::kPanelHeld, false);
      Text(m_bConveyor ? "等待下料" : "Wait unload ");
      m_nStep = kLineWaitUnload;
      break;
    case kLineWaitUnload:
      if (!Input(ls::kUnloadFinished)) break;
      // Lowered without asking m_bSampling, because the window's array run also raises this bit
      // when an element's cut fails.
      Output(ls::kSampling, false);
      Output(ls::kUnloadRequest, false);
      if (m_bConveyor) {
        call(m_do.moveToLoad);
        Text("等待上料");
        m_nStep = kLineRequestLoad;
      } else if (m_bSampling) {
        // A sampling check covers one panel: kLineEnd makes the caller leave its loop instead of
        // requesting another load.
        m_bSampling = false;
        if (samplingDone) samplingDone();
        m_nStep = kLineEnd;
      } else {
        call(m_do.zToSafe);
        call(m_do.moveToLoad);
        Text("Wait load");
        m_nStep = kLineRequestLoad;
      }
      break;
    default: break;
  }
  return m_nStep;
}

int CAutoLineMachine::StepMixed() {
  auto call = [](const std::function<void()>& f) {
    if (f) f();
  };
  if (m_bMixNoFlyData) {
    if (m_do.message) m_do.message(res::SelectLangText(res::InterfaceLanguage(), "数据为空", "Data empty", "資料為空"));
    m_nStep = kLineEnd;
    return m_nStep;
  }
  switch (m_nStep) {
    case kLineWaitLoad:
      if (m_bCheckLoadUnload && !Input(ls::kLoadFinished)) break;
      Text("Load finish ");
      if (m_do.curtainBypass) m_do.curtainBypass(false);
      Output(ls::kLoadRequest, false);
      Text("Check clam");
      m_nStep = kLineUnload;
      break;
    case kLineUnload:
      // This step both cuts and unloads, as the mixed line has no case for kLineCut.
      call(m_do.runArray);
      if (m_do.curtainBypass) m_do.curtainBypass(true);
      call(m_do.moveToFetch);
      Output(ls::kUnloadRequest, true);
      Text("Wait unload ");
      m_nStep = kLineWaitUnload;
      break;
    case kLineWaitUnload:
      if (m_bCheckLoadUnload && !Input(ls::kUnloadFinished)) break;
      Output(ls::kUnloadRequest, false);
      call(m_do.moveToLoad);
      Text("Wait load");
      // With the check off, a start at kLineRequestLoad takes four calls: to kLineWaitLoad,
      // kLineUnload, kLineWaitUnload and kLineEnd, for one panel. With it on, the line goes back
      // to waiting for a load.
      m_nStep = m_bCheckLoadUnload ? kLineWaitLoad : kLineEnd;
      break;
    case kLineRequestLoad:
      m_nStep = kLineWaitLoad;
      break;
    default:
      break;
  }
  return m_nStep;
}
