/*
 * Pulls material to the knife and cuts it, with one Run loop per head. Run waits until its idle
 * flag is cleared, pulls one sheet or section, makes the cuts that fall within it and sets the
 * flag again. Pulls go through PullMaterialHead1 or PullMaterialHead2 to PullOnAxis, and cuts
 * through KnifeCycle. The head's lists and indexes live in the task manager and carry an
 * unfinished distance from one sheet to the next. At the end the pieces left before the knife are
 * either cut or recorded as a tail, which CutTail works off in a run of its own.
 */
#include <cmath>

#include "app/executor/cutter.h"
#include "app/lines/cap_task_mgr.h"
#include "app/lines/reel_controller_vars.h"
#include "app/lines/reel_texts.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/shell/prompt_service.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;
using reel_text::Text;
namespace lv = line_vars;
namespace rb = reel_bits;

// The text is passed as an argument and not as the format, so a percent sign in it is printed as
// it stands.
void CutterLog(int level, const std::string& text) { CLogger::GetInstance()->WriteLine(level, "%s", text.c_str()); }

}  // namespace

// ---- pulls ----

namespace {

// Zeroes the pull axis, moves it by the length and waits until it stands there. False
// when the axis could not be zeroed or its position could not be read.
bool PullOnAxis(CCapTaskMgr& m, int motor, double length, CThreadRunner* runner, bool headOne) {
  DVCutter& cutter = m.Cutter();
  const TCoilAutoProcInfo& c = m.Params().CoilAutoProc.Info;
  // This number serves only the text of the time-out alarm; the axis that moves is given by motor.
  const int axisNumber = m.Params().DevicePara.Info.AxisCtrlMode == 3 || headOne ? 1 : 2;
  cutter.ChangeOutputBits(1u << rb::kExtPulling, 0);
  // The axis is zeroed before each pull. A controller whose zeroing only marks the
  // axis homed (the simulated one) keeps its count: the pull is measured from the
  // position read after zeroing, which is 0 on the machine's own controller.
  double pos = 0;
  double base = 0;
  bool zeroed = false;
  // Up to ten tries, each with a 200 ms wait, so at least 2 s pass before giving up. A successful
  // position read is what counts as zeroed, and it also supplies base.
  for (int i = 0; i < 10 && !zeroed; ++i) {
    m.Send(FormatC("#%dhmz", motor));
    platform::SleepMs(200);
    zeroed = cutter.GetAxisPosition(motor, &base) != 0;
  }
  if (!zeroed) {
    m.Alarm(headOne ? "拉料1异常，请检测编码器" : "拉料异常，请检测编码器");
    m.Stop();
    return false;
  }
  // The target includes base: with base 12.5 and length 100 the axis goes to 112.5, and the loop
  // below subtracts 12.5 again.
  cutter.MoveAxisTo(motor, base + length);
  // The time-out is the move's: zeroing may take long on a busy controller.
  const uint64_t start = platform::TickMs();
  // A setting of 0 or less selects the fallback, here 0.6 and for the time-out 20000 ms.
  const double tolerance = c.PullMatrialPlaceTol > 0 ? static_cast<double>(c.PullMatrialPlaceTol) : 0.6;
  const int timeoutMs = c.PullMatrialPlaceSyncTimeOut > 0 ? static_cast<int>(c.PullMatrialPlaceSyncTimeOut) : 20000;
  for (;;) {
    // The time is taken before the position, so a position read after the time-out
    // still counts.
    const bool late = platform::TickMs() - start > static_cast<uint64_t>(timeoutMs);
    if (!cutter.GetAxisPosition(motor, &pos)) {
      // The knife must never cut where the run did not put the material.
      m.Alarm(FormatC("Pull axis %d position cannot be read; the line stops before the knife", motor));
      m.Stop();
      return false;
    }
    pos -= base;
    // The deviation counts both ways: for length 100 and tolerance 0.6, positions from about 99.4
    // to 100.6 are accepted.
    if (std::fabs(length - pos) <= tolerance) {
      CutterLog(CLogger::INFO, FormatC(headOne ? "Len:Z:%.3f" : "Len:W:%.3f", length));
      return true;
    }
    // Checked after the position, so a pull that has arrived still succeeds when a stop is
    // requested. Ending here raises no alarm.
    if (runner->IsStopRequested()) return false;
    if (late) {
      CutterLog(CLogger::INFO, FormatC(headOne ? "Len:ZPos:%.3f,acw:%.3f" : "Len:WPos:%.3f,acw:%.3f", length, pos));
      m.Alarm(FormatC(Text(reel_text::kPullTimeout).c_str(), axisNumber));
      cutter.ChangeOutputBits(0, 1u << rb::kExtPulling);
      // Not where it should be: the knife must not cut there, so the line stops.
      m.Stop();
      return false;
    }
    // Time spent at the gate counts toward the time-out, since start is not moved. The gate's
    // result can be ignored because the next round tests for a stop.
    platform::SleepMs(50);
    m.PassGate(runner);
  }
}

}  // namespace

// In mode 3 the pull runs between kKnife2 set to 1 and back to 0, and the 0 is sent after a failed
// pull too, so the variable does not stay set. Returns 1 for success and 0 for failure.
int CCapTaskMgr::PullMaterialHead2(double length, CThreadRunner* runner) {
  const TCoilAutoProcInfo& c = Params().CoilAutoProc.Info;
  const bool modeThree = Params().DevicePara.Info.AxisCtrlMode == 3;
  if (modeThree) Send(lv::Assign(lv::kKnife2, 1));
  // On this path the length is not used, because the outside controller decides how far it pulls.
  // The wait has no time limit and ends with the input or a stop request.
  if (c.PLCPullMatrial) {
    // The outside controller pulls; input 10 says it is done.
    while (!Cutter().ReadIOBit(rb::kInPullDone, true) && !m_runner.IsStopRequested()) platform::SleepMs(50);
    Send(lv::Assign(lv::kKnife2, 0));
    return 1;
  }
  const bool ok = PullOnAxis(*this, 4, length, runner, false);
  if (modeThree) Send(lv::Assign(lv::kKnife2, 0));
  return ok ? 1 : 0;
}

int CCapTaskMgr::PullMaterialHead1(double length, CThreadRunner* runner) {
  // Only in mode 2 does head 1 pull with an axis of its own, motor 3. In other modes it shares
  // head 2's way, including the outside controller.
  if (Params().DevicePara.Info.AxisCtrlMode != 2) return PullMaterialHead2(length, runner);
  return PullOnAxis(*this, 3, length, runner, true) ? 1 : 0;
}

// ---- knife cycles ----

namespace {

// One cut: prepare suction and outputs, lower the knife, raise it, release suction and, if set,
// check that the material has left. The order matters, as the same down sensor is read once after
// lowering and once after raising.
void KnifeCycle(CCapTaskMgr& m, int head, CThreadRunner* runner) {
  DVCutter& cutter = m.Cutter();
  const TCoilAutoProcInfo& c = m.Params().CoilAutoProc.Info;
  const bool modeThree = m.Params().DevicePara.Info.AxisCtrlMode == 3;
  const int knife = head == 1 ? lv::kKnife1 : lv::kKnife2;
  const int echo = head == 1 ? rb::kOutKnife1 : rb::kOutKnife2;
  const int downSensor = head == 1 ? rb::kInKnife1Down : rb::kInKnife2Down;
  if (head == 1) {
    if (modeThree) {
      m.Send(lv::Assign(lv::kKnife2, 1));
      m.Send(lv::Assign(lv::kModeThreeSuction, 1));
    } else {
      m.Send(lv::Assign(lv::kSuction1, 0));
    }
    cutter.SetOutputBit(rb::kOutKnifeCut, true);
  } else {
    cutter.ChangeOutputBits(1u << rb::kExtPulling, 0);
    m.Send(lv::Assign(lv::kSuction2, 0));
    cutter.SetOutputBit(rb::kOutKnifeCut, true);
    cutter.ChangeOutputBits(1u << rb::kExtKnife2, 0);
  }
  bool echoed = false;
  // The command is repeated up to three times until the output reads back. A missing echo is only
  // logged and the cycle goes on; the down sensor is the check that raises an alarm.
  for (int i = 0; i < 3 && !echoed; ++i) {
    m.Send(lv::Assign(knife, 1));
    platform::SleepMs(head == 1 ? 30 : 37);
    echoed = cutter.ReadIOBit(echo, false);
  }
  if (!echoed) CutterLog(CLogger::INFO, head == 1 ? "裁刀1输出信号有问题" : "裁刀2输出信号有问题");
  platform::SleepMs(c.KinfeDownDelay);

  // The sensor is read only after KinfeDownDelay has given the knife time to arrive.
  if (c.CheckKnifeDownUpInplace && !cutter.ReadIOBit(downSensor, true))
    m.Alarm(head == 1 ? "裁刀1下降不到位" : "裁刀2下降不到位", 0, lv::Assign(lv::kKnife2, 0));
  m.Send(lv::Assign(knife, 0));
  platform::SleepMs(c.KnifeUpDelay);
  m.Send(lv::Assign(knife, 0));
  if (head == 1) {
    m.Send(modeThree ? lv::Assign(lv::kModeThreeSuction, 0) : lv::Assign(lv::kSuction1, 0));
  } else {
    m.Send(lv::Assign(lv::kSuction2, 0));
    platform::SleepMs(c.CylinderOffDelay);
  }
  // The same sensor must now be off: if it is still set after KnifeUpDelay, the knife has not
  // lifted.
  if (c.CheckKnifeDownUpInplace && cutter.ReadIOBit(downSensor, true))
    m.Alarm(head == 1 ? "裁刀1抬起不到位" : "裁刀2抬起不到位", 0, lv::Assign(lv::kKnife2, 0));
  // Waits until the material variable at this knife reads 0 or the line stops.
  if (c.DetectKnife) {
    const int sensor = head == 1 ? lv::kMaterialAtKnife1 : lv::kMaterialAtKnife2;
    int polls = 0;
    for (;;) {
      if (!m.PassGate(runner)) break;
      if (m.QueryNumber(lv::Name(sensor)) == 0) break;
      ++polls;
      // With 50 ms between polls the first alarm comes after about 12 s, at poll 241, and then
      // every 61 polls, at 302, 363 and so on, roughly 3 s apart.
      if (polls == 241 || (polls > 241 && (polls - 241) % 61 == 0))
        m.Alarm(FormatC(Text(reel_text::kMaterialStillThere).c_str(), head), 0, lv::Assign(lv::kKnife2, 0));
      platform::SleepMs(50);
    }
  }
  // Takes back the kKnife2 set at the start of a head 1 cycle in mode 3.
  if (head == 1 && modeThree) m.Send(lv::Assign(lv::kKnife2, 0));
  int expected = 0;
  // Posts only when the flag goes from 0 to 1. Until it is set back to 0, further cuts add no
  // message, so they cannot pile up in the window's queue.
  if (m.m_knifeDonePending.compare_exchange_strong(expected, 1)) PostToWindow(MessageWindow::MainFrame, WM_KNIFE_DONE, 0, 0);
}

// Waits at a cut point until the head's cut-material sensor sees the material (only
// with DetectKnife; on a take-up reel nothing is cut); every failed read pauses the
// line with an alarm and reads again after Continue. False when the line stopped.
bool WaitCutSignal(CCapTaskMgr& m, int head, CThreadRunner* runner) {
  const TCoilAutoProcInfo& c = m.Params().CoilAutoProc.Info;
  const int sensor = head == 1 ? reel_bits::kInCutSensor1 : reel_bits::kInCutSensor2;
  for (;;) {
    // The gate opens each round: after the pause below, this is where the thread waits before it
    // reads the sensor again.
    if (!m.PassGate(runner)) return false;
    // The order of the tests matters: on a take-up reel or without DetectKnife the sensor is not
    // read at all.
    if (c.CoilToCoil || !c.DetectKnife || m.Cutter().ReadIOBit(sensor, true)) return true;
    CutterLog(CLogger::INFO, FormatC(Text(reel_text::kNoCutSignal).c_str(), head));
    platform::SleepMs(100);
    m.PauseFromLine();
    m.Alarm(FormatC(Text(reel_text::kNoCutSignal).c_str(), head));
  }
}

}  // namespace

void CCapTaskMgr::CutKnife1(CThreadRunner* runner) { KnifeCycle(*this, 1, runner); }
void CCapTaskMgr::CutKnife2(CThreadRunner* runner) { KnifeCycle(*this, 2, runner); }

// ---- the thread body ----

int CLaserCutPullMatrialCallback::Run(CThreadRunner* runner) {
  CCapTaskMgr& m = m_mgr;
  CParaStore& p = m.Params();
  const TCoilAutoProcInfo& c = p.CoilAutoProc.Info;
  // The language is set for this thread, so it has to come before the first text is built.
  res::SetThreadInterfaceLanguage(p.Settings.Info.Language);
  // In this mode only the recorded tail is cut; the sheet lists are left alone.
  if (c.KnifeLastMatrialMode) {
    CutTail(runner);
    return 0;
  }
  const int h = m_head - 1;
  // A reference, so changed indexes and shortened distances outlive this run of the loop.
  CCapTaskMgr::THeadLists& l = m.m_head[h];
  // 0 means there is a sheet to pull. The loop sets it back to 1 when the sheet or section is done
  // or its data is wrong.
  std::atomic<int>& idle = m_head == 1 ? m.m_knife1Idle : m.m_knife2Idle;
  const double knifeDistance = m_head == 1 ? static_cast<double>(c.Distance) : static_cast<double>(c.Distance2);
  const int cutSensor = m_head == 1 ? reel_bits::kInCutSensor1 : reel_bits::kInCutSensor2;
  auto pull = [&](double length) {
    return m_head == 1 ? m.PullMaterialHead1(length, runner) : m.PullMaterialHead2(length, runner);
  };
  auto knife = [&] { m_head == 1 ? m.CutKnife1(runner) : m.CutKnife2(runner); };
  const int sections = m.SectionCount();
  // A sheet may be pulled in several sections, and sheetIndex may advance only with the last one.
  // Without sections each pull is a whole sheet.
  auto lastSection = [&] { return sections == 0 || m.m_sectionIndex == sections; };
  auto markOffset = [&]() -> double { return m.MarkOffsetPull(); };
  // Same condition as WaitCutSignal, but a single read without waiting; the failed case is handled
  // in the cut state.
  auto sensorSet = [&] { return c.CoilToCoil || !c.DetectKnife || m.Cutter().ReadIOBit(cutSensor, true); };
  // Keeps the uncut pieces that fit between the knife and the zero point, for CutTail. With a
  // knife distance of 300 and pieces of 100 each, the sums 100, 200 and 300 are kept and 400 ends
  // the list. The 0.1 allows for rounding in the sum.
  auto recordTail = [&] {
    l.tail.clear();
    double sum = 0;
    int n = 0;
    for (size_t i = l.knifeIndex; i < l.distances.size(); ++i) {
      sum += l.distances[i];
      if (sum > knifeDistance + 0.1) break;
      l.tail.push_back(l.distances[i]);
      CutterLog(CLogger::INFO, FormatC(Text(reel_text::kTailPiece).c_str(), m_head, ++n, l.distances[i]));
    }
    m.m_tailValid = 1;
  };
  enum { kIdle, kPull, kCut } state = kIdle;
  bool firstCut = true;
  double remainingPull = 0;
  double target = 0;
  bool end = false;
  while (!end) {
    if (state == kIdle) {
      if (!idle) {
        state = kPull;
      } else if (!runner->IsStopRequested() && m.IsQueueFinished()) {
        // The queue is finished. On a take-up reel there is no tail to handle; otherwise it is cut
        // now with KnifeLast or recorded for later.
        if (!c.CoilToCoil) {
          if (c.KnifeLast) {
            CutterLog(CLogger::INFO, FormatC(Text(reel_text::kTailProcess).c_str(), m_head));
            double sum = 0;
            while (l.knifeIndex < static_cast<int>(l.distances.size()) && !runner->IsStopRequested()) {
              const double entry = l.distances[l.knifeIndex];
              CutterLog(CLogger::INFO, FormatC(Text(reel_text::kCutLength).c_str(), m_head,
                                               l.cutCount + l.countBase + 1, entry));
              ++l.cutCount;
              sum += entry;
              // Tested before the pull, so material beyond the knife distance is not moved.
              if (sum > knifeDistance + 0.1) break;
              if (!pull(entry)) break;
              // Advances only after a successful pull, so a failed one leaves its piece in the
              // list.
              ++l.knifeIndex;
              if (!WaitCutSignal(m, m_head, runner)) break;
              if (m.MarksExist() && sections == 0) {
                if (const double offset = markOffset(); offset != 0) pull(offset);
              }
              knife();
            }
            // The tail has been handled here, so a recorded one no longer counts as valid.
            m.m_tailValid = 0;
          } else {
            recordTail();
          }
        }
        end = true;
      }
    }
    if (state == kPull) {
      // Guards the two list reads in the other branch: with either index past its end the line
      // pauses and the head goes back to idle.
      if (l.knifeIndex >= static_cast<int>(l.distances.size()) || l.sheetIndex >= static_cast<int>(m.m_sheetLengths.size())) {
        m.Show(m_head == 1 ? res::SelectLangText(res::InterfaceLanguage(), "裁切1索引不对，加工暂停",
                                                 "The knife 1 index is wrong: the job pauses", "裁切1索引不對，加工暫停")
                           : res::SelectLangText(res::InterfaceLanguage(), "裁切2索引不对，加工暂停",
                                                 "The knife 2 index is wrong: the job pauses", "裁切2索引不對，加工暫停"));
        m.PauseFromLine();
        idle = 1;
        state = kIdle;
      } else {
        // target is the distance to the next cut and remainingPull the length this sheet still has
        // to move. The smaller one decides whether a cut falls within the sheet.
        target = l.distances[l.knifeIndex];
        remainingPull = m.m_sheetLengths[l.sheetIndex];
        if (sections > 0) {
          // Type 1 takes the section's length from the table, or 0 past its end. Otherwise
          // sections have a fixed length and the last takes the rest: a sheet of 1000 with
          // SectionLen1 300 and sections 3 gives 300, 300, 300 and, at index 3, 100.
          remainingPull = c.LengCutType == 1
                              ? (m.m_sectionIndex < static_cast<int>(m.m_sectionTable.size()) ? m.m_sectionTable[m.m_sectionIndex] : 0)
                              : (m.m_sectionIndex == sections ? remainingPull - m.m_sectionIndex * c.SectionLen1
                                                             : static_cast<double>(c.SectionLen1));
        }
        // Nothing is cut on a take-up reel, so the whole length is pulled in one go.
        if (c.CoilToCoil) {
          m.PassGate(runner);
          pull(remainingPull + (m.MarksExist() && sections == 0 ? markOffset() : 0));
          if (lastSection()) ++l.sheetIndex;
          idle = 1;
          state = kIdle;
        } else if (target > remainingPull) {
          CutterLog(CLogger::INFO, FormatC(Text(reel_text::kTooShortToCut).c_str(), m_head));
          pull(remainingPull);
          m.PassGate(runner);
          // The cut lies in a later sheet, so only the open part of the distance is kept: target
          // 500 with 300 left to pull leaves 200. knifeIndex stays, because that cut is still to
          // come.
          l.distances[l.knifeIndex] = target - remainingPull;
          if (lastSection()) ++l.sheetIndex;
          idle = 1;
          state = kIdle;
        } else {
          // Before the first cut, the distance to it should not exceed the way from the knife to
          // the zero point. The line pauses for the operator, and after Continue the pull goes
          // ahead with the same length.
          if (firstCut && target > knifeDistance + 0.1) {
            const std::string text = FormatC(m_head == 1 ? "切割头1第一刀长度%.3f,大于裁刀到零点的距离%.3f，长度异常请处理"
                                                         : "切割头2第二刀长度%.3f,大于裁刀到零点的距离%.3f，长度异常请处理",
                                             target, knifeDistance);
            m.PauseFromLine();
            m.Alarm(text);
            m.PassGate(runner);
          }
          firstCut = false;
          // A pull that did not reach its place is never cut: the line has stopped.
          const bool placed = pull(target) != 0;
          m.PassGate(runner);
          remainingPull -= target;
          state = placed ? kCut : kIdle;
        }
      }
    }
    if (state == kCut && !runner->IsStopRequested()) {
      m.PassGate(runner);
      if (sensorSet()) {
        // The indexes advance only once the sensor has seen the material. Without a signal the
        // state stays kCut and they are unchanged, so the same cut is tried again after Continue.
        ++l.knifeIndex;
        if (lastSection()) ++l.sheetIndex;
        for (;;) {
          // This length is used for the log line only; past the end of spare it is shown as 0.
          const double cutLength = l.cutCount < static_cast<int>(l.spare.size()) ? l.spare[l.cutCount] : 0;
          CutterLog(CLogger::INFO, FormatC(Text(reel_text::kCutLength).c_str(), m_head, l.cutCount + l.countBase + 1,
                                           cutLength));
          ++l.cutCount;
          m.PassGate(runner);
          // The knife cuts where the located marks put the piece.
          if (m.MarksExist() && sections == 0) {
            if (const double offset = markOffset(); offset != 0) pull(offset);
          }
          knife();
          if (runner->IsStopRequested()) break;
          // Guards the read of the next distance below.
          if (l.knifeIndex >= static_cast<int>(l.distances.size())) {
            // Nothing more to cut within the run: the rest of the sheet goes on.
            if (remainingPull > 0) pull(remainingPull);
            m.Show(m_head == 1
                       ? res::SelectLangText(res::InterfaceLanguage(), "设置切割1剩余出错,加工暂停",
                                             "The rest of cut 1 is wrong: the job pauses", "設定切割1剩餘出錯,加工暫停")
                       : res::SelectLangText(res::InterfaceLanguage(), "设置切割2剩余出错，加工暂停",
                                             "The rest of cut 2 is wrong: the job pauses", "設定切割2剩餘出錯，加工暫停"));
            m.PauseFromLine();
            idle = 1;
            state = kIdle;
            break;
          }
          target = l.distances[l.knifeIndex];
          // The sheet ends at or before the next cut, so its rest is pulled and the open part
          // carried over. A sheet of 1000 with cuts every 400 is cut twice, then 200 is pulled and
          // the next entry becomes 200. An exact fit carries over 0, and the next sheet then
          // starts with a pull of 0 and a cut.
          if (remainingPull <= target) {
            pull(remainingPull);
            m.PassGate(runner);
            l.distances[l.knifeIndex] = target - remainingPull;
            CutterLog(CLogger::INFO, FormatC(Text(reel_text::kMarginLeft).c_str(), m_head, target - remainingPull));
            idle = 1;
            state = kIdle;
            break;
          }
          if (!pull(target)) break;
          m.PassGate(runner);
          ++l.knifeIndex;
          // The signal is needed before the loop comes round to the next cut; false means the line
          // has stopped.
          if (!WaitCutSignal(m, m_head, runner)) break;
          remainingPull -= target;
          platform::SleepMs(20);
        }
      } else {
        CutterLog(CLogger::INFO, FormatC(Text(reel_text::kNoCutSignal).c_str(), m_head));
        m.PauseFromLine();
        m.Alarm(FormatC(Text(reel_text::kNoCutSignal).c_str(), m_head));
      }
    }
    // After an abort the uncut pieces are recorded from the current knifeIndex, so a tail run can
    // still cut them.
    if (m.m_aborted) {
      recordTail();
      end = true;
    }
    if (runner->IsStopRequested() || end) return 1;
    platform::SleepMs(26);
  }
  return 1;
}

// Cuts the pieces recordTail stored, in their order. It leaves knifeIndex, distances and the tail
// list itself unchanged and adds no mark offset. A failed pull, a missing signal or a stop ends it
// before the next cut.
void CLaserCutPullMatrialCallback::CutTail(CThreadRunner* runner) {
  CCapTaskMgr& m = m_mgr;
  const TCoilAutoProcInfo& c = m.Params().CoilAutoProc.Info;
  CCapTaskMgr::THeadLists& l = m.m_head[m_head - 1];
  const double knifeDistance = m_head == 1 ? static_cast<double>(c.Distance) : static_cast<double>(c.Distance2);
  double sum = 0;
  int n = 0;
  for (double len : l.tail) {
    CutterLog(CLogger::INFO, FormatC(Text(reel_text::kCutLength).c_str(), m_head, ++n, len));
    sum += len;
    // The same limit as in recordTail, tested before the pull, so nothing beyond the knife
    // distance is moved.
    if (sum > knifeDistance + 0.1) break;
    if (!(m_head == 1 ? m.PullMaterialHead1(len, runner) : m.PullMaterialHead2(len, runner))) break;
    if (!WaitCutSignal(m, m_head, runner)) break;
    m_head == 1 ? m.CutKnife1(runner) : m.CutKnife2(runner);
    if (runner->IsStopRequested()) break;
  }
}
