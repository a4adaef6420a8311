// Reading a Gerber file: line assembly into data blocks, command records, the
// coordinate format and the modal interpretation of G and D codes.
#include <cmath>

#include "app/cam/drill.h"
#include "app/cam/edge.h"
#include "app/camfiles/aperture.h"
#include "app/camfiles/aperture_merge_index.h"
#include "app/camfiles/cam_file_open.h"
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
  bool singleQuadrant = false;  // G74 in force
  bool warnedMoveBeforeD = false;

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
  std::string_view part = text.substr(0, 25);
  size_t d = part.find_first_of("Dd");
  if (d != std::string_view::npos) part = part.substr(0, d);
  double v = 0;
  end = camfiles::ReadRealPrefix(part, v);
  return v;
}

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
        v /= std::pow(10.0, nDec);
      }
    } else if (m_cZeroOmit == 'T') {
      // `taken` counts the digits only, without a sign.
      long n = static_cast<long>(taken) - nInt;
      v = n >= 0 ? v / std::pow(10.0, static_cast<double>(n)) : v * std::pow(10.0, static_cast<double>(-n));
    }
    if (axis == 'X') {
      v = (v + m_fOffsetA) * m_fScaleA;
      if (m_bMirrorA) v = -v;
    } else if (axis == 'Y') {
      v = (v + m_fOffsetB) * m_fScaleB;
      if (m_bMirrorB) v = -v;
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
      case 'G':
        ++pos;
        if (cmd.nKind != 0) break;  // a second G: its digits pass as other characters
        cmd.nKind = 1;
        cmd.nCode = ReadInt(text, pos);
        if (cmd.nCode == 4) {
          // A comment block: only it is dropped, the blocks around it stay.
          size_t star = text.find('*', pos);
          records.back() = TGerberCmd{};
          records.back().nPolarity = m_pJob->GetCurrentImage()->GetCurrentLayer()->m_nPolarity;
          pos = star == std::string_view::npos ? n : star;
          break;
        }
        if (cmd.nCode == 2 || cmd.nCode == 3) {
          if (m_bMirrorA) cmd.nCode = 5 - cmd.nCode;
          if (m_bMirrorB) cmd.nCode = 5 - cmd.nCode;
        }
        break;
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
        v = ConvertCoordinate(c, v, digits);
        pos += end;
        if (c == 'X') {
          cmd.x = v;
          cmd.nFlags |= 1;
        } else if (c == 'Y') {
          cmd.y = v;
          cmd.nFlags |= 2;
        } else if (c == 'I') {
          cmd.i = v;
        } else {
          cmd.j = v;
        }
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

void CGerberFile::SetDrillAperture(const Handle(DVDrill)& drill, int nDCode) {
  drill->m_nDCode = nDCode;
  drill->m_pAperture = nullptr;
  if (nDCode <= 3) return;
  Handle(DVImage) image = m_pJob->GetCurrentImage();
  auto found = image->m_mapApertures.find(nDCode);
  if (found == image->m_mapApertures.end()) {
    Log()->WriteLine(CLogger::WARNING, "[D02]undefined aperture used:D%02d", nDCode);
    return;
  }
  drill->m_pAperture = found->second.get();
  if (drill->m_pAperture->nType == ATYPE_CIRCLE && drill->m_pAperture->Modifier(1) <= 1e-6) drill->m_nDCode = 0;
}

Handle(DVDrill) CGerberFile::NewContour(const TGerberCmd&, int nCurAperDCode, int flash) {
  Handle(DVDrill) drill = m_pPrjSpec->CreateDrill2(m_nFileKind, 0);
  if (drill.IsNull()) return drill;
  drill->m_bFlash = flash;
  SetDrillAperture(drill, nCurAperDCode);
  return drill;
}

int CGerberFile::DoLinear(const TGerberCmd& cmd, int nCurAperDCode, Handle(DVDrill)& drill, double curX,
                          double curY) {
  Handle(DVLayer) layer = m_pJob->GetCurrentImage()->GetCurrentLayer();
  switch (cmd.nDCode) {
    case 1:
      if (drill.IsNull()) {
        drill = NewContour(cmd, nCurAperDCode, 0);
        if (drill.IsNull()) return 0;
        drill->AddLineVertex({curX, curY});
        drill->AddLineVertex({cmd.x, cmd.y});
        AttachDrillToLayer(drill, *layer);
        return 1;
      }
      if (drill->m_bFlash) {
        Log()->WriteLine(CLogger::ERROR, "more than one vertex found in flash construct mode!");
        m_bError = 1;
        return 0;
      }
      drill->AddLineVertex({cmd.x, cmd.y});
      return 1;
    case 2:
    case 3: {
      drill = NewContour(cmd, nCurAperDCode, cmd.nDCode == 3 ? 1 : 0);
      if (drill.IsNull()) return 0;
      drill->AddLineVertex({cmd.x, cmd.y});
      AttachDrillToLayer(drill, *layer);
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
  drill->AddVertex({cmd.x, cmd.y}, arc);
  return 1;
}

void CGerberFile::NoteConstruct(const char* code) { camfiles::NoteReadOverConstruct(m_vecConstructs, code, m_nLine); }

int CGerberFile::Execute(TGerberCmd& cmd, TModalState& st, bool& stop) {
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
  if (cmd.nKind == 1 && (cmd.nCode == 2 || cmd.nCode == 3)) {
    if (std::fabs(cmd.i) <= 1e-6 && std::fabs(cmd.j) <= 1e-6) {
      Log()->WriteLine(CLogger::WARNING, "Invalid G02/G03 at line %d:\n%s\n", m_nLine, m_strText.c_str());
      return 1;
    }
  }
  const bool gbx = m_nFileKind == CAMFILE_GERBERX;
  if (gbx && cmd.nKind == 1 && cmd.nCode == 1 && (cmd.nFlags & 3)) st.nCurAperDCode = 0;
  if (cmd.nKind == 0 && ((cmd.nFlags & 3) || bareOperation)) {
    if (st.mode != 0) {
      cmd.nKind = 1;
      cmd.nCode = st.mode;
      if (bareOperation && cmd.nDCode == 1 && cmd.nCode != 1 && std::fabs(cmd.i) <= 1e-6 && std::fabs(cmd.j) <= 1e-6) {
        Log()->WriteLine(CLogger::WARNING, "Invalid G02/G03 at line %d:\n%s\n", m_nLine, m_strText.c_str());
        return 1;
      }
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
  if (cmd.nKind == 1) {
    switch (cmd.nCode) {
      case 1:
      case 55:
        st.mode = 1;
        if ((cmd.nFlags & 3) || bareOperation) ok = DoLinear(cmd, st.nCurAperDCode, st.drill, st.x, st.y);
        break;
      case 2:
      case 3:
        st.mode = cmd.nCode;
        if (st.singleQuadrant && cmd.nDCode == 1) NoteConstruct("G74");
        ok = DoCircular(cmd, st.nCurAperDCode, st.drill, st.x, st.y, cmd.nCode == 2);
        break;
      case 4: break;
      case 54:
        if (cmd.nDCode > 3) st.SelectAperture(mapped(cmd.nDCode));
        st.mode = 1;
        break;
      default:
        // Regions and single-quadrant arcs are read over: regions as their boundary,
        // arcs with signed offsets. The caller is told which of them the file used.
        if (cmd.nCode == 36) NoteConstruct("G36");
        if (cmd.nCode == 74) st.singleQuadrant = true;
        if (cmd.nCode == 75) st.singleQuadrant = false;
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
  return 1;
}

void CGerberFile::FinishContours(DVJobData& job, const TCamFileRequest& request) {
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      // Further polygons of a macro flash are appended as finished contours while walking.
      int remaining = layer->m_seqDrill.Length();
      for (int k = 1; remaining > 0; --remaining) {
        Handle(DVDrill) drill = Handle(DVDrill)::DownCast(layer->m_seqDrill.Value(k));
        if (drill.IsNull() || drill->m_hEntity) {
          ++k;
          continue;
        }
        if (drill->m_nDCode > 3) {
          if (!IsFullCircle(drill->m_seqCenterLine)) RemoveRepeats(drill->m_seqCenterLine);
          if (drill->m_bFlash || request.bPathOutline) {
            if (!drill->m_bFlash && HasArcVertex(drill->m_seqCenterLine)) {
              // The outline follows the arcs through chords; the centre line kept
              // with the contour (and saved with the job) keeps its arcs. The lists
              // trade their storage instead of copying it: large boards hold millions.
              // The chords go to a list kept from one contour to the next.
              static thread_local DVVertexList t_chords;
              t_chords.Clear();
              ChordArcs(drill->m_seqCenterLine, t_chords);
              drill->m_seqCenterLine.Swap(t_chords);
              drill->BuildPathOutline();
              drill->m_seqCenterLine.Swap(t_chords);
            } else {
              drill->BuildPathOutline();
            }
          } else {
            // Drawn tracks are kept as their centre lines, without their width.
            drill->m_seqVertex.Clear();
            drill->m_seqVertex.Append(drill->m_seqCenterLine);
            drill->m_nDCode = 0;
          }
        } else if (!IsFullCircle(drill->m_seqVertex)) {
          RemoveRepeats(drill->m_seqVertex);
        }
        // Kept for the job's life: the room the lists grew into goes back.
        drill->m_seqVertex.ShrinkToFit();
        drill->m_seqCenterLine.ShrinkToFit();
        if (drill->m_seqVertex.Length() < 2) {
          layer->m_seqDrill.Remove(k);
        } else {
          ++k;
        }
      }
    }
  }
}

int CGerberFile::Read(DVJobData& job, const TCamFileRequest& request) {
  m_vecConstructs.clear();
  const int result = ReadFile(job, request);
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
  std::vector<TGerberCmd> records;
  std::string line;
  bool stop = false;
  bool sawData = false;
  while (!stop && file->ReadLine(line)) {
    ++m_nLine;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty()) continue;
    char last = line.back();
    if (last != '*' && last != '%') {
      if (m_strPending.empty()) m_nBlockStartLine = m_nLine;
      m_strPending += line;
      continue;
    }
    std::string text;
    if (m_strPending.empty()) {
      m_nBlockStartLine = m_nLine;
      text = std::move(line);
    } else {
      text = std::move(m_strPending);
      text += line;
      m_strPending.clear();
    }
    m_nBlockEndLine = m_nLine;
    log->WriteText(kBlockBegin);
    log->WriteLine(CLogger::TEST, "Line %d:[%s]", m_nLine, text.c_str());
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
    log->WriteText(kBlockEnd);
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
  FinishContours(job, request);
  return 1;
}
