/*
 * Runs a recognition pass over the job's marks: rows are visited in order with the camera, their
 * measured positions are stored, and a transform from design to measured points is fitted and
 * handed to the base class through SetLocated. m_recognised and m_measured run parallel to
 * MarkRows(), so code that changes the rows must also reset them. A pass can begin at a later row
 * and reuse measurements already held. A failed move, a missed mark or a stop request ends it with
 * result 0.
 */
#include "app/vision/sim_cycle_locator.h"

#include <cmath>

#include "app/cam/projection.h"
#include "app/executor/cutter.h"
#include "app/motion/vision_device.h"
#include "app/shell/core/logger.h"

namespace {

// Windows virtual-key codes of the locator's keys.
constexpr int kKeyPageUp = 0x21;
constexpr int kKeyPageDown = 0x22;
constexpr int kKeyEnd = 0x23;
constexpr int kKeyHome = 0x24;
constexpr int kKeyF2 = 0x71;
// Tolerance of the multi-precision fit (summed point distances, mm).
constexpr double kFitTolerance = 0.01;

}  // namespace

CSimCycleLocator::CSimCycleLocator(DVCutter* cutter, CParaStore* params)
    : CSimMarkLocator(cutter, params), m_cutter(cutter) {}

// Defaulted here because the header only forward-declares CProjection, and unique_ptr needs the
// complete type to delete it.
CSimCycleLocator::~CSimCycleLocator() = default;

void CSimCycleLocator::ResetRecognition() {
  m_recognised.assign(MarkRows().size(), false);
  m_measured.assign(MarkRows().size(), TPoint2d{});
  m_projection.reset();
  m_scaleX = m_scaleY = 0;
}

void CSimCycleLocator::RebuildMarkList() {
  CSimMarkLocator::RebuildMarkList();
  ResetRecognition();
}

int CSimCycleLocator::PrepareModuleTables(int mode) {
  // The base call comes first because the reset sizes its vectors from the new rows.
  const int added = CSimMarkLocator::PrepareModuleTables(mode);
  ResetRecognition();
  return added;
}

void CSimCycleLocator::ClearLocated(int /*platform*/) {
  // The simulated locator keeps one result per platform; both go together.
  ResetTransforms(true);
}

void CSimCycleLocator::PrepareNext() {
  m_stop = false;
  // Earlier results survive while the row count matches, which lets a pass resume at a later row;
  // a changed count, as after AddModuleMarks, discards them.
  if (m_recognised.size() != MarkRows().size()) ResetRecognition();
}

bool CSimCycleLocator::MoveToMark(int row) {
  if (row < 0 || row >= MarkCount()) return false;
  // Set before the move, so a failed move still leaves this row current.
  m_current = row;
  const TMarkRow& mark = MarkRows()[static_cast<size_t>(row)];
  return MoveCameraTo(mark.savedX, mark.savedY, 0, nullptr, 1, row) == 1;
}

bool CSimCycleLocator::RecogniseRow(int row) {
  if (m_fail || !m_cutter || row < 0 || row >= MarkCount()) return false;
  XIIR* vision = m_cutter->Vision();
  if (!vision) return false;
  vision->ResetResults();
  vision->SetRecoPictureData(1);
  double dx = 0, dy = 0, score = 0;
  // A miss returns before anything is stored, so the row keeps what an earlier recognition gave
  // it.
  if (vision->GetResultCount() == 0 || !vision->GetAverageResult(&dx, &dy, &score)) return false;
  if (m_recognised.size() != MarkRows().size()) ResetRecognition();
  const TMarkRow& mark = MarkRows()[static_cast<size_t>(row)];
  // The camera looked at the design point: what it saw is the mark's deviation.
  m_measured[static_cast<size_t>(row)] = {mark.savedX + dx, mark.savedY + dy};
  m_recognised[static_cast<size_t>(row)] = true;
  return true;
}

// The early returns leave the previous transform, scales and projection in place.
bool CSimCycleLocator::Fit() {
  std::vector<TPoint2d> nominal, measured;
  for (size_t i = 0; i < m_recognised.size(); ++i) {
    if (!m_recognised[i]) continue;
    nominal.push_back({MarkRows()[i].savedX, MarkRows()[i].savedY});
    measured.push_back(m_measured[i]);
  }
  // One point pair gives a shift but cannot fix a turn.
  if (nominal.size() < 2) return false;
  auto projection = std::make_unique<CProjection>();
  if (projection->Prepare(static_cast<int>(nominal.size()), nominal.data(), measured.data(), kFitTolerance) !=
      PROJECTION_FITTED)
    return false;
  // The located result as a turn and a shift: the images of the origin and of (1, 0).
  double ox = 0, oy = 0, ux = 0, uy = 0;
  // Images (5, 2) and (6, 2.01) give shift (5, 2) and angle about -0.01; the minus sign matches
  // TLocatedShift::Apply, which sends (1, 0) to (cos, -sin).
  projection->Transform(0, 0, ox, oy);
  projection->Transform(1, 0, ux, uy);
  TLocatedShift shift;
  shift.angle = std::atan2(-(uy - oy), ux - ox);
  shift.dx = ox;
  shift.dy = oy;
  SetLocated(m_cutter ? m_cutter->CurrentPlatform() : 1, shift);
  const double nx = nominal.back().x - nominal.front().x, ny = nominal.back().y - nominal.front().y;
  const double mx = measured.back().x - measured.front().x, my = measured.back().y - measured.front().y;
  // Percent change of the span between the first and last recognised marks: 200 measured as 200.1
  // gives 0.05. Marks that share a coordinate have no span on that axis, so its scale is 0.
  m_scaleX = std::fabs(nx) > 1e-9 ? (mx / nx - 1) * 100 : 0;
  m_scaleY = std::fabs(ny) > 1e-9 ? (my / ny - 1) * 100 : 0;
  m_projection = std::move(projection);
  return true;
}

void CSimCycleLocator::OnLocateResult(int fromIndex) {
  m_locating = true;
  // This also clears an older stop request, so only one made during the pass ends it.
  PrepareNext();
  int result = 1;
  for (int row = std::max(fromIndex, 0); row < MarkCount(); ++row) {
    if (m_stop) {
      result = 0;
      break;
    }
    if (!MoveToMark(row) || !RecogniseRow(row)) {
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Mark %d not recognised", row + 1);
      result = 0;
      break;
    }
  }
  // With no rows the loop does nothing and Fit rejects the empty set, giving 0.
  if (result && !Fit()) result = 0;
  // Busy drops last, so a thread that sees it at 0 reads the finished result.
  m_result = result;
  m_locating = false;
  m_busy = 0;
}

bool CSimCycleLocator::AllRecognised() const {
  if (m_recognised.empty() || m_recognised.size() != MarkRows().size()) return false;
  for (bool r : m_recognised)
    if (!r) return false;
  return true;
}

// Returns 0 both when row 0 is unrecognised and when no row is; AllRecognised tells them apart.
int CSimCycleLocator::FirstUnrecognised() const {
  for (size_t i = 0; i < m_recognised.size(); ++i)
    if (!m_recognised[i]) return static_cast<int>(i);
  return 0;
}

void CSimCycleLocator::KeepRecognitionPicture() {
  if (m_cutter && m_cutter->Vision()) m_cutter->Vision()->Forward3(1);
}

void CSimCycleLocator::RecogniseCurrentMark() {
  if (RecogniseRow(m_current)) Fit();
}

void CSimCycleLocator::AutoLocate() {
  m_busy = 1;
  OnLocateResult(0);
}

// F2 needs no Ctrl and returns 1 even if recognition fails; the move keys return 1 only when the
// camera arrived. Page Up on row 0 asks for row -1, which MoveToMark refuses.
int CSimCycleLocator::HandleHotKey(int key, bool keyDown, bool ctrl) {
  if (!keyDown) return 0;
  if (key == kKeyF2) {
    RecogniseCurrentMark();
    return 1;
  }
  if (!ctrl) return 0;
  switch (key) {
    case kKeyPageUp: return MoveToMark(m_current - 1) ? 1 : 0;
    case kKeyPageDown: return MoveToMark(m_current + 1) ? 1 : 0;
    case kKeyEnd: return MoveToMark(MarkCount() - 1) ? 1 : 0;
    case kKeyHome: return MoveToMark(0) ? 1 : 0;
    default: return 0;
  }
}

void CSimCycleLocator::Scales(double* x, double* y, double* x2, double* y2) const {
  *x = m_scaleX;
  *y = m_scaleY;
  *x2 = *y2 = 0;
}

TPoint2d CSimCycleLocator::Measured(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= m_measured.size()) return {};
  return m_measured[static_cast<size_t>(row)];
}
