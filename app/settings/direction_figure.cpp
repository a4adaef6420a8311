#include "app/settings/direction_figure.h"

#include <cstring>

#include "app/motion/scanner.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/settings/scanner_directions.h"
#include "app/settings/scanner_settings.h"
#include "platform/core/clock.h"

namespace settings {

CDirectionTest::CDirectionTest(CParaStore& params, XIScanner* card, std::function<int()> head,
                               const CScannerSettings& rules, IScannerMachine& machine)
    : m_params(params), m_card(card), m_head(std::move(head)), m_rules(rules), m_machine(machine),
      m_runner(this, "DirectionTest") {}

CDirectionTest::~CDirectionTest() { m_runner.Terminate(); }

bool CDirectionTest::Start() { return m_card && m_runner.Start() == 1; }

void CDirectionTest::Stop() { m_runner.stopFlag = 1; }

int CDirectionTest::Run(CThreadRunner* runner) {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  const int head = m_head ? m_head() : 1;
  const bool test = m_mode == kTest;
  const bool sgcp = d.SGCP != 0;
  XIScanner& card = *m_card;
  if (d.DoubleAdgMode == 1) card.SelectHead(head);

  // The last saved values, not what the page holds unsaved.
  TScanMarkPara mark;
  mark.markSpeed = d.MarkSpeed;
  if (std::strcmp(card.GetName(), "MCC_SCANLAB_HURRYSCAN") == 0) mark.markSpeed = d.CaliFactor * d.MarkSpeed / 1000;
  mark.jumpSpeed = d.JumpSpeed;
  mark.jumpDelay = d.JumpDelay;
  mark.laserOnDelay = d.LaserOnDelay;
  mark.laserOffDelay = d.LaserOffDelay;
  mark.markDelay = d.MarkDelay;
  mark.polygonDelay = d.PolygonDelay;
  mark.varPolygonDelay = d.UseVarPolyDelay;
  mark.edgeLevel = d.EdgeLevel;
  card.SetMarkPara(mark);

  if (test) {
    if (head == 2) {
      card.SetMatrix2(1, 0, 0, 1, 0);
      card.SetOffset2(0, 0, 0);
    } else {
      card.SetMatrix(1, 0, 0, 1, 0);
      card.SetOffset(0, 0, 0);
    }
    if (sgcp) m_rules.SendHeadAdjustCommand(head, false, m_machine);
  }

  // The list's own laser lines fire the figure: the card's laser output is left as it is
  // (switched on it would fire outside the marks too).
  card.BeginList(1);
  card.JumpTo(-10, 0);
  card.MarkTo(12, 0);
  card.JumpTo(12, 4);
  card.MarkTo(10, -4);
  card.JumpTo(10, 4);
  card.MarkTo(12, -4);
  card.JumpTo(0, -10);
  card.MarkTo(0, 10);
  card.MarkTo(-4, 14);
  card.JumpTo(0, 10);
  card.MarkTo(4, 14);
  card.EndList();

  int a = 0, b = 0, c = 0;
  while (card.GetBusy(&a, &b, &c)) {
    if (runner && runner->IsStopRequested()) {
      card.Stop();
      card.LaserGateOff(0);
      break;
    }
    platform::SleepMs(1);  // a short pause keeps the poll from taking a core
  }
  if (onDone) onDone(m_mode);
  if (test && sgcp) m_rules.SendHeadAdjustCommand(head, true, m_machine);
  const auto m = HeadMatrix(m_params.DevicePara, head);
  // Set at once, not as list commands: no list is open here.
  if (head == 2) card.SetMatrix2(m[0], m[1], m[2], m[3], 0);
  else card.SetMatrix(m[0], m[1], m[2], m[3], 0);
  return 1;
}

}  // namespace settings
