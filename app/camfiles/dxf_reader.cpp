#include "app/camfiles/dxf_reader.h"

#include <cmath>

#include "app/cam/arc.h"
#include "app/cam/drill.h"
#include "app/camfiles/cam_file_open.h"
#include "app/camfiles/camfiles_log.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/number_text.h"
#include "app/camfiles/prj_interface.h"
#include "app/camfiles/stencil_file.h"

namespace {

double Real(const std::string& v) { return camfiles::RealPrefix(v); }
int Int(const std::string& v) { return camfiles::IntPrefix(v); }

TArcData ArcAbout(int sense, const TPoint2d& centre) {
  TArcData a;
  a.nSense = sense;
  a.fCx = centre.x;
  a.fCy = centre.y;
  return a;
}

}  // namespace

CCAMDxfReader::CCAMDxfReader(IPrjSpec* prjSpec) : m_pPrjSpec(prjSpec) {}

CCAMDxfReader::~CCAMDxfReader() = default;

bool CCAMDxfReader::ReadPair() {
  if (m_bEnd) return false;
  std::string codeLine;
  std::string value;
  if (!m_file->ReadLine(codeLine) || !m_file->ReadLine(value)) {
    m_bEnd = true;
    return false;
  }
  m_nCode = Int(codeLine);
  m_strValue = std::move(value);
  if (m_nCode == 8 && m_strValue != m_strLastLayer) {
    m_pPrjSpec->SelectLayerByName(m_strValue);
    m_strLastLayer = m_strValue;
  }
  return true;
}

void CCAMDxfReader::SkipEntity() {
  while (ReadPair() && m_nCode != 0) {
  }
}

void CCAMDxfReader::ReadHeadGroup() {
  switch (m_nCode) {
    case 6: m_head.strLineType = m_strValue; break;
    case 8: m_head.strLayer = m_strValue; break;
    case 39: m_head.fThickness = Real(m_strValue); break;
    case 48: m_head.fLineTypeScale = Real(m_strValue); break;
    case 62: m_head.nColor = Int(m_strValue); break;
    default: break;
  }
}

Handle(DVDrill) CCAMDxfReader::NewContour() { return m_pPrjSpec->CreateDrill2(CAMFILE_DXF, 0); }

void CCAMDxfReader::Attach(const Handle(DVDrill)& drill) {
  if (!drill.IsNull()) AttachDrillToLayer(drill, *m_pLayer);
}

void CCAMDxfReader::ParseLine() {
  m_head.nKind = DXF_LINE;
  TPoint2d a, b;
  while (ReadPair() && m_nCode != 0) {
    switch (m_nCode) {
      case 10: a.x = Real(m_strValue); break;
      case 20: a.y = Real(m_strValue); break;
      case 11: b.x = Real(m_strValue); break;
      case 21: b.y = Real(m_strValue); break;
      default: ReadHeadGroup(); break;
    }
  }
  if (m_bEnd) return;
  Handle(DVDrill) d = NewContour();
  if (d.IsNull()) return;
  d->AddLineVertex(a);
  d->AddLineVertex(b);
  dxf_outline::RemoveRepeats(d->m_seqVertex);
  Attach(d);
}

void CCAMDxfReader::ParseArc() {
  m_head.nKind = DXF_ARC;
  TPoint2d c;
  double r = 0, a1 = 0, a2 = 0;
  while (ReadPair() && m_nCode != 0) {
    switch (m_nCode) {
      case 10: c.x = Real(m_strValue); break;
      case 20: c.y = Real(m_strValue); break;
      case 40: r = Real(m_strValue); break;
      case 50: a1 = Real(m_strValue); break;
      case 51: a2 = Real(m_strValue); break;
      default: ReadHeadGroup(); break;
    }
  }
  if (m_bEnd) return;
  Handle(DVDrill) d = NewContour();
  if (d.IsNull()) return;
  d->AddLineVertex({c.x + r * std::cos(a1 * kDegree), c.y + r * std::sin(a1 * kDegree)});
  d->AddVertex({c.x + r * std::cos(a2 * kDegree), c.y + r * std::sin(a2 * kDegree)}, ArcAbout(SENSE_CCW, c));
  dxf_outline::RemoveRepeats(d->m_seqVertex);
  Attach(d);
}

void CCAMDxfReader::ParseCircle() {
  m_head.nKind = DXF_CIRCLE;
  TPoint2d c;
  double r = 0;
  while (ReadPair() && m_nCode != 0) {
    switch (m_nCode) {
      case 10: c.x = Real(m_strValue); break;
      case 20: c.y = Real(m_strValue); break;
      case 40: r = Real(m_strValue); break;
      default: ReadHeadGroup(); break;
    }
  }
  if (m_bEnd) return;
  Handle(DVDrill) d = NewContour();
  if (d.IsNull()) return;
  d->AddLineVertex({c.x - r, c.y});
  d->AddVertex({c.x - r, c.y}, ArcAbout(SENSE_CW, c));
  dxf_outline::RemoveRepeats(d->m_seqVertex);
  Attach(d);
}

void CCAMDxfReader::ParseSolid() {
  m_head.nKind = DXF_SOLID;
  TPoint2d p[4];
  while (ReadPair() && m_nCode != 0) {
    if (m_nCode >= 10 && m_nCode <= 13) {
      p[m_nCode - 10].x = Real(m_strValue);
    } else if (m_nCode >= 20 && m_nCode <= 23) {
      p[m_nCode - 20].y = Real(m_strValue);
    } else {
      ReadHeadGroup();
    }
  }
  if (m_bEnd) return;
  Handle(DVDrill) d = NewContour();
  if (d.IsNull()) return;
  for (int k : {0, 1, 3, 2, 0}) d->AddLineVertex(p[k]);
  Attach(d);
}

void CCAMDxfReader::ParsePolyline(TDxfPolyline& pl) {
  pl = TDxfPolyline{};
  if (m_strValue == "LWPOLYLINE") {
    m_head.nKind = DXF_LWPOLYLINE;
    bool more = ReadPair();
    // Header groups up to the first vertex (or the next entity).
    while (more && m_nCode != 10 && m_nCode != 0) {
      switch (m_nCode) {
        case 43: pl.fConstWidth = Real(m_strValue); break;
        case 70: pl.nFlags = Int(m_strValue); break;
        default: ReadHeadGroup(); break;
      }
      more = ReadPair();
    }
    while (more && m_nCode == 10) {
      TDxfVertex v;
      v.x = Real(m_strValue);
      more = ReadPair();
      while (more && m_nCode != 10 && m_nCode != 0) {
        switch (m_nCode) {
          case 20: v.y = Real(m_strValue); break;
          case 30: v.z = Real(m_strValue); break;
          case 40: v.fStartWidth = Real(m_strValue); break;
          case 41: v.fEndWidth = Real(m_strValue); break;
          case 42: v.fBulge = Real(m_strValue); break;
          default: ReadHeadGroup(); break;
        }
        more = ReadPair();
      }
      pl.vertices.push_back(v);
    }
    if (pl.fConstWidth != -1) {
      for (TDxfVertex& v : pl.vertices) v.fStartWidth = v.fEndWidth = pl.fConstWidth;
    }
    return;
  }
  m_head.nKind = DXF_POLYLINE;
  while (ReadPair() && m_nCode != 0) {
    switch (m_nCode) {
      case 40: pl.fStartWidth = Real(m_strValue); break;
      case 41: pl.fEndWidth = Real(m_strValue); break;
      case 70: pl.nFlags = Int(m_strValue); break;
      default: ReadHeadGroup(); break;
    }
  }
  while (!m_bEnd && m_nCode == 0 && m_strValue == "VERTEX") {
    TDxfVertex v;
    v.fStartWidth = v.fEndWidth = -1;
    while (ReadPair() && m_nCode != 0) {
      switch (m_nCode) {
        case 10: v.x = Real(m_strValue); break;
        case 20: v.y = Real(m_strValue); break;
        case 30: v.z = Real(m_strValue); break;
        case 40: v.fStartWidth = Real(m_strValue); break;
        case 41: v.fEndWidth = Real(m_strValue); break;
        case 42: v.fBulge = Real(m_strValue); break;
        default: break;
      }
    }
    if (v.fStartWidth == -1) v.fStartWidth = pl.fStartWidth;
    if (v.fEndWidth == -1) v.fEndWidth = pl.fEndWidth;
    pl.vertices.push_back(v);
  }
}

void CCAMDxfReader::ParseInsert(TDxfInsert& ins) {
  m_head.nKind = DXF_INSERT;
  ins = TDxfInsert{};
  while (ReadPair() && m_nCode != 0) {
    switch (m_nCode) {
      case 2: ins.strBlock = m_strValue; break;
      case 10: ins.x = Real(m_strValue); break;
      case 20: ins.y = Real(m_strValue); break;
      case 30: ins.z = Real(m_strValue); break;
      case 41: ins.sx = Real(m_strValue); break;
      case 42: ins.sy = Real(m_strValue); break;
      case 43: ins.sz = Real(m_strValue); break;
      case 50: ins.fRotation = Real(m_strValue); break;
      default: ReadHeadGroup(); break;
    }
  }
}

void CCAMDxfReader::ParseMLineStyle() {
  TDxfMLineStyle style;
  while (ReadPair() && m_nCode != 0) {
    if (m_nCode == 2) style.strName = m_strValue;
    if (m_nCode == 70) style.nFlags = Int(m_strValue);
  }
  m_styles.push_back(style);
}

bool CCAMDxfReader::ParseBlockEntity(TDxfBlockEntity& e) {
  const std::string name = m_strValue;
  if (name == "POLYLINE" || name == "LWPOLYLINE") {
    e.nKind = name == "POLYLINE" ? DXF_POLYLINE : DXF_LWPOLYLINE;
    ParsePolyline(e.polyline);
    return true;
  }
  if (name == "INSERT") {
    e.nKind = DXF_INSERT;
    ParseInsert(e.insert);
    e.insert.z = 0;
    e.insert.sz = 1;
    return true;
  }
  if (name == "CIRCLE") {
    e.nKind = DXF_CIRCLE;
  } else if (name == "ARC") {
    e.nKind = DXF_ARC;
  } else if (name == "LINE") {
    e.nKind = DXF_LINE;
  } else if (name == "SOLID") {
    e.nKind = DXF_SOLID;
  } else {
    SkipEntity();
    return false;
  }
  while (ReadPair() && m_nCode != 0) {
    const double v = Real(m_strValue);
    switch (e.nKind) {
      case DXF_CIRCLE:
      case DXF_ARC:
        if (m_nCode == 10) e.centre.x = v;
        if (m_nCode == 20) e.centre.y = v;
        if (m_nCode == 40) e.fRadius = v;
        if (m_nCode == 50) e.fStartAngle = v;
        if (m_nCode == 51) e.fEndAngle = v;
        break;
      case DXF_LINE:
        if (m_nCode == 10) e.p1.x = v;
        if (m_nCode == 20) e.p1.y = v;
        if (m_nCode == 11) e.p2.x = v;
        if (m_nCode == 21) e.p2.y = v;
        break;
      default:
        if (m_nCode >= 10 && m_nCode <= 13) e.corners[m_nCode - 10].x = v;
        if (m_nCode >= 20 && m_nCode <= 23) e.corners[m_nCode - 20].y = v;
        break;
    }
  }
  return true;
}

void CCAMDxfReader::ParseBlock() {
  TDxfBlock block;
  while (ReadPair() && m_nCode != 0) {
    switch (m_nCode) {
      case 2: block.strName = m_strValue; break;
      case 8: block.strLayer = m_strValue; break;
      case 10: block.x = Real(m_strValue); break;
      case 20: block.y = Real(m_strValue); break;
      case 30: block.z = Real(m_strValue); break;
      case 70: block.nFlags = Int(m_strValue); break;
      default: break;
    }
  }
  while (!m_bEnd && m_strValue != "ENDBLK") {
    TDxfBlockEntity entity;
    if (ParseBlockEntity(entity) && !m_bEnd) block.entities.push_back(std::move(entity));
    // A parser stops at the next group 0 (an entity name); anything else moves on.
    if (!m_bEnd && m_nCode != 0) ReadPair();
  }
  m_blocks.push_back(std::move(block));
}

void CCAMDxfReader::BuildPolyline(const TDxfPolyline& pl) {
  const bool closed = static_cast<uint16_t>(pl.nFlags) == 1;
  Handle(DVDrill) thin = NewContour();
  if (thin.IsNull()) return;
  const size_t n = pl.vertices.size();
  const size_t segments = n == 0 ? 0 : (closed ? n : n - 1);
  for (size_t k = 0; k < segments; ++k) {
    const TDxfVertex& s = pl.vertices[k];
    const TDxfVertex& e = pl.vertices[(k + 1) % n];
    if (s.fStartWidth != 0 || s.fEndWidth != 0) continue;  // banded: goes to the outline
    TPoint2d a{s.x, s.y};
    TPoint2d b{e.x, e.y};
    if (std::fabs(s.fBulge) <= 1e-6) {
      thin->AddLineVertex(a);
      thin->AddLineVertex(b);
    } else {
      CArc arc;
      arc.SetFromBulge(a, b, s.fBulge);
      thin->AddLineVertex(a);
      thin->AddVertex(b, ArcAbout(s.fBulge < 0 ? SENSE_CW : SENSE_CCW, arc.GetCenter()));
    }
  }
  std::vector<dxf_outline::TDxfSidePoint> right, left;
  dxf_outline::BandSidePoints(pl, closed, right, left);
  for (DVVertexList& outline : dxf_outline::BandOutlines(right, left, closed)) {
    Handle(DVDrill) d = NewContour();
    if (d.IsNull()) continue;
    d->m_seqVertex = outline;
    Attach(d);
  }
  dxf_outline::RemoveRepeats(thin->m_seqVertex);
  Attach(thin);
}

int CCAMDxfReader::Read(DVJobData& job, const TCamFileRequest& request) {
  m_file = camfiles::OpenRequestFile(request, false);
  if (!m_file) return 0;
  job.m_nBlockMode = 1;
  job.AddImage();
  Handle(DVLayer) layer = job.GetCurrentImage()->AddLayer();
  m_pLayer = layer.get();
  m_bEnd = false;
  m_bFailed = false;

  auto entityLoop = [&]() {
    ReadPair();
    while (!m_bEnd && !m_bFailed && m_strValue != "ENDSEC") {
      const std::string& v = m_strValue;
      if (v == "LINE") {
        ParseLine();
      } else if (v == "ARC") {
        ParseArc();
      } else if (v == "CIRCLE") {
        ParseCircle();
      } else if (v == "SOLID") {
        ParseSolid();
      } else if (v == "POLYLINE" || v == "LWPOLYLINE") {
        TDxfPolyline pl;
        ParsePolyline(pl);
        if (!m_bEnd) BuildPolyline(pl);
      } else if (v == "INSERT") {
        TDxfInsert ins;
        ParseInsert(ins);
        if (!m_bEnd) ExpandInsert(ins, 0);
      } else if (v == "MLINE") {
        ParseMLine();
      } else if (v == "TEXT") {
        Log()->WriteLine(CLogger::WARNING, "The Dxf file exist \"TEXT\" entity.");
        ReadPair();
        continue;
      } else {
        ReadPair();
        continue;
      }
      if (m_bEnd) {
        Log()->WriteLine(CLogger::ERROR, "The Dxf file \"%s\" ends inside an entity.", request.strFileName.c_str());
        m_bFailed = true;
      }
    }
  };

  while (!m_bFailed && ReadPair()) {
    if (m_strValue == "BLOCKS") {
      ReadPair();
      while (!m_bEnd && m_strValue != "ENDSEC") {
        if (m_strValue == "BLOCK") {
          ParseBlock();
          if (m_bEnd) {
            Log()->WriteLine(CLogger::ERROR, "The Dxf file \"%s\" ends inside a block.", request.strFileName.c_str());
            m_bFailed = true;
            break;
          }
        }
        ReadPair();
      }
    } else if (m_strValue == "OBJECTS") {
      ReadPair();
      while (!m_bEnd && m_strValue != "ENDSEC") {
        if (m_strValue == "MLINESTYLE") {
          ParseMLineStyle();
        } else {
          ReadPair();
        }
      }
    } else if (m_strValue == "ENTITIES") {
      entityLoop();
    }
  }
  if (m_bMLine == 1) BuildMLines();
  CleanImportedContours(job);
  m_file.reset();
  return m_bFailed ? 0 : 1;
}
