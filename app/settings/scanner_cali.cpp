/*
 * Runs the scanner field calibration: a worker marks a grid of shapes, drives the camera to each
 * mark and compares the place found with the place commanded, and the offsets then become a new
 * correction table. StartRun stores the values and starts Run, which calls MarkPass and
 * MeasurePass, up to nine times in automatic mode. The worker and the single point buttons share
 * m_points under m_pointsLock, while m_running and m_paused carry stop and pause to the worker.
 * The order is measure, generate, apply: generation needs m_measured, and applying needs
 * m_generated.
 */
#include "app/settings/scanner_cali.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/executor/compensation_tables.h"
#include "app/motion/scanner.h"
#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/settings/settings_texts.h"
#include "platform/core/clock.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace settings {

namespace {

using platform::FormatC;

constexpr int kCardReopenPauseMs = 500;

// Formats a text of the string table with its printf conversions.
template <class... A>
std::string CaliFormat(int id, A... args) {
  const std::string format = Text(id);
  // A longer text is cut to 511 characters and still terminated. The format is known at run time
  // only, so the compiler cannot check it: the arguments must match the conversions of the stored
  // text in each language.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format.c_str(), args...);
  return buffer;
}

// The generation's refusals, in the interface language.
std::string AlreadyGeneratedText() {
  return res::SelectLangText(res::InterfaceLanguage(), "已经生成过新的校正文件，不能重复生成",
                             "A new correction file has already been generated; it cannot be generated again",
                             "已經生成過新的校正檔案，不能重複生成");
}

std::string MissingPointText() {
  return res::SelectLangText(res::InterfaceLanguage(), "数据不存在，不能生成数据",
                             "The data does not exist; no data can be generated", "資料不存在，不能生成資料");
}

// The rule for head 1 alone. The slots of the second head and of the merged light use own tables
// for any type other than 0, so with type 2 they have own tables while head 1 keeps the card's
// format.
bool OwnTablesForHead1(int scanCaliType) { return scanCaliType == 1 || scanCaliType == 3; }

// A stored file name as the file system sees it: a bare name lives beside the program.
std::filesystem::path ResolveStored(const std::string& stored, const std::filesystem::path& programDir) {
  // Both kinds of slash count as a separator, so a stored Windows path goes through MapPath, while
  // a bare new.ctb becomes programDir / new.ctb.
  if (stored.find_first_of("\\/") == std::string::npos) return programDir / stored;
  return platform::MapPath(stored);
}

}  // namespace

// services.params is dereferenced here, so it must be set. The values are loaded at once, which
// gives the page something to show before the first run.
CScannerCalibration::CScannerCalibration(const TSettingsServices& services, ICalibrationMachine& machine,
                                         ICalibrationView& view, std::filesystem::path programDir)
    : m_services(services),
      m_machine(machine),
      m_view(view),
      m_programDir(std::move(programDir)),
      m_params(*services.params),
      m_runner(this, "scanner calibration") {
  RenameOldToolFile();
  LoadFromParameters();
}

// m_running is cleared first, so the worker's Running() checks already fail when the runner is
// terminated.
CScannerCalibration::~CScannerCalibration() {
  m_running = false;
  if (m_runner.IsRunning()) m_runner.Terminate();
}

std::vector<int> CScannerCalibration::GridSizes() const {
  return CalibrationGridSizes(m_params.DevicePara.Info.ScanCaliType);
}

void CScannerCalibration::LoadFromParameters() {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  const TControlParaInfo& c = m_params.ControlPara.Info;
  m_values.caliFactor = d.CaliFactor;
  m_values.shapeSize = d.TestShapeSize;
  m_values.shape = d.TestShape;
  RefreshFilesFromParameters();
  m_values.limit = d.CaliValue;
  // A stored calibration speed, frequency or power below 1 counts as not set, and the value of
  // normal marking takes its place: a CaliPower of 0.5 loads the Power of ControlPara.
  m_values.markSpeed = d.CaliMarkSpeed < 1 ? d.MarkSpeed.Get() : d.CaliMarkSpeed.Get();
  m_values.freqKHz = d.CaliFreq < 1 ? c.Freq.Get() : d.CaliFreq.Get();
  m_values.power = d.CaliPower < 1 ? c.Power.Get() : d.CaliPower.Get();
}

// Takes over the file names, the region and the factor and leaves the other entries of m_values as
// they are, so it can be called without losing what was typed there.
void CScannerCalibration::RefreshFilesFromParameters() {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  if (OwnTablesForHead1(d.ScanCaliType)) {
    m_values.files = {d.OwnCorFile.Get(), d.OwnCorFile2.Get(), d.OwnCorFile3.Get()};
  } else {
    m_values.files = {d.CorFile.Get(), d.CorFile2.Get(), d.CorFile3.Get()};
  }
  // The field is treated as square: the width alone is read here, and StartRun writes the region
  // back to the width, the height and FieldSize.
  m_values.region = d.MaxBlockWidth;
  m_values.caliFactor = d.CaliFactor;
}

// A head number other than 2 counts as head 1. The merged light is considered for head 1 only, so
// composionLight and head 2 do not occur together.
TCaliSituation CScannerCalibration::Situation() const {
  TCaliSituation s;
  s.head = m_machine.CurrentHead() == 2 ? 2 : 1;
  s.composionLight = s.head == 1 && m_params.CoilAutoProc.Info.ComposionLight != 0;
  s.ownTables = OwnTablesForHead1(m_params.DevicePara.Info.ScanCaliType);
  s.scanerType = m_params.DevicePara.Info.ScanerType;
  return s;
}

// The order is row by row: x' = m[0] * x + m[1] * y and y' = m[2] * x + m[3] * y. MeasurePass and
// RecogniseRow apply it in this form, and MoveCameraToRow inverts it.
std::array<double, 4> CScannerCalibration::Matrix() const {
  const TDeviceParaInfo& p = m_params.DevicePara.Info;
  if (m_machine.CurrentHead() == 2) return {p.LinearTransM11_2, p.LinearTransM12_2, p.LinearTransM21_2, p.LinearTransM22_2};
  return {p.LinearTransM11, p.LinearTransM12, p.LinearTransM21, p.LinearTransM22};
}

void CScannerCalibration::Say(int textId, uint32_t colour) { m_view.Log(Text(textId), colour, false); }

void CScannerCalibration::Notice(const std::string& text, int timeoutMs) {
  TSettingsNotice n;
  n.text = text;
  n.icon = TSettingsNotice::Warning;
  n.timeoutMs = timeoutMs;
  m_services.Ask(n);
}

// ---- run button, stop, pause

bool CScannerCalibration::StartRun() {
  // The pitch is fixed here for the whole calibration: marking, camera moves and the generated
  // table all use m_pitch and must mean the same grid.
  m_pitch = CalibrationPitch(m_values.region, m_values.n);
  m_view.ClearLog();
  m_view.ClearList();
  // n is the number of points on one side, so the limit is compared with its square: n = 15 asks
  // for 225 points.
  if (m_values.n * m_values.n > kMaxCaliPoints) {
    const std::string text = CaliFormat(kTextTooManyPoints, kMaxCaliPoints);
    Notice(text);
    m_view.Log(text, ICalibrationView::Red, false);
    return false;
  }
  // The entries go into the parameters before the worker starts, because later steps read some of
  // them from there, such as MaxBlockWidth in WriteToolInput. A failed save is reported, and the
  // run goes on with the values in memory.
  TDeviceParaInfo& d = m_params.DevicePara.Info;
  d.FieldSize = m_values.region;
  d.MaxBlockWidth = m_values.region;
  d.MaxBlockHeight = m_values.region;
  d.TestShapeSize = m_values.shapeSize;
  d.TestShape = m_values.shape;
  d.TestShapeCCD = m_values.shape;
  d.CaliValue = m_values.limit;
  d.CaliMarkSpeed = m_values.markSpeed;
  d.CaliFreq = m_values.freqKHz;
  d.CaliPower = m_values.power;
  if (!m_params.DevicePara.Save()) Notice(SaveFailedText(m_params.DevicePara.Path().filename().string()));
  if (refreshScannerPage) refreshScannerPage();
  bool started = false;
  // A press during an active run starts nothing and returns false. m_running is taken back only
  // where the thread did not start, so such a press does not stop the active run.
  if (!m_runner.IsRunning()) {
    // The run is active from here, so a stop pressed at once is not lost; the same for a
    // pause, which the worker would otherwise clear after it was pressed.
    m_running = true;
    m_paused = false;
    m_view.SetPauseCaption(Text(kTextPause));
    started = m_runner.Start() != 0;
    if (started) {
      m_view.SetPauseEnabled(true);
    } else {
      m_running = false;
    }
  }
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", Text(kTextCaliStart).c_str());
  return started;
}

void CScannerCalibration::StopRun() {
  // Stopping only clears the flag. The worker finds it at its next Running() check, stops the card
  // if it is marking, and leaves through EndRun. Without a run nothing is logged.
  if (!m_running) return;
  m_running = false;
  m_view.SetPauseEnabled(false);
  m_view.Log("\n" + Text(kTextStop) + "\n", ICalibrationView::Blue, false);
}

// The caption names what the next press does, so a paused run shows the text for continuing.
// MeasurePass is the one place that waits on m_paused, between two points; a pause pressed during
// marking therefore takes effect at the first point to be measured.
bool CScannerCalibration::TogglePause() {
  m_paused = !m_paused;
  m_view.SetPauseCaption(Text(m_paused ? kTextContinue : kTextPause));
  return m_paused;
}

// Two sources can end a run: the stop button through m_running, and the runner itself. A null
// runner counts as no request.
bool CScannerCalibration::Running(CThreadRunner* runner) const {
  return m_running && !(runner && runner->IsStopRequested());
}

// ---- the worker

int CScannerCalibration::Run(CThreadRunner* runner) {
  // Set before the first message, because the worker builds its log texts in its own thread.
  res::SetThreadInterfaceLanguage(m_params.Settings.Info.Language);
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  const double tolerance = d.MoveToBlockPosTol;
  const int timeoutMs = static_cast<int>(d.MoveToSxySyncTimeout);
  // Read once, so that marking and measuring use the same matrix in each pass even if the settings
  // change in between.
  const std::array<double, 4> m = Matrix();
  m_passes = 0;

  // With skipMarking the start of the previous run is kept, because the marks to be measured lie
  // relative to it. zeroReference replaces the start by 0, 0 in both cases, and the move below
  // then brings the stage there.
  if (!m_values.skipMarking) m_machine.PlatformPosition(&m_startX, &m_startY);
  if (m_values.zeroReference) m_startX = m_startY = 0;
  m_running = true;
  m_startTick = platform::TickMs();
  m_view.SetPauseEnabled(true);
  if (!m_values.skipMarking &&
      !m_machine.MovePlatformAndWait(runner, m_startX, m_startY, tolerance, timeoutMs)) {
    // Marking from somewhere else would put the grid on used material.
    m_view.Log("Stage move to the start position failed\n", ICalibrationView::Red, false);
    EndRun();
    return 0;
  }
  Say(kTextCaliWriteParameters, ICalibrationView::Blue);
  if (!SetUpCard()) {
    EndRun();
    return 0;
  }

  for (int pass = 1; pass <= 9; ++pass) {
    if (MarkPass(runner, pass, m) == EPass::Stopped) break;
    m_passes = pass;
    int errors = 0;
    if (MeasurePass(runner, m, &errors) == EPass::Stopped) break;
    const TOffsetSummary s = LastSummary();
    m_view.Log(CaliFormat(kTextCaliMaxOffset, s.xPoint, s.x, s.yPoint, s.y), ICalibrationView::Blue, false);
    m_view.Log(CaliFormat(kTextCaliOverLimit, s.overLimit), ICalibrationView::Blue, false);
    // The pass failed where a recognition failed, even when the operator measured the
    // point by hand during the pause.
    if (errors > 0) {
      m_view.Log(CaliFormat(kTextCaliFailed, errors), ICalibrationView::Red, false);
    } else {
      if (s.overLimit == 0) m_view.Log("[OK]\n", ICalibrationView::Green, false);
      Say(kTextCaliDone, ICalibrationView::Blue);
    }
    // Set even when points failed: GenerateCorrectionFile checks the points itself and refuses an
    // incomplete set, and the operator can still add the missing ones by hand.
    m_measured = true;
    if (!m_values.automatic) break;
    GenerateCorrectionFile();
    m_view.RequestApply();
    // Another pass follows while one of the two largest offsets exceeds the limit, whose sign is
    // ignored: with a limit of 0.05, offsets of 0.03 and 0.06 lead to a new pass, 0.03 and 0.04
    // end the run. Leaving at pass 9 before the clearing below keeps the last list and log on the
    // page.
    const double limit = std::fabs(m_values.limit);
    if (!(s.y > limit || s.x > limit) || pass == 9) break;
    m_view.ClearLog();
    m_view.ClearList();
  }
  EndRun();
  return 1;
}

// The run turns the points through the head's matrix itself, so the card marks with the
// identity and no field offset; afterwards the head's own matrix and field offset go
// back. Both are set at once, not as list commands: no list is open where they are
// loaded.
void CScannerCalibration::LoadCardMatrix(XIScanner& card, int head, bool forMarking) {
  const std::array<double, 4> m = forMarking ? std::array<double, 4>{1, 0, 0, 1} : Matrix();
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  if (head == 2) {
    card.SetMatrix2(m[0], m[1], m[2], m[3], 0);
    card.SetOffset2(forMarking ? 0 : d.ScannerOffsetX2.Get(), forMarking ? 0 : d.ScannerOffsetY2.Get(), 0);
  } else {
    card.SetMatrix(m[0], m[1], m[2], m[3], 0);
    card.SetOffset(forMarking ? 0 : d.ScannerOffsetX.Get(), forMarking ? 0 : d.ScannerOffsetY.Get(), 0);
  }
  // Remembers the head whose card holds the identity; 0 means that none does. EndRun relies on it
  // to know whether, and for which head, a matrix has to go back.
  m_identityHead = forMarking ? head : 0;
}

void CScannerCalibration::EndRun() {
  // A run stopped while it marked must not leave the card without the head's matrix:
  // the next job would be marked turned.
  if (m_identityHead != 0) {
    if (XIScanner* card = m_machine.Card()) LoadCardMatrix(*card, m_identityHead, false);
    m_identityHead = 0;
  }
  // Each way out of Run passes here, so the analog power ends at 0 after a finished, a stopped and
  // a failed run alike.
  m_machine.SetAnalogPower(0);
  m_running = false;
  m_view.SetPauseEnabled(false);
}

// Sends the speeds, delays, matrix and power that hold for the whole run. False means that there
// is no card or that it refused the parameters, and Run then ends before anything is marked.
bool CScannerCalibration::SetUpCard() {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  XIScanner* card = m_machine.Card();
  if (!card) return false;
  TScanMarkPara mark;
  mark.markSpeed = m_values.markSpeed;
  // For this card the speed is scaled with the factor: a CaliFactor of 500 and a speed of 200 give
  // 500 * 200 / 1000 = 100. Other cards get the speed as entered.
  if (std::string(card->GetName()) == "MCC_SCANLAB_HURRYSCAN") mark.markSpeed = d.CaliFactor * m_values.markSpeed / 1000.0;
  mark.jumpSpeed = d.JumpSpeed;
  mark.jumpDelay = d.JumpDelay;
  mark.laserOnDelay = d.LaserOnDelay;
  mark.laserOffDelay = d.LaserOffDelay;
  mark.markDelay = d.MarkDelay;
  mark.polygonDelay = d.PolygonDelay;
  mark.varPolygonDelay = d.UseVarPolyDelay;
  mark.edgeLevel = static_cast<uint16_t>(d.EdgeLevel.Get());
  const int head = m_machine.CurrentHead();
  // The head is selected before the parameters and the matrix are sent, so that they follow the
  // selection.
  if (d.DoubleAdgMode == 1) card->SelectHead(head);
  if (!card->SetMarkPara(mark)) return false;
  m_view.Log("[OK]\n", ICalibrationView::Green, false);
  LoadCardMatrix(*card, head, true);
  // Power is a percentage, and an entry of 120 is shown and sent as 100. The frequency is entered
  // in kHz and handed over in Hz, so 20 becomes 20000.
  const double power = std::clamp(m_values.power, 0.0, 100.0);
  m_view.ShowPower(FormatC("%.2f", power));
  m_machine.SetLaserForMarking(power, m_values.freqKHz * 1000);
  Say(kTextCaliCodeList, ICalibrationView::Blue);
  return true;
}

// Shape 1 is a cross of two strokes, shape 2 a set of rings, and any other value a single circle.
// Each is centred on (x, y) and reaches r to every side, so r is half of the entered shape size.
void CScannerCalibration::MarkShape(XIScanner& card, double x, double y, double r, CThreadRunner* runner) {
  // Each stroke is framed by the list's own laser on and off, so a card that gates the
  // beam in the list (the RTC cards' analog output) fires only on the shape.
  const auto circle = [&](double radius) {
    // The jump ends on the leftmost point of the circle, from where the full turn about (x, y)
    // starts and where it ends.
    card.JumpTo(x - radius, y);
    card.LaserGateOn(1);
    card.ArcTo(x, y, 360);
    card.LaserGateOff(1);
  };
  const auto stroke = [&](double x0, double y0, double x1, double y1) {
    card.JumpTo(x0, y0);
    card.LaserGateOn(1);
    card.MarkTo(x1, y1);
    card.LaserGateOff(1);
  };
  switch (m_values.shape) {
    case 1:
      stroke(x - r, y, x + r, y);
      stroke(x, y + r, x, y - r);
      break;
    case 2: {
      // With a spacing of 0.5 and r = 2 the loop marks rings of 0.5, 1 and 1.5, and circle(r) adds
      // the outer one. The margin of 1e-9 keeps rounding in the sum from marking a ring almost at
      // r a second time.
      const double step = m_params.DevicePara.Info.Distance;
      // Rings from the centre outwards; a spacing of 0 would never end.
      for (double g = step; step > 0 && r > g + 1e-9; g += step) {
        // A stop leaves the rings only; the outer circle is still sent, and MarkPass sees the stop
        // directly after the shape.
        if (runner && runner->IsStopRequested()) break;
        circle(g);
      }
      circle(r);
      break;
    }
    default: circle(r); break;
  }
}

// Brings the head to marking height, moves to fresh material from the second pass on, fills and
// runs the list, and at the end sends the Z axis to the camera's height for MeasurePass. Stopped
// stands for a stop by the operator as well as for a failed move or no card; Run ends in each
// case.
CScannerCalibration::EPass CScannerCalibration::MarkPass(CThreadRunner* runner, int pass,
                                                        const std::array<double, 4>& m) {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  const TGlobalParaInfo& g = m_params.GlobalPara.Info;
  const int head = m_machine.CurrentHead();
  const int platformNo = m_machine.CurrentPlatform();
  const bool useZ = !g.NoUseAxisZ && d.HaveAxisZ;
  // In AxisCtrlMode 2 each head has its own Z motor, 5 for head 1 and 6 for head 2, and the head
  // decides the height. In the other modes motor 3 does the work and the platform decides.
  const auto markZ = [&]() -> std::pair<int, double> {
    if (d.AxisCtrlMode == 2) return head == 2 ? std::pair{6, d.HeadHeight2 + d.FocusOffset} : std::pair{5, d.HeadHeight + d.FocusOffset};
    return {3, (platformNo == 2 ? d.HeadHeight2 : d.HeadHeight) + d.FocusOffset};
  };
  if (useZ) {
    const auto [motor, z] = markZ();
    if (!m_machine.MoveAxisAndWait(runner, motor, z, 0.05, 5000)) {
      m_view.Log("Z move to the marking height failed\n", ICalibrationView::Red, false);
      return EPass::Stopped;
    }
  }
  if (pass > 1) {
    // Fresh material for every further pass.
    const double step = m_values.region + 10;
    double dx = 0, dy = 0;
    // Each step starts from the field of the pass before, so the nine passes fill three rows of
    // three: two steps along +x, one along +y, two back along -x, one along +y and two along +x.
    // Step is the region plus 10, so a region of 100 moves the stage by 110 and neighbouring grids
    // do not overlap.
    if (pass == 2 || pass == 3 || pass == 8 || pass == 9) dx = step;
    else if (pass == 4 || pass == 7) dy = step;
    else dx = -step;
    const int timeoutMs = static_cast<int>(d.MoveToSxySyncTimeout);
    if (!m_machine.MovePlatformAndWait(runner, m_startX + dx, m_startY + dy, d.MoveToBlockPosTol, timeoutMs)) {
      m_view.Log("Stage move to fresh material failed\n", ICalibrationView::Red, false);
      return EPass::Stopped;
    }
    // The new field becomes the origin, so the start must become 0, 0 together with it; camera
    // targets and the step of the next pass are counted from there.
    m_machine.SetWorkOriginHere();
    m_startX = m_startY = 0;
  }

  XIScanner* card = m_machine.Card();
  if (!card) return EPass::Stopped;
  // Every further pass marks with the identity again: the previous one gave the card
  // back the head's matrix, which the points already carry.
  if (pass > 1) LoadCardMatrix(*card, head, true);
  card->BeginList(1);
  m_machine.SetFiberLaserForList(std::clamp(m_values.power, 0.0, 100.0), m_values.freqKHz * 1000);
  // Percent of the largest analog voltage: a power of 50 with a MaxAnalogVolt of 10 gives 5 volts,
  // sent as M13D5.0000 and M14D5.0000.
  const double volts = std::clamp(m_values.power, 0.0, 100.0) / 100.0 * d.MaxAnalogVolt;
  card->SendLine(FormatC("M13D%.4f", volts));
  card->SendLine(FormatC("M14D%.4f", volts));

  // The points come back already turned by m, which is why the card has to hold the identity while
  // they are marked.
  const std::vector<TCaliPoint> grid = CalibrationPassPoints(m_values.n, m_pitch, m);
  {
    std::lock_guard<std::mutex> lock(m_pointsLock);
    m_points.clear();
  }
  const double r = m_values.shapeSize / 2;
  for (size_t k = 0; k < grid.size(); ++k) {
    // The point is stored before its row is added, so a row on the page already has its point for
    // the single point buttons.
    TCaliPoint p = grid[k];
    {
      std::lock_guard<std::mutex> lock(m_pointsLock);
      m_points.push_back(p);
    }
    m_view.AppendRow(FormatC("%d", static_cast<int>(k) + 1), FormatC("(%.3f,%.3f)", p.x, p.y));
    // With skipMarking only the shapes are left out. Points and rows are still made, so that
    // MeasurePass finds the same grid for marks that are already on the material.
    if (!m_values.skipMarking) MarkShape(*card, p.x, p.y, r, runner);
    // The gate is switched off with 0, at once and not as a list command, since the list has just
    // been stopped. The identity is still on the card here; EndRun replaces it because
    // m_identityHead is set.
    if (!Running(runner)) {
      card->Stop();
      card->LaserGateOff(0);
      return EPass::Stopped;
    }
  }
  card->EndList();
  m_view.Log("[OK]\n", ICalibrationView::Green, false);
  Say(kTextCaliMarking, ICalibrationView::Blue);
  int a = 0, b = 0, e = 0;
  // The matrix may go back only when the card is idle, because shapes still being marked would be
  // turned a second time. The loop also looks for a stop each millisecond, so a long list can be
  // broken off.
  while (card->GetBusy(&a, &b, &e)) {
    if (!Running(runner)) {
      card->Stop();
      card->LaserGateOff(0);
      return EPass::Stopped;
    }
    platform::SleepMs(1);
  }
  LoadCardMatrix(*card, head, false);
  m_view.Log("[OK]\n", ICalibrationView::Green, false);
  m_view.Log("Start image recognition  (IR) ...", ICalibrationView::Blue, false);
  m_view.Log("[OK]\n", ICalibrationView::Green, false);
  // Started anew here, so the progress times count the measuring alone and not the marking before
  // it.
  m_startTick = platform::TickMs();
  Say(kTextCaliZToCamera, ICalibrationView::Blue);

  if (useZ) {
    if (d.AxisCtrlMode == 2) {
      if (head == 2) m_machine.MoveAxis(6, d.ZFCC2 + d.FocusOffset, false);
      else m_machine.MoveAxis(5, d.ZFCC + d.FocusOffset, false);
    } else {
      // ZFCC is the usual camera height. ZFCC2 replaces it on platform 2, and on platform 1 when
      // the mirror option is set and the camera in use is not the left one.
      double z = d.ZFCC + d.FocusOffset;
      if (platformNo == 1 && d.HighAndLowPowerMirror && d.LeftCCDID != d.UsingCCDID) z = d.ZFCC2 + d.FocusOffset;
      if (platformNo == 2) z = d.ZFCC2 + d.FocusOffset;
      if (g.IsCCDUseAxis6) m_machine.MoveAxis(7, z, false);
      else m_machine.MoveAxis(3, z, d.AxisCtrlMode == 6 || d.AxisCtrlMode == 8);
    }
  }
  // Time for the Z axis to reach the camera height before the first picture. It is spent without a
  // Z axis too.
  platform::SleepMs(1500);
  if (!Running(runner)) return EPass::Stopped;
  m_view.Log("[OK]\n", ICalibrationView::Green, false);
  return EPass::Done;
}

// Gives the distance between camera and scanner. The second pair holds for head 2 or platform 2
// when MultiCCDLocation is set, the third for head 1 on platform 1 with the merged light; these
// two cases exclude each other, so their order does not matter.
void CScannerCalibration::CameraOffset(double* cx, double* cy) const {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  const int head = m_machine.CurrentHead();
  const int platformNo = m_machine.CurrentPlatform();
  *cx = d.OBSC_X;
  *cy = d.OBSC_Y;
  if ((head == 2 || platformNo == 2) && d.MultiCCDLocation) {
    *cx = d.OBSC_X2;
    *cy = d.OBSC_Y2;
  }
  if (head == 1 && platformNo == 1 && m_params.CoilAutoProc.Info.ComposionLight) {
    *cx = d.OBSC_X3;
    *cy = d.OBSC_Y3;
  }
}

// Brings the camera over a point given in the unturned frame: a start of 100, a point at 20 and a
// camera offset of 30 give a target of 90. With a camera axis, x is counted from that axis's own
// origin. False means that the target was not reached.
bool CScannerCalibration::MoveCamera(CThreadRunner* runner, double dataX, double dataY) {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  double cx = 0, cy = 0;
  CameraOffset(&cx, &cy);
  const double tx = m_startX + dataX - cx, ty = m_startY + dataY - cy;
  const int timeoutMs = static_cast<int>(d.MoveToSxySyncTimeout);
  if (m_params.GlobalPara.Info.HaveCCDAxis)
    return m_machine.MoveCameraAxisAndWait(runner, tx + m_machine.CameraAxisOrigin(), ty, d.MoveToBlockPosTol,
                                           timeoutMs);
  return m_machine.MovePlatformAndWait(runner, tx, ty, d.MoveToBlockPosTol, timeoutMs);
}

// Undoes the sum of MoveCamera and adds what the picture shows. With the stage at 90, a start of
// 100 and an offset of 30, the image centre lies at 20; a mark at pixel 660 of a 1280 wide image
// with a scale of 100 lies (660 - 640) / 100 = 0.2 further, at 20.2. Without a scale, a result or
// a stage position it returns false and leaves a and b alone.
bool CScannerCalibration::MeasureCameraPosition(double* a, double* b) {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  const int head = m_machine.CurrentHead();
  const int platformNo = m_machine.CurrentPlatform();
  // Kcr is in pixels per unit of length, as the division below shows. The later rule wins: the
  // mirror option chooses by the camera in use, but with two heads or two camera factors the head
  // and the platform decide.
  double c = d.Kcr;
  if (d.HighAndLowPowerMirror) c = d.LeftCCDID == d.UsingCCDID ? d.Kcr.Get() : d.Kcr2.Get();
  if (d.DoubleAdgMode || d.DoubleCameraFactor) c = head == 1 && platformNo == 1 ? d.Kcr.Get() : d.Kcr2.Get();
  if (!(std::fabs(c) > 0)) return false;
  double cx = 0, cy = 0;
  CameraOffset(&cx, &cy);
  double px = 0, py = 0;
  if (!m_machine.AverageResult(&px, &py)) return false;
  double sx = 0, sy = 0;
  if (!m_machine.PlatformPosition(&sx, &sy)) return false;
  *a = (px - d.ImageWidth / 2.0) / c + (sx - m_startX + cx);
  *b = (py - d.ImageHeight / 2.0) / c + (sy - m_startY + cy);
  // With a camera axis, x comes from axis 8 and its origin instead of the stage, to match the
  // target that MoveCamera used. y keeps the value from the stage position.
  if (m_params.GlobalPara.Info.HaveCCDAxis) {
    double axis8 = 0;
    m_machine.AxisPosition(8, &axis8);
    *a = (px - d.ImageWidth / 2.0) / c + (axis8 - (m_machine.CameraAxisOrigin() + m_startX) + cx);
  }
  return true;
}

// Copies the point and calls the view after the lock is released: m_pointsLock is not recursive,
// so a view that came back for LastSummary in the same thread would block forever. A row outside
// the list is ignored.
void CScannerCalibration::ShowPoint(int row) {
  TCaliPoint p;
  {
    std::lock_guard<std::mutex> lock(m_pointsLock);
    if (row < 0 || row >= static_cast<int>(m_points.size())) return;
    p = m_points[static_cast<size_t>(row)];
  }
  m_view.SetRow(row, FormatC("(%.3f,%.3f)", p.mx, p.my), FormatC("(%.3f,%.3f)", p.mx - p.x, p.my - p.y),
                ExceedsLimit(p, m_values.limit));
}

TOffsetSummary CScannerCalibration::LastSummary() const {
  std::lock_guard<std::mutex> lock(m_pointsLock);
  return SummarizeOffsets(m_points, m_values.limit);
}

// Goes through the points in order. A point that is not found is marked as unmeasured and counted,
// and it sets the pause, so the operator can measure it with the single point buttons before the
// run goes on to the next point. The count is not lowered by that, and Run reports it.
CScannerCalibration::EPass CScannerCalibration::MeasurePass(CThreadRunner* runner, const std::array<double, 4>& m,
                                                           int* failures) {
  const TGlobalParaInfo& g = m_params.GlobalPara.Info;
  // One setting with two uses: the time to settle after a move, and the longest wait for
  // recognition results. It is rounded up, and a negative value becomes 0.
  const int delay = std::max(0, static_cast<int>(std::ceil(g.RecognizeDelay.Get())));
  int count = 0;
  {
    std::lock_guard<std::mutex> lock(m_pointsLock);
    count = static_cast<int>(m_points.size());
  }
  int& errors = *failures;
  errors = 0;
  for (int k = 0; k < count; ++k) {
    while (m_paused) {
      // The stop is checked inside the wait as well; otherwise a paused run could not be stopped.
      platform::SleepMs(100);
      if (!Running(runner)) return EPass::Stopped;
    }
    if (!Running(runner)) return EPass::Stopped;
    m_view.SelectRow(k);
    TCaliPoint p;
    {
      std::lock_guard<std::mutex> lock(m_pointsLock);
      p = m_points[static_cast<size_t>(k)];
    }
    // u and v count grid steps, so times the pitch they give the place on the stage, before the
    // matrix. p.x and p.y are the turned values that went to the card and would lead the camera to
    // the wrong place.
    const bool there = MoveCamera(runner, m_pitch * p.u, m_pitch * p.v);
    if (!Running(runner)) return EPass::Stopped;
    bool found = false;
    double a = 0, b = 0;
    if (there) {
      platform::SleepMs(static_cast<uint32_t>(delay));
      if (!Running(runner)) return EPass::Stopped;
      m_machine.StartRecognition();
      const uint64_t start = platform::TickMs();
      // Ends when enough results have come or the time is up. Running out of time is not a failure
      // in itself; MeasureCameraPosition decides that from the results there are.
      while (m_machine.ResultCount() < g.RecognizeCount && platform::TickMs() - start <= static_cast<uint64_t>(delay)) {
        if (!Running(runner)) return EPass::Stopped;
        platform::SleepMs(20);
      }
      found = MeasureCameraPosition(&a, &b);
    }
    if (found) {
      {
        std::lock_guard<std::mutex> lock(m_pointsLock);
        TCaliPoint& q = m_points[static_cast<size_t>(k)];
        // Turns the measured place into the frame of p.x and p.y, so that the difference is the
        // offset alone. With m = {0, -1, 1, 0} a mark found at (10, 2) becomes (-2, 10).
        q.mx = m[0] * a + m[1] * b;
        q.my = m[2] * a + m[3] * b;
        q.measured = true;
      }
      const double elapsed = (platform::TickMs() - m_startTick) / 1000.0;
      m_view.Log(FormatC("Progress:%d / %d[%.2f%%], ErrCnt=%d,%s", k + 1, count, 100.0 * (k + 1) / count, errors,
                         ProgressTimes(elapsed, k + 1, count).c_str()),
                 ICalibrationView::Blue, true);
      ShowPoint(k);
    } else {
      // A stage that did not arrive measures the wrong mark: treated as not found.
      {
        std::lock_guard<std::mutex> lock(m_pointsLock);
        TCaliPoint& q = m_points[static_cast<size_t>(k)];
        q.mx = q.my = 0;
        q.measured = false;
      }
      ++errors;
      m_view.Log(CaliFormat(kTextCaliRecogniseFailed, k + 1), ICalibrationView::Red, false);
      m_paused = true;
      m_view.SetPauseCaption(Text(kTextContinue));
    }
  }
  return EPass::Done;
}

// ---- single point buttons

bool CScannerCalibration::MoveCameraToRow(int row) {
  // A row outside the list becomes -1 under the lock, so the log entry and the notice come after
  // it is released.
  TCaliPoint p;
  {
    std::lock_guard<std::mutex> lock(m_pointsLock);
    if (row < 0 || row >= static_cast<int>(m_points.size())) row = -1;
    else p = m_points[static_cast<size_t>(row)];
  }
  if (row < 0) {
    m_view.Log(Text(kTextNoSelection), ICalibrationView::Red, false);
    Notice(Text(kTextNoSelection));
    return false;
  }
  const std::array<double, 4> m = Matrix();
  // The inverse of the head's matrix brings the commanded point back to the stage's frame: with
  // {0, -1, 1, 0} the determinant is 1 and (-2, 10) becomes (10, 2). Near a determinant of 0 there
  // is no inverse, and nothing is moved.
  const double det = m[0] * m[3] - m[1] * m[2];
  if (std::fabs(det) <= 1e-6) return false;
  const double dataX = (m[3] * p.x - m[1] * p.y) / det;
  const double dataY = (m[0] * p.y - m[2] * p.x) / det;
  double cx = 0, cy = 0;
  CameraOffset(&cx, &cy);
  const double tx = dataX - cx + m_startX, ty = dataY - cy + m_startY;
  // The same target as in MoveCamera, but sent with the calls that take no tolerance or timeout.
  // With a camera axis, x goes to axis 8 and y to axis 6 on platform 2, otherwise to axis 2.
  if (m_params.GlobalPara.Info.HaveCCDAxis) {
    m_machine.MoveAxis(8, tx + m_machine.CameraAxisOrigin(), false);
    m_machine.MoveAxis(m_machine.CurrentPlatform() == 2 ? 6 : 2, ty, false);
  } else {
    m_machine.MovePlatform(tx, ty);
  }
  return true;
}

bool CScannerCalibration::RecogniseRow(int row) {
  // The recognition comes before the check of the row, so it is carried out even when no point is
  // selected; the result is then not stored.
  m_machine.RecognisePicture();
  int count = 0;
  {
    std::lock_guard<std::mutex> lock(m_pointsLock);
    count = static_cast<int>(m_points.size());
  }
  if (row < 0 || row >= count) {
    m_view.Log(Text(kTextNoSelection), ICalibrationView::Red, false);
    Notice(Text(kTextNoSelection));
    return false;
  }
  double a = 0, b = 0;
  if (!MeasureCameraPosition(&a, &b)) {
    const std::string text = FormatC("Recognition faile:No.[%d]\n", row + 1);
    m_view.Log(text, ICalibrationView::Red, false);
    Notice(text);
    return false;
  }
  // The point is turned as in MeasurePass, but with the matrix that the current head has now.
  // Marking it as measured can complete a set that GenerateCorrectionFile refused before.
  const std::array<double, 4> m = Matrix();
  {
    std::lock_guard<std::mutex> lock(m_pointsLock);
    TCaliPoint& q = m_points[static_cast<size_t>(row)];
    q.mx = m[0] * a + m[1] * b;
    q.my = m[2] * a + m[3] * b;
    q.measured = true;
  }
  ShowPoint(row);
  const TOffsetSummary s = LastSummary();
  const int language = m_params.Settings.Info.Language;
  const char* format = language == 1 ? "\n最大偏差:X(%d)=%.3f, Y(%d)=%.3f\n"
                                                      : "\nMax offset:X(%d)=%.3f, Y(%d)=%.3f\n";
  char line[256];
  std::snprintf(line, sizeof line, format, s.xPoint, s.x, s.yPoint, s.y);
  m_view.Log(line, ICalibrationView::Blue, false);
  // Goes on to the next row so that points can be measured one after another; after the last one
  // it returns to the first, from row 8 of 9 to row 0.
  m_view.SelectRow(row + 1 < count ? row + 1 : 0);
  return true;
}

// ---- current files

bool CScannerCalibration::ChooseButtonActs(int which) const {
  // Slot 0 is head 1, slot 1 is head 2 and slot 2 is head 1 with the merged light. In each
  // situation exactly one of the three acts, and it is the slot that CurrentFile reads.
  const TCaliSituation s = Situation();
  if (which == 0) return s.head == 1 && !s.composionLight;
  if (which == 1) return s.head == 2;
  return s.head == 1 && s.composionLight;
}

CScannerCalibration::TFileChoice CScannerCalibration::FileChoiceOf(int which) const {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  // Own tables are text files. For card tables, ScanerType matters to slot 0 only, where 1 means
  // .ct5; the other two slots take .ctb. A default name exists only for the card tables of slot 0.
  const bool own = which == 0 ? OwnTablesForHead1(d.ScanCaliType) : d.ScanCaliType != 0;
  if (own) return {".txt", "", "Correction Files(*.txt;*.TXT)|*.txt;*.TXT"};
  if (which == 0 && d.ScanerType == 1) return {".ct5", "StdCor.ct5", "Correction Files(*.ct5;*.CT5)|*.ct5;*.CT5"};
  if (which == 0) return {".ctb", "StdCor.ctb", "Correction Files(*.ctb;*.CTB)|*.ctb;*.CTB"};
  return {".ctb", "", "Correction Files(*.ctb;*.CTB)|*.ctb;*.CTB"};
}

// which must be 0 to 2, because it indexes the names and the keys. With a null chosen nothing is
// stored or loaded, the values are just shown again and the result is still true.
bool CScannerCalibration::ChooseFile(int which, const std::string* chosen) {
  if (!ChooseButtonActs(which)) return false;
  TDeviceParaInfo& d = m_params.DevicePara.Info;
  const bool own = which == 0 ? OwnTablesForHead1(d.ScanCaliType) : d.ScanCaliType != 0;
  if (chosen) {
    m_values.files[static_cast<size_t>(which)] = *chosen;
    // Rows are the kind of table, columns the slot, so the name goes to one key and the name of
    // the other kind stays stored for a change of ScanCaliType.
    ParaText* keys[2][3] = {{&d.CorFile, &d.CorFile2, &d.CorFile3}, {&d.OwnCorFile, &d.OwnCorFile2, &d.OwnCorFile3}};
    *keys[own ? 1 : 0][which] = *chosen;
    if (!m_params.DevicePara.Save()) Notice(SaveFailedText(m_params.DevicePara.Path().filename().string()));
    // An own table is loaded through the machine without touching the card's connection, while a
    // card table needs the scanner opened again.
    if (own) {
      m_machine.LoadOwnTable(which == 1 ? 2 : 1, *chosen);
    } else {
      // The second head's and the merged light's cards want a pause before reopening.
      m_machine.ReopenScanner(which == 0 ? 0 : kCardReopenPauseMs);
    }
    if (refreshScannerPage) refreshScannerPage();
  }
  if (which == 0)
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s%s", Text(kTextCaliApply).c_str(), m_values.files[0].c_str());
  m_view.ShowValues();
  return true;
}

std::string CScannerCalibration::CurrentFile(const TCaliSituation& s) const {
  if (s.head == 2) return m_values.files[1];
  if (s.composionLight) return m_values.files[2];
  return m_values.files[0];
}

// ---- generation and apply

bool CScannerCalibration::GenerateCorrectionFile() {
  // m_measured is the permission to generate: Run sets it and a success below clears it, so one
  // measurement gives one table. Before the first measurement the same notice appears.
  if (!m_measured) {
    Notice(AlreadyGeneratedText());
    return false;
  }
  m_view.SetGenerateEnabled(false);
  bool missing = false;
  {
    std::lock_guard<std::mutex> lock(m_pointsLock);
    // The size is taken from the present n. If it was changed after the run, for example from 5 to
    // 7, the 25 stored points do not match the 49 expected and the set counts as incomplete.
    const size_t expected = static_cast<size_t>(m_values.n) * m_values.n;
    missing = m_points.size() != expected ||
              std::any_of(m_points.begin(), m_points.end(), [](const TCaliPoint& p) { return !p.measured; });
  }
  const TCaliSituation s = Situation();
  bool ok = false;
  if (missing) {
    // The measurement is incomplete: the permission stays so the operator can measure
    // the missing points by hand and generate again.
    TSettingsNotice n;
    n.text = MissingPointText();
    n.icon = TSettingsNotice::Warning;
    m_services.Ask(n);
  } else if (s.ownTables) {
    ok = MakeOwnCorrectionTable(s);
  } else {
    // The tool runs only after its input has been written. Both steps share m_inputFile and
    // m_outputFile, which WriteToolInput sets.
    ok = WriteToolInput(s) && RunTool();
  }
  m_view.SetGenerateEnabled(true);
  // On a failure m_measured stays set, so the operator can try again without marking a new grid.
  if (!ok) return false;
  m_generated = true;
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", Text(kTextCaliGenerate).c_str());
  m_measured = false;
  return true;
}

bool CScannerCalibration::WriteToolInput(const TCaliSituation& s) {
  const std::string current = CurrentFile(s);
  const TCorrectionNames names = ChooseCorrectionNames(s, current);
  m_outputFile = names.table;
  m_inputFile = names.input;
  // Copied under the lock, so the text is built and the file written without holding up the worker
  // or the page.
  std::vector<TCaliPoint> points;
  {
    std::lock_guard<std::mutex> lock(m_pointsLock);
    points = m_points;
  }
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  // Only head 1 without the merged light gets the RTC5 form, which also carries the block width.
  // The other cases use the plain list of points, whatever the ScanerType.
  const bool rtc5 = s.scanerType == 1 && s.head == 1 && !s.composionLight;
  const std::string text = rtc5 ? Rtc5JobFileText(current, m_outputFile, m_values.caliFactor, m_values.n, m_pitch,
                                                   d.MaxBlockWidth, points)
                                : MeasuredPointsFileText(current, m_outputFile, m_values.caliFactor, m_values.n,
                                                         m_pitch, points);
  platform::TReplaceError error;
  if (!platform::ReplaceFile(ResolveStored(m_inputFile, m_programDir), text, &error)) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot write %s (%s)", m_inputFile.c_str(),
                                      platform::ReplaceErrorText(error).c_str());
    // Without its input the tool would work on an old file: nothing is run.
    Notice(rtc5 ? res::SelectLangText(res::InterfaceLanguage(), "打开文件失败！", "Open file faile!", "開啟檔案失敗！")
                : res::LoadText(IDS_OPEN_FILE_FAILED));
    return false;
  }
  return true;
}

// Succeeds only when the tool ends with status 0 and a table stands at the output path. Its
// messages are logged before either is checked, so the operator sees them after a failure too.
bool CScannerCalibration::RunTool() {
  // The tool is delivered beside the program; a program folder of its own (CORVANE_HOME)
  // holds the settings, so the tool is looked for there first and then beside the
  // running executable.
  std::filesystem::path tool = m_programDir / toolName;
  std::error_code found;
  if (!std::filesystem::exists(tool, found)) {
    // On Linux this link names the running executable. If it cannot be read, found is set and the
    // path in the program folder stays.
    const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe", found).parent_path() / toolName;
    if (!found && std::filesystem::exists(beside, found)) tool = beside;
  }
  const std::filesystem::path input = ResolveStored(m_inputFile, m_programDir);
  const std::filesystem::path cmdout = m_programDir / "cmdout";
  const std::filesystem::path output = ResolveStored(m_outputFile, m_programDir);
  std::error_code ec;
  // A table left from an earlier run must not pass for the tool's work.
  std::filesystem::remove(output, ec);
  // The whole command as the operator would type it, with where its output goes.
  m_view.Log(FormatC("Execute Command:\n>%s %s >%s\n", tool.string().c_str(), input.string().c_str(),
                     cmdout.string().c_str()),
             ICalibrationView::Blue, false);
  // Without a runTool callback the status is -1, which counts as a failure of the tool.
  const int status = runTool ? runTool({tool.string(), input.string()}, cmdout, m_programDir) : -1;

  std::ifstream in(cmdout, std::ios::binary);
  if (!in) {
    const int language = res::InterfaceLanguage();
    std::string text =
        res::SelectLangText(language, "打开cmdout文件失败", "Open cmdout file failed", "開啟cmdout檔案失敗");
    const std::string dir = m_programDir.string();
    // Bytes from 0x80 up show a name outside ASCII. The cast is needed because char may be signed,
    // and such a byte would then be negative and fail the comparison.
    if (std::any_of(dir.begin(), dir.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      text += res::SelectLangText(language, ",软件路径为中文目录,应该改为英文目录",
                                  ", the program folder has a Chinese name; it should have an English name",
                                  ",軟體路徑為中文目錄,應該改為英文目錄");
    Notice(text);
    return false;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  in.close();
  for (const std::string& line : ToolOutputLines(bytes.str())) {
    m_view.Log(line, ICalibrationView::Tool, false);
    m_view.Log("\n", ICalibrationView::Blue, false);
  }
  // Removed after reading, so that a later run which writes no output is noticed when the file is
  // opened.
  std::filesystem::remove(cmdout, ec);
  if (status != 0) {
    m_view.Log(FormatC("The correction tool failed (exit status %d); the current table stays\n", status),
               ICalibrationView::Red, false);
    return false;
  }
  // A status of 0 is not enough. The old table was removed before the start, so a file found here
  // was written since then.
  if (!std::filesystem::exists(output, ec)) {
    m_view.Log("The correction tool wrote no table " + m_outputFile + "; the current table stays\n",
               ICalibrationView::Red, false);
    return false;
  }
  return true;
}

// Does the work of WriteToolInput and RunTool for own tables inside the program. It sets the same
// two names, since ApplyNewCorrectionFile reads m_outputFile for both kinds.
bool CScannerCalibration::MakeOwnCorrectionTable(const TCaliSituation& s) {
  const std::string current = CurrentFile(s);
  const TCorrectionNames names = ChooseCorrectionNames(s, current);
  m_outputFile = names.table;
  m_inputFile = names.input;
  CScanner2DCompTable table;
  table.Load(ResolveStored(current, m_programDir).string());
  std::vector<TCaliPoint> points;
  {
    std::lock_guard<std::mutex> lock(m_pointsLock);
    points = m_points;
  }
  TScanner2DCompGrid result;
  const TOwnTableOutcome outcome =
      BuildOwnCorrectionTable(table, points, m_values.n, m_pitch, m_values.region, m_values.caliFactor, result);
  // A table that cannot be built is reported like missing points, and no file is written.
  if (!outcome.ok) {
    TSettingsNotice n;
    n.text = MissingPointText();
    n.icon = TSettingsNotice::Warning;
    m_services.Ask(n);
    return false;
  }
  m_view.Log("\r\n生成新校正文件：" + m_outputFile, ICalibrationView::Blue, false);
  CScanner2DCompTable written;
  // Only the grid part is assigned; the rest of written keeps the state from its construction.
  static_cast<TScanner2DCompGrid&>(written) = result;
  if (!written.Save(ResolveStored(m_outputFile, m_programDir).string())) {
    m_view.Log("Cannot write " + m_outputFile + "\n", ICalibrationView::Red, false);
    return false;
  }
  return true;
}

// Makes the generated table the current one: its name goes into the parameters and the page first,
// then the machine loads it. m_generated stays set, so the same table can be applied again while
// its file exists.
bool CScannerCalibration::ApplyNewCorrectionFile() {
  std::error_code ec;
  if (!m_generated || m_outputFile.empty() ||
      !std::filesystem::exists(ResolveStored(m_outputFile, m_programDir), ec)) {
    // Nothing new: the head keeps the table it has.
    m_view.Log("No newly generated correction file to apply\n", ICalibrationView::Red, false);
    return false;
  }
  m_view.SetApplyEnabled(false);
  TDeviceParaInfo& d = m_params.DevicePara.Info;
  const TCaliSituation s = Situation();
  int field = 0;
  // The cases follow the order of CurrentFile, so the new name replaces the one the table was made
  // from.
  if (s.head == 2) {
    (d.ScanCaliType != 0 ? d.OwnCorFile2 : d.CorFile2) = m_outputFile;
    field = 1;
  } else if (s.composionLight) {
    (d.ScanCaliType != 0 ? d.OwnCorFile3 : d.CorFile3) = m_outputFile;
    field = 2;
  } else {
    (OwnTablesForHead1(d.ScanCaliType) ? d.OwnCorFile : d.CorFile) = m_outputFile;
  }
  m_values.files[static_cast<size_t>(field)] = m_outputFile;
  // A failed save is reported, but the table is still loaded below.
  if (!m_params.DevicePara.Save()) Notice(SaveFailedText(m_params.DevicePara.Path().filename().string()));
  m_view.ShowValues();
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s%s", Text(kTextCaliApply).c_str(), m_outputFile.c_str());
  if (OwnTablesForHead1(d.ScanCaliType)) {
    m_machine.LoadOwnTable(s.head, m_outputFile);
  } else {
    m_machine.ReopenScanner(0);
  }
  m_view.SetApplyEnabled(true);
  if (refreshScannerPage) refreshScannerPage();
  return true;
}

// Renames only when the old name exists and the new one does not, so a tool already in place is
// not overwritten. Errors go into ec instead of an exception, because the constructor calls this
// and must go on.
void CScannerCalibration::RenameOldToolFile() {
  std::error_code ec;
  const std::filesystem::path old = m_programDir / "ZUKA.exe";
  const std::filesystem::path now = m_programDir / toolName;
  if (!std::filesystem::exists(old, ec) || std::filesystem::exists(now, ec)) return;
  std::filesystem::rename(old, now, ec);
}

}  // namespace settings
