// Reading a Gerber file: line assembly into data blocks, command records, the
// coordinate format and the modal interpretation of G and D codes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/edge.h"
#include "app/cam/worker_pool.h"
#include "app/camfiles/aperture.h"
#include "app/camfiles/aperture_merge_index.h"
#include "app/camfiles/cam_file_open.h"
#include "app/camfiles/clear_polarity.h"
#include "app/camfiles/camfiles_log.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/number_text.h"
#include "app/camfiles/prj_interface.h"
#include "app/camfiles/read_over_constructs.h"
#include "app/shell/core/logger.h"

namespace {

int ReadInt(std::string_view text, size_t& pos) {
  int v = 0;
  pos += camfiles::ReadIntPrefix(text.substr(pos), v);
  return v;
}

// Removes each vertex that lies within 1e-6 of the one before it.
void RemoveRepeats(DVVertexList& list) {
  for (int i = 2; i <= list.Length();) {
    if (IsSamePoint(list.Point(i), list.Point(i - 1))) {
      list.Remove(i);
    } else {
      ++i;
    }
  }
}

bool IsFullCircle(const DVVertexList& list) {
  TPoint2d centre;
  double radius = 0;
  return GetContourCircle(list, centre, radius) != 0;
}

// An arc track outlined in outline mode is first cut into chords that stay within
// this of the arc (the contour model's snap distance), since the outline of a path
// follows straight centre-line segments only.
constexpr double kArcChordTolerance = 5e-4;
// Chords per full turn at most, so a huge radius cannot blow the list up.
constexpr double kMaxChordsPerTurn = 1024;

// Appends the centre line to `out` with each arc vertex replaced by straight vertices
// along its arc; a full circle becomes a closed polygon. Straight vertices are shared,
// not copied: the outline is built from their points only.
void ChordArcs(const DVVertexList& line, DVVertexList& out) {
  TPoint2d prev{};
  bool first = true;
  for (const DVPolyVertex& v : line) {
    if (first || !v.IsArc()) {
      out.Append(v);
      prev = v.pt;
      first = false;
      continue;
    }
    const CEdge edge = CEdge::FromVertexArc(prev, v.pt, v.arc);
    const CCircArc* arc = edge.Circular();
    if (arc && edge.IsValid() && arc->GetRadius() > 0 && std::isfinite(arc->GetRadius()) && std::isfinite(arc->GetSweep())) {
      const double r = arc->GetRadius();
      const double sweep = arc->GetSweep();
      double step = r > kArcChordTolerance / 2 ? 2 * std::acos(1 - kArcChordTolerance / r) : kPi / 2;
      step = std::max(step, kTwoPi / kMaxChordsPerTurn);
      const int chords = std::max(1, static_cast<int>(std::ceil(sweep / step)));
      const TPoint2d c = arc->GetCentre();
      const double a0 = std::atan2(prev.y - c.y, prev.x - c.x);
      const double turn = (arc->GetSense() == SENSE_CW ? -sweep : sweep) / chords;
      for (int k = 1; k < chords; ++k) {
        const double a = a0 + turn * k;
        out.Append(DVPolyVertex(TPoint2d{c.x + r * std::cos(a), c.y + r * std::sin(a)}));
      }
    }
    out.Append(DVPolyVertex(v.pt));
    prev = v.pt;
  }
}

}  // namespace

struct CGerberFile::TModalState {
  double x = 0, y = 0;
  int mode = 0;   // 0 none, 1 linear, 2 clockwise, 3 counter-clockwise
  int modalD = 0; // 0 none, 1..3
  int nCurAperDCode = 0;
  Handle(DVDrill) drill;
  int quadrant = 0;  // 0 neither G74 nor G75 yet, 74 single-quadrant, 75 multi-quadrant
  bool region = false;  // between G36 and G37
  bool warnedMoveBeforeD = false;
  bool placed = false;  // a record has set the current point

  // A new aperture ends the contour being drawn: the next draw starts a contour of
  // its own at the current point, stroked with the new aperture.
  void SelectAperture(int number) {
    if (number != nCurAperDCode) drill.Nullify();
    nCurAperDCode = number;
  }
};

CGerberFile::CGerberFile(IPrjSpec* prjSpec) : m_pPrjSpec(prjSpec), m_pMergeIndex(std::make_unique<CApertureMergeIndex>()) {
  InstallGerberMacroEvaluator();
}

CGerberFile::~CGerberFile() = default;

double CGerberFile::ParseNumberNoD(std::string_view text, size_t& end) {
  // No cut at a 'D' is needed: the number's characters (sign, digits, point, exponent)
  // never include one, so the number ends before any 'D' anyway.
  double v = 0;
  end = camfiles::ReadRealPrefix(text.substr(0, 25), v);
  return v;
}

namespace {

// 10^n for the digit counts of coordinate formats. Up to 10^22 every power is a double
// exactly, which is also what pow gives for them; beyond, pow decides.
double PowerOfTen(long n) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (n >= 0 && n < static_cast<long>(std::size(kPowers))) return kPowers[n];
  return std::pow(10.0, static_cast<double>(n));
}

}  // namespace

double CGerberFile::ConvertCoordinate(char axis, double v, size_t taken) const {
  const bool isX = axis == 'X' || axis == 'I';
  const bool isPoint = axis == 'X' || axis == 'Y';
  if (std::fabs(v - std::trunc(v)) <= 1e-6) {
    const int nInt = isX ? m_nXInt : m_nYInt;
    const int nDec = isX ? m_nXDec : m_nYDec;
    if (m_cZeroOmit == 'L') {
      if (nDec < 0) {
        Log()->WriteLine(CLogger::FATAL, "[L]Decimal places less than 0:nDec = [%d]", nDec);
      } else {
        v /= PowerOfTen(nDec);
      }
    } else if (m_cZeroOmit == 'T') {
      // `taken` counts the digits only, without a sign.
      long n = static_cast<long>(taken) - nInt;
      v = n >= 0 ? v / PowerOfTen(n) : v * PowerOfTen(-n);
    }
    // The mirror turns the image over, the offset then moves it (gerbv reads them so,
    // and the offset is the final image's); both follow the scale factors.
    if (axis == 'X') {
      v = ((m_bMirrorA ? -v : v) + m_fOffsetA) * m_fScaleA;
    } else if (axis == 'Y') {
      v = ((m_bMirrorB ? -v : v) + m_fOffsetB) * m_fScaleB;
    }
  }
  if (isPoint) return v * m_fUnitFactor;
  if (axis == 'I') return (m_bMirrorA ? -1 : 1) * v * m_fScaleA * m_fUnitFactor;
  return (m_bMirrorB ? -1 : 1) * v * m_fScaleB * m_fUnitFactor;
}

int CGerberFile::ParseLine(std::string_view text, std::vector<TGerberCmd>& records) {
  m_strText.assign(text);  // keeps its buffer from line to line
  auto newRecord = [&]() {
    TGerberCmd cmd;
    cmd.nPolarity = m_pJob->GetCurrentImage()->GetCurrentLayer()->m_nPolarity;
    records.push_back(cmd);
  };
  const size_t first = records.size();
  newRecord();
  bool haveRecord = true;
  size_t pos = 0;
  const size_t n = text.size();
  while (pos < n) {
    char c = text[pos];
    if (c == '%') {
      ++pos;
      if (m_bInParam) {
        m_bInParam = 0;
        m_bInMacro = 0;
      } else {
        m_bInParam = 1;
      }
      continue;
    }
    if (m_bInParam) {
      if (haveRecord && records.size() == first + 1 && records.back().IsEmpty()) {
        records.pop_back();
        haveRecord = false;
      }
      while (true) {
        size_t taken = 0;
        int r = ParseParameter(text.substr(pos), taken);
        if (r == 1 && taken == 0) {
          Log()->WriteLine(CLogger::WARNING,
                           "Line %d:Can't parse any more info although some characters left,\nQuit loop for avoiding "
                           "endless loop!",
                           m_nLine);
          m_bInParam = 0;
          m_bInMacro = 0;
          break;
        }
        if (r != 1) {
          if (m_bError) return 0;
          pos = n;  // only blanks were left
          break;
        }
        pos += taken;
        // Every parameter block of the text is read: after the closing '%' the rest
        // goes on as commands or further blocks, so a unit or format never gets lost.
        if (pos < n && text[pos] == '%') {
          m_bInParam = 0;
          m_bInMacro = 0;
          ++pos;
          break;
        }
        if (pos > 0 && text[pos - 1] == '%') {
          m_bInParam = 0;
          m_bInMacro = 0;
          break;
        }
        if (pos >= n) break;
      }
      continue;
    }
    if (!haveRecord) {
      newRecord();
      haveRecord = true;
    }
    TGerberCmd& cmd = records.back();
    switch (c) {
      case '*':
        ++pos;
        if (pos < n) newRecord();
        break;
      case 'D':
        ++pos;
        cmd.nDCode = ReadInt(text, pos);
        break;
      case 'G': {
        ++pos;
        if (cmd.nKind == 1) {
          // Several G codes in one block (G75G03X...D01): each is carried out, the
          // last one with the coordinates and D code that follow it.
          newRecord();
        } else if (cmd.nKind != 0) {
          break;
        }
        TGerberCmd& gcmd = records.back();
        gcmd.nKind = 1;
        gcmd.nCode = ReadInt(text, pos);
        if (gcmd.nCode == 70 || gcmd.nCode == 71) {
          // The unit codes of the older format set the unit from here on, also after
          // MO and for the apertures defined later, as viewers read them; coordinates
          // later in this block already need it.
          if (!m_bUnitCodeWarned) {
            Log()->WriteLine(CLogger::WARNING,
                             "Line %d: G%02d is deprecated (MO gives the unit); read as it says: %s from here on.",
                             m_nLine, gcmd.nCode, gcmd.nCode == 70 ? "inch" : "millimetre");
            m_bUnitCodeWarned = 1;
          }
          // The coordinates read after it take the new unit now; the current point
          // changes when the block is carried out, after the blocks before it on the
          // line. The coordinates after it in the block are an operation in the
          // current mode, a record of their own.
          gcmd.fUnitRatio = SetUnit(gcmd.nCode == 70 ? 0 : 1);
          newRecord();
          break;
        }
        if (gcmd.nCode == 90 || gcmd.nCode == 91) {
          // Absolute or incremental coordinates from here on (gerbv reads both), for
          // the coordinates after it in this block too.
          m_bIncremental = gcmd.nCode == 91;
          gcmd.nKind = 0;
          gcmd.nCode = 0;
        }
        if (gcmd.nCode == 4) {
          // A comment block: only it is dropped, the blocks around it stay.
          size_t star = text.find('*', pos);
          records.back() = TGerberCmd{};
          records.back().nPolarity = m_pJob->GetCurrentImage()->GetCurrentLayer()->m_nPolarity;
          pos = star == std::string_view::npos ? n : star;
          break;
        }
        if (gcmd.nCode == 2 || gcmd.nCode == 3) {
          if (m_bMirrorA) gcmd.nCode = 5 - gcmd.nCode;
          if (m_bMirrorB) gcmd.nCode = 5 - gcmd.nCode;
        }
        break;
      }
      case 'M':
        ++pos;
        if (cmd.nKind != 0) break;
        cmd.nKind = 2;
        cmd.nCode = ReadInt(text, pos);
        break;
      case 'X':
      case 'Y':
      case 'I':
      case 'J': {
        ++pos;
        size_t end = 0;
        double v = ParseNumberNoD(text.substr(pos), end);
        size_t digits = end;
        if (end > 0 && (text[pos] == '+' || text[pos] == '-')) --digits;
        const bool integral = std::fabs(v - std::trunc(v)) <= 1e-6;
        v = ConvertCoordinate(c, v, digits);
        pos += end;
        if (m_bIncremental && (c == 'X' || c == 'Y')) {
          // An increment moves from the current point; the offset, which every position
          // has, is kept apart: only the first increment of a read, from the origin of
          // the file's numbers, takes it.
          const bool isX = c == 'X';
          const double offset =
              integral ? (isX ? m_fOffsetA * m_fScaleA : m_fOffsetB * m_fScaleB) * m_fUnitFactor : 0.0;
          (isX ? cmd.fOffsetX : cmd.fOffsetY) = offset;
          cmd.nFlags |= isX ? 32 : 64;
        }
        if (c == 'X') {
          cmd.x = v;
          cmd.nFlags |= 1;
        } else if (c == 'Y') {
          cmd.y = v;
          cmd.nFlags |= 2;
        } else if (c == 'I') {
          cmd.i = v;
          cmd.nFlags |= 4;
        } else {
          cmd.j = v;
          cmd.nFlags |= 8;
        }
        if ((c == 'I' || c == 'J') && end > 0 && text[pos - end] == '-') cmd.nFlags |= 16;
        break;
      }
      default:
        ++pos;
        if (cmd.nKind == 0) cmd.nKind = 3;
        break;
    }
  }
  // Blocks that hold nothing (a dropped comment, a bare '*') carry nothing out.
  for (size_t k = records.size(); k > first; --k) {
    const TGerberCmd& cmd = records[k - 1];
    if (cmd.IsEmpty()) records.erase(records.begin() + static_cast<std::ptrdiff_t>(k - 1));
  }
  return 1;
}

double CGerberFile::SetUnit(int unit) {
  m_nUnit = unit;
  const int jobUnit = m_pJob ? m_pJob->m_nUnit : 1;
  const double before = m_fUnitFactor;
  if (m_nUnit == jobUnit) {
    m_fUnitFactor = 1.0;
  } else if (m_nUnit == 0) {
    m_fUnitFactor = 25.4;
  } else {
    m_fUnitFactor = 1.0 / 25.4;
  }
  return m_fUnitFactor / before;
}

void CGerberFile::ChangeUnitAt(TModalState& st, double ratio) {
  if (ratio == 1.0) return;
  // The current point keeps its numbers: a draw or flash at it after the change lands
  // where those numbers lie in the new unit (gerbv reads a file so), away from where
  // the track being drawn ended. A region's boundary takes only the points drawn to,
  // so it goes on as one outline.
  st.x *= ratio;
  st.y *= ratio;
  if (!st.region) st.drill.Nullify();
}

namespace {

// The loop scaled by (sx, sy) about the origin; a negative factor mirrors it. Arcs
// stay arcs where the scale is even and are followed through chords where it is not;
// a mirrored loop is walked backwards, so it runs the way it ran before.
DVVertexList TransformedLoop(const DVVertexList& loop, double sx, double sy) {
  const bool even = std::fabs(std::fabs(sx) - std::fabs(sy)) <= 1e-12 * std::max(std::fabs(sx), std::fabs(sy));
  const bool mirrored = sx * sy < 0;
  DVVertexList moved;
  if (even) {
    for (const DVPolyVertex& v : loop) {
      TArcData arc = v.arc;
      arc.fCx *= sx;
      arc.fCy *= sy;
      if (mirrored && arc.nSense != SENSE_LINE) arc.nSense = arc.nSense == SENSE_CW ? SENSE_CCW : SENSE_CW;
      moved.Append(DVPolyVertex(TPoint2d{v.pt.x * sx, v.pt.y * sy}, arc));
    }
  } else {
    DVVertexList chords;
    ChordArcs(loop, chords);
    for (const DVPolyVertex& v : chords) moved.Append(DVPolyVertex(TPoint2d{v.pt.x * sx, v.pt.y * sy}));
  }
  if (!mirrored || moved.Length() < 2) return moved;
  // Backwards: each arc goes with the vertex it now ends at, turning the other way.
  DVVertexList back;
  back.Append(DVPolyVertex(moved.Point(moved.Length())));
  for (int k = moved.Length(); k >= 2; --k) {
    TArcData arc = moved.Arc(k);
    if (arc.nSense != SENSE_LINE) arc.nSense = arc.nSense == SENSE_CW ? SENSE_CCW : SENSE_CW;
    back.Append(DVPolyVertex(moved.Point(k - 1), arc));
  }
  return back;
}

TPoint2d QuarterTurned(double x, double y, int turns) {
  switch (turns) {
    case 1: return {-y, x};
    case 2: return {-x, -y};
    case 3: return {y, -x};
    default: return {x, y};
  }
}

void TurnList(DVVertexList& list, int turns) {
  list.ChangeEach([turns](DVPolyVertex& v) {
    v.pt = QuarterTurned(v.pt.x, v.pt.y, turns);
    if (v.arc.nSense != SENSE_LINE) {
      const TPoint2d c = QuarterTurned(v.arc.fCx, v.arc.fCy, turns);
      v.arc.fCx = c.x;
      v.arc.fCy = c.y;
    }
  });
}

}  // namespace

S_APERTURE_PARA* CGerberFile::TurnedAperture(S_APERTURE_PARA* record, int turns, DVImage& image) {
  if (!record || turns == 0) return record;
  auto known = m_mapTurned.find({record, turns});
  if (known != m_mapTurned.end()) return known->second;
  auto copy = std::make_unique<S_APERTURE_PARA>(*record);
  // A width and height across the turn change places; a polygon's first vertex turns.
  if ((turns % 2) && (record->nType == ATYPE_RECT || record->nType == ATYPE_OBROUND) &&
      copy->seqModifiers.Length() >= 2) {
    std::swap(copy->seqModifiers.ChangeValue(1), copy->seqModifiers.ChangeValue(2));
  }
  if (record->nType == ATYPE_POLYGON && copy->seqModifiers.Length() >= 3) {
    copy->seqModifiers.ChangeValue(3) += 90.0 * turns;
  }
  for (DVVertexList& loop : copy->seqFlashPolygons) TurnList(loop, turns);
  S_APERTURE_PARA* held = copy.get();
  image.m_retiredApertures.push_back(std::move(copy));
  m_mapTurned.emplace(std::make_pair(record, turns), held);
  return held;
}

void CGerberFile::MoveDrawnImage(double dx, double dy) {
  if (!m_pJob) return;
  for (const Handle(DVImage)& image : m_pJob->m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
        DVDrill* drill = dynamic_cast<DVDrill*>(entity.get());
        if (!drill || drill->m_hEntity) continue;
        DVDrill::TranslateVertices(drill->m_seqVertex, dx, dy);
        DVDrill::TranslateVertices(drill->m_seqCenterLine, dx, dy);
      }
    }
  }
  if (m_pState) {
    m_pState->x += dx;
    m_pState->y += dy;
  }
}

void CGerberFile::RotateImages(DVJobData& job) {
  for (const Handle(DVImage)& image : job.m_seqImages) {
    auto found = m_mapImageTurns.find(image.get());
    if (found == m_mapImageTurns.end() || found->second == 0) continue;
    const int turns = found->second;
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
        DVDrill* drill = dynamic_cast<DVDrill*>(entity.get());
        if (!drill || drill->m_hEntity) continue;
        TurnList(drill->m_seqVertex, turns);
        TurnList(drill->m_seqCenterLine, turns);
        drill->m_pAperture = TurnedAperture(drill->m_pAperture, turns, *image);
      }
    }
  }
}

S_APERTURE_PARA* CGerberFile::DrawnAperture(S_APERTURE_PARA* record) {
  const double a = std::fabs(m_fScaleA), b = std::fabs(m_fScaleB);
  if (!record || !(a > 0 && b > 0 && std::isfinite(a) && std::isfinite(b))) return record;
  // A negative factor turns the pads over as it turns the coordinates (gerbv draws them
  // so); with MI on the same axis the two cancel.
  const double sx = m_bMirrorA ? -m_fScaleA : m_fScaleA, sy = m_bMirrorB ? -m_fScaleB : m_fScaleB;
  if (sx == 1 && sy == 1) return record;
  auto known = m_mapDrawn.find({record, sx, sy});
  if (known != m_mapDrawn.end()) return known->second;
  // Scale factors and mirrors change the image as it is drawn, its pads with it (gerbv
  // draws them so): a copy of the aperture, its outline scaled and mirrored about its
  // origin. A circle scaled unevenly is an ellipse, followed through chords; its
  // diameter (for tracks) becomes the mean.
  auto copy = std::make_unique<S_APERTURE_PARA>();
  copy->nDCode = record->nDCode;
  copy->pAMPara = record->pAMPara;
  copy->nType = record->nType;
  const double mean = std::sqrt(a * b);
  int position = 0;
  for (const double m : record->seqModifiers) {
    ++position;
    double factor = mean;
    if (record->nType == ATYPE_MACRO || (record->nType == ATYPE_POLYGON && (position == 2 || position == 3))) {
      factor = 1;  // macro modifiers and a polygon's count and rotation are not scaled here
    } else if (record->nType == ATYPE_RECT || record->nType == ATYPE_OBROUND) {
      factor = position == 1 ? a : position == 2 ? b : mean;
    }
    copy->seqModifiers.Append(m * factor);
  }
  for (const DVVertexList& loop : record->seqFlashPolygons) {
    copy->seqFlashPolygons.Append(TransformedLoop(loop, sx, sy));
  }
  S_APERTURE_PARA* held = copy.get();
  m_pJob->GetCurrentImage()->m_retiredApertures.push_back(std::move(copy));
  m_mapDrawn.emplace(TDrawnKey{record, sx, sy}, held);
  return held;
}

void CGerberFile::SetDrillAperture(const Handle(DVDrill)& drill, int nDCode) {
  drill->m_nDCode = nDCode;
  drill->m_pAperture = nullptr;
  if (nDCode <= 3) return;
  // Borrowed, not copied: each copy of a handle is an atomic count up and down, and
  // a board sets the aperture of every contour.
  DVImage& image = *m_pJob->GetCurrentImage();
  auto found = image.m_mapApertures.find(nDCode);
  if (found == image.m_mapApertures.end()) {
    Log()->WriteLine(CLogger::WARNING, "[D02]undefined aperture used:D%02d", nDCode);
    return;
  }
  drill->m_pAperture = DrawnAperture(found->second.get());
  if (drill->m_pAperture->nType == ATYPE_CIRCLE && drill->m_pAperture->Modifier(1) <= 1e-6) drill->m_nDCode = 0;
}

Handle(DVDrill) CGerberFile::NewContour(const TGerberCmd&, int nCurAperDCode, int flash) {
  Handle(DVDrill) drill = m_pPrjSpec->CreateDrill2(m_nFileKind, 0);
  if (drill.IsNull()) return drill;
  drill->m_bFlash = flash;
  SetDrillAperture(drill, nCurAperDCode);
  if (m_pState && m_pState->region) m_setRegions.insert(drill.get());
  return drill;
}

int CGerberFile::DoLinear(const TGerberCmd& cmd, int nCurAperDCode, Handle(DVDrill)& drill, double curX,
                          double curY) {
  // Borrowed, not copied: this runs for every vertex drawn, and a handle copy is an
  // atomic count up and down.
  DVLayer& layer = *m_pJob->GetCurrentImage()->GetCurrentLayer();
  switch (cmd.nDCode) {
    case 1:
      if (drill.IsNull()) {
        drill = NewContour(cmd, nCurAperDCode, 0);
        if (drill.IsNull()) return 0;
        drill->AddLineVertex({curX, curY});
        drill->AddLineVertex({cmd.x, cmd.y});
        AttachDrillToLayer(drill, layer);
        NoteDotDraw(*drill);
        return 1;
      }
      if (drill->m_bFlash) {
        Log()->WriteLine(CLogger::ERROR, "more than one vertex found in flash construct mode!");
        m_bError = 1;
        return 0;
      }
      drill->AddLineVertex({cmd.x, cmd.y});
      NoteDotDraw(*drill);
      return 1;
    case 2:
    case 3: {
      drill = NewContour(cmd, nCurAperDCode, cmd.nDCode == 3 ? 1 : 0);
      if (drill.IsNull()) return 0;
      drill->AddLineVertex({cmd.x, cmd.y});
      AttachDrillToLayer(drill, layer);
      drill->m_nPolarity = cmd.nPolarity;
      if (cmd.nDCode == 3) drill.Nullify();
      return 1;
    }
    default:
      Log()->WriteLine(CLogger::WARNING, "invalid D code:%02d", cmd.nDCode);
      return 0;
  }
}

int CGerberFile::DoCircular(const TGerberCmd& cmd, int nCurAperDCode, Handle(DVDrill)& drill, double curX,
                            double curY, int clockwise) {
  if (cmd.nDCode == 3 && nCurAperDCode < USER_APERTURE_DCODE_START) {
    Log()->WriteLine(CLogger::ERROR, "no aperture selected in flash mode,the current nCurAperDCode=[%d]",
                     nCurAperDCode);
    return 0;
  }
  if (cmd.nDCode != 1) {
    // A move or a flash in circular mode is the same as in linear mode; in particular
    // a flash ends its contour, so a draw after it starts a new one.
    return DoLinear(cmd, nCurAperDCode, drill, curX, curY);
  }
  if (std::fabs(cmd.i) <= 1e-6 && std::fabs(cmd.j) <= 1e-6) {
    // No centre offset: drawn as the straight segment to the target, as viewers do.
    Log()->WriteLine(CLogger::WARNING, "Line %d: G02/G03 without centre offset, read as a straight draw.", m_nLine);
    return DoLinear(cmd, nCurAperDCode, drill, curX, curY);
  }
  TArcData arc;
  arc.nSense = clockwise ? SENSE_CW : SENSE_CCW;
  arc.fCx = curX + cmd.i;
  arc.fCy = curY + cmd.j;
  if (drill.IsNull()) {
    drill = NewContour(cmd, nCurAperDCode, 0);
    if (drill.IsNull()) return 0;
    drill->AddLineVertex({curX, curY});
    drill->AddVertex({cmd.x, cmd.y}, arc);
    AttachDrillToLayer(drill, *m_pJob->GetCurrentImage()->GetCurrentLayer());
    return 1;
  }
  if (drill->m_bFlash) {
    Log()->WriteLine(CLogger::ERROR, "more than one vertex found in flash construct mode!");
    m_bError = 1;
    return 0;
  }
  // A region's boundary that an arc of unequal radii left short of its end point runs
  // to the point this arc starts at.
  if (m_pState && m_pState->region && !IsSamePoint(drill->m_seqVertex.Last().pt, {curX, curY})) {
    drill->AddLineVertex({curX, curY});
  }
  drill->AddVertex({cmd.x, cmd.y}, arc);
  return 1;
}

void CGerberFile::CloseRegionContour(Handle(DVDrill)& drill) {
  if (!drill.IsNull() && drill->m_seqVertex.Length() >= 2 &&
      !IsSamePoint(drill->m_seqVertex.First().pt, drill->m_seqVertex.Last().pt)) {
    drill->AddLineVertex(drill->m_seqVertex.First().pt);
  }
  drill.Nullify();
}

namespace {

// The sweep of an arc from a to b about c in the given sense, in (0, 2 pi].
double ArcSweep(const TPoint2d& a, const TPoint2d& b, const TPoint2d& c, bool clockwise) {
  double sweep = std::atan2(b.y - c.y, b.x - c.x) - std::atan2(a.y - c.y, a.x - c.x);
  if (clockwise) sweep = -sweep;
  while (sweep <= 1e-12) sweep += kTwoPi;
  while (sweep > kTwoPi) sweep -= kTwoPi;
  return sweep;
}

}  // namespace

void CGerberFile::ResolveArcCentre(TGerberCmd& cmd, const TModalState& st) const {
  // Multi-quadrant arcs (G75) give signed centre offsets. Single-quadrant arcs (G74,
  // and the older format's default) give them unsigned: the centre is the one of the
  // four sign choices that is as far from the start as from the end, with an arc of
  // at most a quarter turn. A file that sets neither is judged by its signs: a minus
  // written means signed offsets, and so do unsigned ones that fit as they stand.
  if (st.quadrant == 75 || (st.quadrant == 0 && (cmd.nFlags & 16))) return;
  const TPoint2d a{st.x, st.y};
  const TPoint2d b{cmd.x, cmd.y};
  const bool clockwise = cmd.nCode == 2;
  auto mismatch = [&](double i, double j) {
    const TPoint2d c{a.x + i, a.y + j};
    return std::fabs(std::hypot(a.x - c.x, a.y - c.y) - std::hypot(b.x - c.x, b.y - c.y));
  };
  const double fit = std::max(1e-6, 1e-3 * std::hypot(cmd.i, cmd.j));
  if (st.quadrant == 0 && mismatch(cmd.i, cmd.j) <= fit) return;
  const double ai = std::fabs(cmd.i), aj = std::fabs(cmd.j);
  double best = 1e300, bestQuarter = 1e300;
  double bi = cmd.i, bj = cmd.j, qi = 0, qj = 0;
  for (int k = 0; k < 4; ++k) {
    const double i = (k & 1) ? -ai : ai, j = (k & 2) ? -aj : aj;
    const double m = mismatch(i, j);
    if (m < best) {
      best = m;
      bi = i;
      bj = j;
    }
    const TPoint2d c{a.x + i, a.y + j};
    if (ArcSweep(a, b, c, clockwise) <= kPi / 2 + 1e-3 && m < bestQuarter) {
      bestQuarter = m;
      qi = i;
      qj = j;
    }
  }
  if (bestQuarter < 1e300) {
    cmd.i = qi;
    cmd.j = qj;
  } else {
    cmd.i = bi;
    cmd.j = bj;
  }
}

bool CGerberFile::DrawUnequalArc(const TGerberCmd& cmd, TModalState& st, int aperture, int& ok) {
  if (std::fabs(cmd.i) <= 1e-6 && std::fabs(cmd.j) <= 1e-6) return false;
  const TPoint2d c{st.x + cmd.i, st.y + cmd.j};
  const double rs = std::hypot(st.x - c.x, st.y - c.y);
  const double re = std::hypot(cmd.x - c.x, cmd.y - c.y);
  // Radii that differ by the rounding of the file's coordinates (three steps of its
  // last digit: start, end and offset are each rounded) are one radius.
  const int dec = std::max(0, std::min(m_nXDec, m_nYDec));
  const double step = PowerOfTen(-dec) * m_fUnitFactor * std::max(std::fabs(m_fScaleA), std::fabs(m_fScaleB));
  if (!(std::fabs(rs - re) > std::max(kVertexSnap, 3 * step))) return false;
  if (m_nUnequalArcs++ == 0) {
    m_nFirstUnequalArcLine = m_nLine;
    Log()->WriteLine(CLogger::WARNING,
                     "Line %d: arc whose centre lies %.4f from its start and %.4f from its end (%.0f%% apart); drawn "
                     "at the start's distance up to the end's direction, and read on from the end point.",
                     m_nLine, rs, re, 100.0 * std::fabs(rs - re) / std::max(rs, re));
  }
  // Viewers draw such an arc about the given centre at the start's radius, as far as
  // the direction of the end point; the pen then stands at the end point. A track
  // leaves the gap open, a region's boundary runs on from where the arc ended.
  TGerberCmd arc = cmd;
  const double k = re > 1e-12 ? rs / re : 0;
  arc.x = re > 1e-12 ? c.x + (cmd.x - c.x) * k : c.x + rs;
  arc.y = re > 1e-12 ? c.y + (cmd.y - c.y) * k : c.y;
  ok = DoCircular(arc, aperture, st.drill, st.x, st.y, cmd.nCode == 2);
  if (!st.region) st.drill.Nullify();
  return true;
}

void CGerberFile::EndCurrentContour() {
  if (m_pState) m_pState->drill.Nullify();
}

void CGerberFile::NoteDotDraw(DVDrill& drill) {
  // The repeated point was not added: the contour is still the one point it began at.
  if (drill.m_nDCode > 3 && drill.m_seqCenterLine.Length() == 1) m_vecDotDraws.push_back(&drill);
}

void CGerberFile::FlashDotDraws() {
  for (DVDrill* drill : m_vecDotDraws) {
    // A later draw may have taken the contour on from its point: it is a track then.
    if (drill->m_bFlash || drill->m_seqCenterLine.Length() != 1 || !drill->m_pAperture) continue;
    const int type = drill->m_pAperture->nType;
    if (type == ATYPE_CIRCLE || type == ATYPE_RECT || type == ATYPE_OBROUND) drill->m_bFlash = 1;
  }
  m_vecDotDraws.clear();
}

void CGerberFile::FinishStepRepeat() {
  if (!m_stepRepeat.bOpen) return;
  m_stepRepeat.bOpen = false;
  // A contour being drawn ends with its block.
  if (m_pState) m_pState->drill.Nullify();
  FlashDotDraws();
  const TStepRepeat sr = m_stepRepeat;
  // Copies of all blocks of one file at most: a panel of a few boards, not millions
  // of contours (many small blocks, each repeated 10000 times, add up as one large).
  constexpr long long kMaxCopies = 2000000;
  constexpr long long kMaxCopiedVertices = 50000000;
  long long contours = 0, vertices = 0;
  for (const Handle(DVLayer)& layer : m_pJob->GetCurrentImage()->m_seqLayers) {
    int first = 0;
    for (const auto& [known, count] : sr.start) {
      if (known == layer.get()) first = count;
    }
    contours += layer->m_seqDrill.Length() - first;
    for (int k = first + 1; k <= layer->m_seqDrill.Length(); ++k) {
      Handle(DVDrill) d = Handle(DVDrill)::DownCast(layer->m_seqDrill.Value(k));
      if (!d.IsNull()) vertices += d->m_seqVertex.Length() + d->m_seqCenterLine.Length();
    }
  }
  const long long times = static_cast<long long>(sr.nX) * sr.nY - 1;
  if (m_nRepeatContours + contours * times > kMaxCopies || m_nRepeatVertices + vertices * times > kMaxCopiedVertices) {
    Log()->WriteLine(CLogger::ERROR, "Line %d: step and repeat of %lld contours %d x %d times is too large; read once.",
                     m_nLine, contours, sr.nX, sr.nY);
    // The operator is told too: the panel opens with one board of it.
    NoteConstruct("SR");
    return;
  }
  m_nRepeatContours += contours * times;
  m_nRepeatVertices += vertices * times;
  for (const Handle(DVLayer)& layer : m_pJob->GetCurrentImage()->m_seqLayers) {
    int first = 0;
    for (const auto& [known, count] : sr.start) {
      if (known == layer.get()) first = count;
    }
    const int last = layer->m_seqDrill.Length();
    for (int k = first + 1; k <= last; ++k) {
      Handle(DVDrill) original = Handle(DVDrill)::DownCast(layer->m_seqDrill.Value(k));
      if (original.IsNull()) continue;
      for (int ix = 0; ix < sr.nX; ++ix) {
        for (int iy = 0; iy < sr.nY; ++iy) {
          if (ix == 0 && iy == 0) continue;
          Handle(DVDrill) copy = m_pPrjSpec->CreateDrill2(m_nFileKind, 0);
          if (copy.IsNull()) return;
          copy->m_nLayerId = original->m_nLayerId;
          copy->m_nLayerIndex = original->m_nLayerIndex;
          copy->m_bFlash = original->m_bFlash;
          copy->m_nDCode = original->m_nDCode;
          copy->m_pAperture = original->m_pAperture;
          copy->m_seqVertex = original->m_seqVertex;
          copy->m_seqCenterLine = original->m_seqCenterLine;
          DVDrill::TranslateVertices(copy->m_seqVertex, ix * sr.fI, iy * sr.fJ);
          DVDrill::TranslateVertices(copy->m_seqCenterLine, ix * sr.fI, iy * sr.fJ);
          AttachDrillToLayer(copy, *layer);
          copy->m_nPolarity = original->m_nPolarity;
          if (m_setRegions.count(original.get())) m_setRegions.insert(copy.get());
        }
      }
    }
  }
}

void CGerberFile::ApplyClearObjects(DVJobData& job,
                                    const std::unordered_map<const DVDrill*, const DVDrill*>& parents) {
  TPolarityContext context;
  context.regions = &m_setRegions;
  context.parents = &parents;
  context.newContour = [this](const DVDrill& like) {
    Handle(DVDrill) drill = m_pPrjSpec->CreateDrill2(m_nFileKind, 0);
    if (!drill.IsNull()) {
      drill->m_nLayerId = like.m_nLayerId;
      drill->m_nLayerIndex = like.m_nLayerIndex;
    }
    return drill;
  };
  for (const Handle(DVImage)& image : job.m_seqImages) {
    const TPolarityOutcome outcome = ApplyClearPolarity(*image, context);
    if (outcome.nClear == 0) continue;
    Log()->WriteLine(CLogger::INFO,
                     "Image \"%s\": %d objects of clear polarity taken from the dark ones before them: %d cut, %d "
                     "cleared whole.",
                     image->m_strName.c_str(), outcome.nClear, outcome.nCut, outcome.nCleared);
    int left = 0;
    for (const Handle(DVLayer)& layer : image->m_seqLayers) left += layer->m_seqDrill.Length();
    if (left == 0) {
      Log()->WriteLine(CLogger::WARNING, "Image \"%s\" has no contour left to cut: clear objects cover all it drew.",
                       image->m_strName.c_str());
    }
    if (outcome.nFailed > 0) {
      Log()->WriteLine(CLogger::ERROR,
                       "Image \"%s\": %d dark objects are kept whole although objects of clear polarity cover them: "
                       "their areas could not be computed.",
                       image->m_strName.c_str(), outcome.nFailed);
    }
    if (outcome.nClearFailed > 0) {
      Log()->WriteLine(CLogger::ERROR,
                       "Image \"%s\": %d objects of clear polarity lie beyond any board: their areas are not "
                       "taken from the dark objects.",
                       image->m_strName.c_str(), outcome.nClearFailed);
    }
  }
}

void CGerberFile::NoteConstruct(const char* code) { camfiles::NoteReadOverConstruct(m_vecConstructs, code, m_nLine); }

int CGerberFile::Execute(TGerberCmd& cmd, TModalState& st, bool& stop) {
  if (cmd.nKind == 1 && (cmd.nCode == 70 || cmd.nCode == 71)) {
    ChangeUnitAt(st, cmd.fUnitRatio);
    return 1;
  }
  if ((cmd.nFlags & 32) && st.placed) cmd.x += st.x - cmd.fOffsetX;
  if ((cmd.nFlags & 64) && st.placed) cmd.y += st.y - cmd.fOffsetY;
  if (!(cmd.nFlags & 1)) cmd.x = st.x;
  if (!(cmd.nFlags & 2)) cmd.y = st.y;
  // Coordinates are modal: a D01, D02 or D03 without X and Y operates at the current
  // point (many tools write every flash as a bare D03 after its move).
  const bool bareOperation = !(cmd.nFlags & 3) && cmd.nDCode >= 1 && cmd.nDCode <= 3;
  if (cmd.nKind == 1 && cmd.nCode >= 1 && cmd.nCode <= 3 && !(cmd.nFlags & 3) && cmd.nDCode == 0) {
    // A G01, G02 or G03 block of its own (as most tools write them before any D code)
    // only sets the mode for the blocks after it.
    st.mode = cmd.nCode;
    return 1;
  }
  const bool gbx = m_nFileKind == CAMFILE_GERBERX;
  if (gbx && cmd.nKind == 1 && cmd.nCode == 1 && (cmd.nFlags & 3)) st.nCurAperDCode = 0;
  if (cmd.nKind == 0 && ((cmd.nFlags & 3) || bareOperation)) {
    if (st.mode != 0) {
      cmd.nKind = 1;
      cmd.nCode = st.mode;
    } else if (cmd.nDCode == 2 || bareOperation || (cmd.nDCode == 0 && st.modalD == 0)) {
      // A move, a bare operation, or coordinates before any D code (read as a move
      // below) need no interpolation mode yet.
      cmd.nKind = 1;
      cmd.nCode = 1;
    } else {
      Log()->WriteLine(CLogger::ERROR, "Invalid current G code:G[%02d],at line %d", st.mode, m_nLine);
      m_bError = 1;
      return 0;
    }
  }
  const bool isG54 = cmd.nKind == 1 && cmd.nCode == 54;
  auto mapped = [&](int d) {
    if (!m_bMergeApertures) return d;
    auto it = m_mapDCode.find(d);
    return it == m_mapDCode.end() ? d : it->second;
  };
  if (cmd.nDCode == 0) {
    if (st.modalD == 0 && cmd.nKind == 1 && cmd.nCode >= 1 && cmd.nCode <= 3) {
      // Coordinates before any D code: taken as a move, as readers commonly do.
      if (!st.warnedMoveBeforeD) {
        Log()->WriteLine(CLogger::WARNING, "Line %d: coordinates before any D code, read as a move (D02).", m_nLine);
        st.warnedMoveBeforeD = true;
      }
      cmd.nDCode = 2;
    } else {
      if (st.modalD == 0) {
        Log()->WriteLine(CLogger::TEST, "invalid current D code [D%02d] at line %d,but no use!", cmd.nDCode, m_nLine);
      }
      cmd.nDCode = st.modalD;
    }
  } else if (cmd.nDCode <= 3) {
    st.modalD = cmd.nDCode;
  } else if (!isG54) {
    st.SelectAperture(mapped(cmd.nDCode));
    st.mode = 1;
    return 1;
  }
  int ok = 1;
  // Inside a region the boundary is drawn without an aperture: it is the outline.
  const int aperture = st.region ? 0 : st.nCurAperDCode;
  if (st.region && cmd.nKind == 1 && cmd.nCode >= 1 && cmd.nCode <= 3) {
    if (cmd.nDCode == 2) CloseRegionContour(st.drill);
    if (cmd.nDCode == 3) {
      Log()->WriteLine(CLogger::WARNING, "Line %d: a flash inside a region is not allowed; read as a move.", m_nLine);
      cmd.nDCode = 2;
      CloseRegionContour(st.drill);
    }
  }
  if (cmd.nKind == 1) {
    switch (cmd.nCode) {
      case 1:
      case 55:
        st.mode = 1;
        if ((cmd.nFlags & 3) || bareOperation) ok = DoLinear(cmd, aperture, st.drill, st.x, st.y);
        break;
      case 2:
      case 3:
        st.mode = cmd.nCode;
        if (cmd.nDCode == 1) ResolveArcCentre(cmd, st);
        if (cmd.nDCode == 1 && DrawUnequalArc(cmd, st, aperture, ok)) break;
        ok = DoCircular(cmd, aperture, st.drill, st.x, st.y, cmd.nCode == 2);
        break;
      case 4: break;
      case 54:
        if (cmd.nDCode > 3) st.SelectAperture(mapped(cmd.nDCode));
        st.mode = 1;
        break;
      default:
        if (cmd.nCode == 36 || cmd.nCode == 37) {
          // A region is one closed contour per boundary, its arcs kept, never stroked.
          if (st.region) CloseRegionContour(st.drill);
          st.drill.Nullify();
          st.region = cmd.nCode == 36;
        }
        if (cmd.nCode == 74 || cmd.nCode == 75) st.quadrant = cmd.nCode;
        Log()->WriteLine(CLogger::TEST, "G%02d found,please pay attention to it!", cmd.nCode);
        break;
    }
  } else if (cmd.nKind == 2) {
    Log()->WriteLine(CLogger::TEST, "M code found,exit parsing progress:M%02d", cmd.nCode);
    stop = true;
    return 1;
  } else if (gbx) {
    Log()->WriteLine(CLogger::INFO, "No actually data at line %d:\n\"%s\"", m_nLine, m_strText.c_str());
  }
  if (!ok) return m_bError ? 0 : 1;
  st.x = cmd.x;
  st.y = cmd.y;
  st.placed = true;
  return 1;
}

namespace {

// Contours finished together on one thread: one hand-out of work each, not one per contour.
constexpr std::size_t kFinishChunk = 256;

// Whether the contour gets its outline built around its centre line: flashes always,
// tracks when asked, and clear objects always, since their area clears the dark.
bool WantsOutline(const DVDrill& drill, const TCamFileRequest& request) {
  return drill.m_bFlash || request.bPathOutline || drill.m_nPolarity == 1;
}

// The contour's outline: built around the centre line for flashes and, when asked, for
// tracks; else the centre line is the contour. The lists keep no spare room. `keep` is
// false for a contour left with less than two vertices.
void FinishOutline(DVDrill& drill, const TCamFileRequest& request, DVVertexList* chords, bool& keep) {
  if (drill.m_nDCode > 3) {
    if (WantsOutline(drill, request)) {
      if (chords) {
        // The outline follows the arcs through chords; the centre line kept with the
        // contour (and saved with the job) keeps its arcs. The lists trade their
        // storage instead of copying it: large boards hold millions.
        drill.m_seqCenterLine.Swap(*chords);
        drill.BuildPathOutline();
        drill.m_seqCenterLine.Swap(*chords);
      } else {
        drill.BuildPathOutline();
      }
    } else {
      // Drawn tracks are kept as their centre lines, without their width.
      drill.m_seqVertex.Clear();
      drill.m_seqVertex.Append(drill.m_seqCenterLine);
      drill.m_nDCode = 0;
    }
  }
  // Kept for the job's life: the room the lists grew into goes back.
  drill.m_seqVertex.ShrinkToFit();
  drill.m_seqCenterLine.ShrinkToFit();
  keep = drill.m_seqVertex.Length() >= 2;
}

// Finishes a contour as read: repeated points dropped, then the outline (FinishOutline),
// unless that would add drills to the layer and `mayAddDrills` is false. True when the
// contour is finished.
bool FinishUnlessAddingDrills(DVDrill& drill, const TCamFileRequest& request, bool mayAddDrills, bool& keep) {
  // The chords go to a list kept from one contour to the next.
  static thread_local DVVertexList t_chords;
  DVVertexList* chords = nullptr;
  if (drill.m_nDCode > 3) {
    if (!IsFullCircle(drill.m_seqCenterLine)) RemoveRepeats(drill.m_seqCenterLine);
    if (WantsOutline(drill, request)) {
      if (!drill.m_bFlash && HasArcVertex(drill.m_seqCenterLine)) {
        t_chords.Clear();
        ChordArcs(drill.m_seqCenterLine, t_chords);
        chords = &t_chords;
      }
      if (!mayAddDrills && drill.PathOutlineAddsDrills(chords ? *chords : drill.m_seqCenterLine)) return false;
    }
  } else if (!IsFullCircle(drill.m_seqVertex)) {
    RemoveRepeats(drill.m_seqVertex);
  }
  FinishOutline(drill, request, chords, keep);
  return true;
}

}  // namespace

void CGerberFile::FinishContours(DVJobData& job, const TCamFileRequest& request,
                                 std::unordered_map<const DVDrill*, const DVDrill*>* parents) {
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      // The contours read; those drawn already stay as they are.
      std::vector<DVDrill*> drills;
      drills.reserve(static_cast<std::size_t>(layer->m_seqDrill.Length()));
      for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
        DVDrill* drill = dynamic_cast<DVDrill*>(entity.get());
        drills.push_back(drill && !drill->m_hEntity ? drill : nullptr);
      }
      // Each contour is finished on its own, on the workers; an outline that adds drills
      // to the layer (after its contours, taking the next link ids) is built here, in
      // the contours' order, so the layer and the ids come out as from one thread.
      enum : std::uint8_t { kKeep, kRemove, kOnCaller };
      std::vector<std::uint8_t> state(drills.size(), kKeep);
      TWorkItems items;
      items.count = (drills.size() + kFinishChunk - 1) / kFinishChunk;
      items.run = [&](std::size_t chunk) {
        const std::size_t end = std::min(drills.size(), (chunk + 1) * kFinishChunk);
        for (std::size_t i = chunk * kFinishChunk; i < end; ++i) {
          if (!drills[i]) continue;
          bool keep = true;
          if (!FinishUnlessAddingDrills(*drills[i], request, false, keep)) state[i] = kOnCaller;
          else if (!keep) state[i] = kRemove;
        }
      };
      items.apply = [&](std::size_t chunk) {
        const std::size_t end = std::min(drills.size(), (chunk + 1) * kFinishChunk);
        for (std::size_t i = chunk * kFinishChunk; i < end; ++i) {
          if (state[i] != kOnCaller) continue;
          bool keep = true;
          const int before = layer->m_seqDrill.Length();
          FinishUnlessAddingDrills(*drills[i], request, true, keep);
          state[i] = keep ? kKeep : kRemove;
          if (parents) {
            for (int k = before + 1; k <= layer->m_seqDrill.Length(); ++k) {
              if (const DVDrill* added = AsDrill(layer->m_seqDrill.Value(k))) (*parents)[added] = drills[i];
            }
          }
        }
      };
      RunOnWorkers(items, WorkerThreadCount(items.count, drills.size()));
      // Contours left without an outline go; the drills the outlines added stay behind
      // the contours read. One pass over the list: removing by index walks the list to
      // the index each time, which costs the square of the contours on a large board.
      if (std::find(state.begin(), state.end(), kRemove) != state.end()) {
        DVContourList kept;
        std::size_t i = 0;
        for (DVContourList::Iterator it(layer->m_seqDrill); it.More(); it.Next(), ++i)
          if (i >= state.size() || state[i] != kRemove) kept.Append(it.Value());
        layer->m_seqDrill.Clear();
        layer->m_seqDrill.Append(kept);
      }
    }
  }
}

int CGerberFile::Read(DVJobData& job, const TCamFileRequest& request) {
  m_vecConstructs.clear();
  const int result = ReadFile(job, request);
  m_pState = nullptr;
  if (request.pConstructs) *request.pConstructs = m_vecConstructs;
  return result;
}

int CGerberFile::ReadFile(DVJobData& job, const TCamFileRequest& request) {
  std::unique_ptr<CVirtualFile> file = camfiles::OpenRequestFile(request, false);
  if (!file) return 0;
  m_pJob = &job;
  m_bMergeApertures = request.bMergeApertures;
  m_nFileKind = request.nFileKind;
  job.m_nBlockMode = 1;
  // Without MO the file is in inches.
  m_fUnitFactor = m_nUnit == job.m_nUnit ? 1.0 : (m_nUnit == 0 ? 25.4 : 1.0 / 25.4);
  m_nLine = 0;
  m_bError = 0;
  CLogger* log = Log();
  log->WriteParseBegin();

  // Made once: a literal passed for each line would allocate a string twice a line.
  static const std::string kBlockBegin = "\n======================BEGIN=========================\n";
  static const std::string kBlockEnd = "====================END==========================\n";
  TModalState state;
  m_pState = &state;
  m_stepRepeat = TStepRepeat{};
  m_nRepeatContours = m_nRepeatVertices = 0;
  m_setRegions.clear();
  m_vecDotDraws.clear();
  m_bClearPolarity = 0;
  m_lastPolarity = {};
  m_bUnitCodeWarned = 0;
  m_bIncremental = m_cNotation == 'I';
  m_nUnequalArcs = m_nFirstUnequalArcLine = 0;
  m_mapDrawn.clear();
  m_mapImageTurns.clear();
  m_mapTurned.clear();
  m_nAttributes = m_nFirstAttributeLine = 0;
  std::vector<TGerberCmd> records;
  // Both kept across lines: a block's text and the next line trade buffers, so
  // neither is allocated again for each line.
  std::string line;
  std::string text;
  bool stop = false;
  bool sawData = false;
  // Asked once: a board has millions of blocks, and a lock per banner line cost a
  // sixth of the read when nothing takes them.
  const bool traceBlocks = log->Takes(CLogger::TEST);
  for (line.clear(); !stop && file->ReadLine(line); line.clear()) {
    ++m_nLine;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty()) continue;
    char last = line.back();
    if (last != '*' && last != '%') {
      if (m_strPending.empty()) m_nBlockStartLine = m_nLine;
      m_strPending += line;
      continue;
    }
    if (m_strPending.empty()) {
      m_nBlockStartLine = m_nLine;
      text.swap(line);
    } else {
      text = std::move(m_strPending);
      text += line;
      m_strPending.clear();
    }
    m_nBlockEndLine = m_nLine;
    if (traceBlocks) {
      log->WriteText(kBlockBegin);
      log->WriteLine(CLogger::TEST, "Line %d:[%s]", m_nLine, text.c_str());
    }
    records.clear();
    int parsed = ParseLine(text, records);
    if (!parsed && m_bError) {
      log->WriteLine(CLogger::FATAL, "Parse Gerber Line Failed,at Line [%d]:\n%s", m_nLine, text.c_str());
      return 0;
    }
    sawData = true;
    for (TGerberCmd& cmd : records) {
      if (!Execute(cmd, state, stop)) {
        log->WriteLine(CLogger::FATAL, "Parse Gerber Line Failed,at Line [%d]:\n%s", m_nLine, text.c_str());
        return 0;
      }
      if (stop) break;
    }
    if (traceBlocks) log->WriteText(kBlockEnd);
  }
  if (!stop && (!m_strPending.empty() || m_bInParam)) {
    // The data ends inside a block: the file was cut short or is no Gerber file.
    log->WriteLine(CLogger::ERROR, "Gerber file ends inside a data block at line %d: \"%s\"", m_nBlockStartLine,
                   m_strPending.substr(0, 80).c_str());
    return 0;
  }
  if (!sawData) {
    log->WriteLine(CLogger::ERROR, "No Gerber data found in \"%s\"", request.strFileName.c_str());
    return 0;
  }
  if (!stop) log->WriteLine(CLogger::WARNING, "Gerber file ends without M02 at line %d", m_nLine);
  if (m_nAttributes > 0)
    log->WriteLine(CLogger::WARNING, "%d attributes (%%TF, %%TA, %%TO, %%TD; the first at line %d) are not read: they "
                   "draw nothing.", m_nAttributes, m_nFirstAttributeLine);
  if (m_nUnequalArcs > 1)
    log->WriteLine(CLogger::WARNING, "%d arcs (the first at line %d) have a centre farther from one end than from the "
                   "other; each is drawn at its start's distance.", m_nUnequalArcs, m_nFirstUnequalArcLine);
  if (state.region) CloseRegionContour(state.drill);
  FinishStepRepeat();
  m_pState = nullptr;
  FlashDotDraws();
  RotateImages(job);
  std::unordered_map<const DVDrill*, const DVDrill*> parents;
  FinishContours(job, request, m_bClearPolarity ? &parents : nullptr);
  DarkenNegativeImages(job);
  if (m_bClearPolarity) ApplyClearObjects(job, parents);
  return 1;
}

void CGerberFile::DarkenNegativeImages(DVJobData& job) {
  for (const Handle(DVImage)& image : job.m_seqImages) {
    if (image->m_nPolarity != 1) continue;
    TBoundRect box;
    const DVDrill* like = nullptr;
    DVLayer* first = nullptr;
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      if (!first) first = layer.get();
      for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
        DVDrill* drill = dynamic_cast<DVDrill*>(entity.get());
        if (!drill) continue;
        for (const DVVertexList* list : {&drill->m_seqVertex, &drill->m_seqCenterLine}) {
          if (list->Length() < 2) continue;
          TBoundRect r;
          DVDrill::CalcOutsideRect(r, *list);
          box.Widen(r.fMinX, r.fMinY);
          box.Widen(r.fMaxX, r.fMaxY);
        }
        // Dark objects of the negative image clear it, clear ones draw on it again.
        drill->m_nPolarity = drill->m_nPolarity == 1 ? 0 : 1;
        if (!like) like = drill;
      }
    }
    if (!like || !first || box.IsEmpty()) {
      Log()->WriteLine(CLogger::WARNING, "Negative image \"%s\" draws nothing: it has no area to cut.",
                       image->m_strName.c_str());
      continue;
    }
    Handle(DVDrill) area = m_pPrjSpec->CreateDrill2(m_nFileKind, 0);
    if (area.IsNull()) continue;
    area->m_nLayerId = like->m_nLayerId;
    area->m_nLayerIndex = like->m_nLayerIndex;
    for (const TPoint2d& corner : {TPoint2d{box.fMinX, box.fMinY}, TPoint2d{box.fMinX, box.fMaxY},
                                   TPoint2d{box.fMaxX, box.fMaxY}, TPoint2d{box.fMaxX, box.fMinY},
                                   TPoint2d{box.fMinX, box.fMinY}})
      area->AddLineVertex(corner);
    AttachDrillToLayer(area, *first);
    area->m_nPolarity = 0;
    // Drawn before every object, so that each one clears it.
    first->m_seqDrill.Remove(first->m_seqDrill.Length());
    first->m_seqDrill.Prepend(area);
    m_setRegions.insert(area.get());
    Log()->WriteLine(CLogger::INFO,
                     "Negative image \"%s\": its area %.4f x %.4f is dark and its objects clear it.",
                     image->m_strName.c_str(), box.fMaxX - box.fMinX, box.fMaxY - box.fMinY);
  }
}
