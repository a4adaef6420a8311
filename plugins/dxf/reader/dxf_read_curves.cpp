// Entities built from repeated groups: POLYLINE with its VERTEX and SEQEND entities,
// LWPOLYLINE, SPLINE and HATCH, whose boundary paths become outlines as they are read.
#include "plugins/dxf/reader/dxf_entity_reader.h"

namespace {

// Boundary path counters start here, so no outline completes before a count arrives.
constexpr int32_t kNoCount = 100000;

}  // namespace

// Reads the POLYLINE header and leaves the placed entity in m_doc.curPolyline, where ReadVertex
// appends the VERTEX entities that follow until ReadSeqEnd clears it.
bool DxfEntityReader::ReadPolyline() {
  // Cleared first, so that a read that fails does not leave later vertices going to the previous
  // polyline.
  m_doc.curPolyline = nullptr;
  auto e = std::make_unique<CDxfEntPolyline>(&m_doc);
  CDxfEntPolyline& r = *e;
  auto take = [&](const DxfItem& p) {
    switch (p.code) {
      case 30: r.elevation = DxfToReal(p); break;
      case 40: r.startWidth = DxfToReal(p); break;
      case 41: r.endWidth = DxfToReal(p); break;
      case 70: {
        // Flags of repeated 70 groups add up.
        const int32_t v = DxfToInt(p);
        // Each flag stays once set: 70 groups of 1 and 8 give closed and is3d, just as a single 9
        // does.
        r.closed = r.closed || (v & 1);
        r.curveFit = r.curveFit || (v & 2);
        r.splineFit = r.splineFit || (v & 4);
        r.is3d = r.is3d || (v & 8);
        r.isMesh = r.isMesh || (v & 16);
        r.meshClosedN = r.meshClosedN || (v & 32);
        r.isPolyface = r.isPolyface || (v & 64);
        r.ltContinuous = r.ltContinuous || (v & 128);
        break;
      }
      case 71: r.meshM = DxfToInt(p); break;
      case 72: r.meshN = DxfToInt(p); break;
      case 73: r.smoothM = DxfToInt(p); break;
      case 74: r.smoothN = DxfToInt(p); break;
      case 75: r.smoothType = DxfToInt(p); break;
      default: break;
    }
    return true;
  };
  if (!ReadEntity(std::move(e), take)) return false;
  // The entity is reached through m_placed, since e no longer holds it after the move. When
  // m_placed is null, curPolyline is null too and the vertices that follow are read but dropped.
  m_doc.curPolyline = static_cast<CDxfEntPolyline*>(m_placed);
  return true;
}

bool DxfEntityReader::ReadVertex() {
  // A vertex carries no common groups of its own: its layer and the like are not read.
  // Widths it does not give are the polyline's default widths (40, 41).
  CVertex v;
  if (m_doc.curPolyline != nullptr) {
    v.startWidth = m_doc.curPolyline->startWidth;
    v.endWidth = m_doc.curPolyline->endWidth;
  }
  for (DxfItem*& p = m_doc.cursor; p != nullptr; p = CDxfDoc::NextPair(p)) {
    m_doc.Progress(1, 0);
    const DxfItem& g = *p;
    switch (g.code) {
      case 0:
        // The code-0 pair belongs to the next entity. Stepping back leaves it for ReadEntityRun,
        // whose loop advances once before it looks again; without this the next entity would be
        // skipped.
        p = CDxfDoc::PrevPair(p);
        // The vertex is stored at its end, when all its groups have been read; one that belongs to
        // no polyline is dropped.
        if (m_doc.curPolyline != nullptr) m_doc.curPolyline->vertices.Append(std::make_unique<CVertex>(v));
        return true;
      case 10: v.x = DxfToReal(g); break;
      case 20: v.y = DxfToReal(g); break;
      case 30: v.z = DxfToReal(g); break;
      case 40: v.startWidth = DxfToReal(g); break;
      case 41: v.endWidth = DxfToReal(g); break;
      case 42: v.bulge = DxfToReal(g); break;
      case 50: v.tangent = DxfToReal(g); break;
      case 70: {
        const int32_t f = DxfToInt(g);
        v.fitExtra = v.fitExtra || (f & 1);
        v.fitTangent = v.fitTangent || (f & 2);
        v.splineExtra = v.splineExtra || (f & 8);
        v.splineFrame = v.splineFrame || (f & 16);
        v.poly3d = v.poly3d || (f & 32);
        v.mesh3d = v.mesh3d || (f & 64);
        v.polyfaceVertex = v.polyfaceVertex || (f & 128);
        break;
      }
      case 71: v.index1 = DxfToInt(g); break;
      case 72: v.index2 = DxfToInt(g); break;
      case 73: v.index3 = DxfToInt(g); break;
      case 74: v.index4 = DxfToInt(g); break;
      case 91: v.vertexId = DxfToInt(g); break;
      default: break;
    }
  }
  return EndedInside();
}

// Closes the vertex list and passes over the groups of the SEQEND itself. The SEQEND after the
// attributes of an INSERT takes this way too.
bool DxfEntityReader::ReadSeqEnd() {
  m_doc.curPolyline = nullptr;
  for (DxfItem*& p = m_doc.cursor; p != nullptr; p = CDxfDoc::NextPair(p)) {
    m_doc.Progress(1, 0);
    if (p->code == 0) {
      p = CDxfDoc::PrevPair(p);
      return true;
    }
  }
  return EndedInside();
}

// The vertices come in the entity's own groups: each 10 starts one, and 20, 40, 41 and 42 fill in
// the latest. The number in 90 is stored but does not size anything here.
bool DxfEntityReader::ReadLwPolyline() {
  auto e = std::make_unique<CDxfEntLWPolyline>(&m_doc);
  CDxfEntLWPolyline& r = *e;
  CVertex* vertex = nullptr;  // the vertex of the last 10 group
  return ReadEntity(std::move(e), [&](const DxfItem& p) {
    switch (p.code) {
      case 10:
        vertex = r.AddVertex();
        vertex->x = DxfToReal(p);
        break;
      case 20:
        if (vertex) vertex->y = DxfToReal(p);
        break;
      case 40:
        if (vertex) vertex->startWidth = DxfToReal(p);
        break;
      case 41:
        if (vertex) vertex->endWidth = DxfToReal(p);
        break;
      case 42:
        if (vertex) {
          vertex->bulge = DxfToReal(p);
          if (vertex->bulge != 0.0) ++r.arcCount;
        }
        break;
      case 38: r.elevation = DxfToReal(p); break;
      case 43: r.constWidth = DxfToReal(p); break;
      case 70: r.closed = (DxfToInt(p) & 1) != 0; break;
      case 90: r.vertexCount = DxfToInt(p); break;
      default: break;
    }
    return true;
  });
}

bool DxfEntityReader::ReadSpline() {
  auto e = std::make_unique<CDxfEntSpline>(&m_doc);
  CDxfEntSpline& r = *e;
  // Running indices of knots, control points and fit points; a repeated count group
  // does not move them back.
  int64_t knot = -1;
  int64_t ctrl = -1;
  int64_t fit = -1;
  int64_t weight = -1;
  // Values are stored by running index, and one outside the current size of its array is ignored.
  // With 8 knots, indices 0 to 7 are stored and a ninth 40 group is not.
  auto inside = [](int64_t i, size_t n) { return i >= 0 && static_cast<uint64_t>(i) < n; };
  return ReadEntity(std::move(e), [&](const DxfItem& p) {
    switch (p.code) {
      case 72: {
        const int32_t n = DxfToInt(p);
        if (!CheckCount(p, n, "knots")) return false;
        r.knotCount = n;
        r.SetKnotCount(n);
        break;
      }
      case 73: {
        const int32_t n = DxfToInt(p);
        if (!CheckCount(p, n, "control points")) return false;
        r.ctrlCount = n;
        r.SetCtrlCount(n);
        break;
      }
      case 74: {
        const int32_t n = DxfToInt(p);
        if (!CheckCount(p, n, "fit points")) return false;
        r.fitCount = n;
        r.SetFitCount(n);
        break;
      }
      case 40:
        if (inside(++knot, r.knots.size())) r.knots[static_cast<size_t>(knot)] = DxfToReal(p);
        break;
      case 10:
        // The 10 group opens the next control point; 20 and 30 use the same index, so they must
        // follow their 10.
        if (inside(++ctrl, r.ctrlPoints.size())) r.ctrlPoints[static_cast<size_t>(ctrl)].x = DxfToReal(p);
        break;
      case 20:
        if (inside(ctrl, r.ctrlPoints.size())) r.ctrlPoints[static_cast<size_t>(ctrl)].y = DxfToReal(p);
        break;
      case 30:
        if (inside(ctrl, r.ctrlPoints.size())) r.ctrlPoints[static_cast<size_t>(ctrl)].z = DxfToReal(p);
        break;
      case 11:
        if (inside(++fit, r.fitPoints.size())) r.fitPoints[static_cast<size_t>(fit)].x = DxfToReal(p);
        break;
      case 21:
        if (inside(fit, r.fitPoints.size())) r.fitPoints[static_cast<size_t>(fit)].y = DxfToReal(p);
        break;
      case 31:
        if (inside(fit, r.fitPoints.size())) r.fitPoints[static_cast<size_t>(fit)].z = DxfToReal(p);
        break;
      case 12: r.startTangent.x = DxfToReal(p); break;
      case 22: r.startTangent.y = DxfToReal(p); break;
      case 32: r.startTangent.z = DxfToReal(p); break;
      case 13: r.endTangent.x = DxfToReal(p); break;
      case 23: r.endTangent.y = DxfToReal(p); break;
      case 33: r.endTangent.z = DxfToReal(p); break;
      case 41:
        // One weight per control point, in their order; a point without one weighs 1.
        r.weight = DxfToReal(p);
        // The list is created at the first 41. With four control points and the weights 0.5 and 2,
        // it ends as 0.5, 2, 1, 1.
        if (r.weights.empty()) r.weights.assign(r.ctrlPoints.size(), 1.0);
        if (inside(++weight, r.weights.size())) r.weights[static_cast<size_t>(weight)] = r.weight;
        break;
      case 42: r.knotTol = DxfToReal(p); break;
      case 43: r.ctrlTol = DxfToReal(p); break;
      case 44: r.fitTol = DxfToReal(p); break;
      case 70: {
        const int32_t v = DxfToInt(p);
        r.closed = r.closed || (v & 1);
        r.periodic = r.periodic || (v & 2);
        r.rational = r.rational || (v & 4);
        r.planar = r.planar || (v & 8);
        r.linear = r.linear || (v & 16);
        break;
      }
      case 71: r.degree = DxfToInt(p); break;
      default: break;
    }
    return true;
  });
}

namespace {

// Turns the boundary paths of one HATCH into outlines while its groups are read. Only
// the straight parts of a path give vertices: curved edges are counted as edges but
// add none.
class HatchPathBuilder {
 public:
  HatchPathBuilder(CDxfEntHatch& hatch, const CDxfDoc& doc) : m_hatch(hatch), m_doc(doc) {}

  // Feeds one group to the path state. Some codes change their meaning with m_path, which 92 sets,
  // so the groups must arrive in file order.
  void Take(const DxfItem& p) {
    switch (p.code) {
      case 2: m_hatch.patternName = DxfCutText(m_doc.DecodeText(p), kDxfPatternNameMax); break;
      case 10: m_a.x = DxfToReal(p); break;
      case 20:
        m_a.y = DxfToReal(p);
        // Without bulges the y value completes a vertex; with them it waits for the 42 that
        // follows. The elevation point comes before the paths, while m_path is kNoPath, and adds
        // none.
        if (m_path == kPolylinePath && !m_hasBulge) AddPolylineVertex(0.0);
        break;
      case 11: m_b.x = DxfToReal(p); break;
      case 21:
        m_b.y = DxfToReal(p);
        if (m_path == kEdgePath && m_edgeType == 1) {
          m_outline.AddVertex(m_a);
          m_outline.AddVertex(m_b);
          // Back to 0, so that another 21 group before the next 72 does not count as a second
          // line.
          m_edgeType = 0;
          EndEdge();
        }
        break;
      case 23:
        // The end tangent closes a spline edge.
        m_edgeType = 0;
        EndEdge();
        break;
      case 41: m_hatch.patternScale = DxfToReal(p); break;
      case 42:
        if (m_path == kPolylinePath && m_hasBulge) AddPolylineVertex(DxfToReal(p));
        break;
      case 52: m_hatch.patternAngle = DxfToReal(p); break;
      case 70: m_hatch.solidFill = DxfToInt(p) != 0; break;
      case 71: m_hatch.associative = DxfToInt(p) != 0; break;
      case 72:
        if (m_path == kPolylinePath)
          m_hasBulge = DxfToInt(p) != 0;
        else if (m_path == kEdgePath)
          m_edgeType = DxfToInt(p);
        break;
      case 73:
        // Group 73 is the closed flag of a polyline path, but the last group of an arc (2) or
        // ellipse (3) edge, which it therefore ends.
        if (m_path == kPolylinePath) {
          m_closed = DxfToInt(p) != 0;
        } else if (m_path == kEdgePath && (m_edgeType == 2 || m_edgeType == 3)) {
          m_edgeType = 0;
          EndEdge();
        }
        break;
      case 75: m_hatch.hatchStyle = DxfToInt(p); break;
      case 76: m_hatch.patternType = DxfToInt(p); break;
      case 77: m_hatch.patternDouble = DxfToInt(p) != 0; break;
      case 78: m_hatch.patternLineCount = DxfToInt(p); break;
      case 91: m_hatch.pathCount = DxfToInt(p); break;
      case 92:
        // Bit 2 marks a polyline path: 3 gives kPolylinePath, 1 gives kEdgePath. The flags are
        // reset here and not at 93, because in a polyline path 72 and 73 come before the count.
        m_path = (DxfToInt(p) & 2) ? kPolylinePath : kEdgePath;
        m_hasBulge = false;
        m_closed = false;
        break;
      case 93:
        // A path whose count was never reached leaves no outline: its points go here.
        m_outline.Clear();
        // Setting the counter to 0 lets the path complete when it reaches the count. A count of 0
        // is not met, as the counter is raised before the comparison.
        if (m_path == kPolylinePath) {
          m_vertexCount = DxfToInt(p);
          m_vertexCounter = 0;
        } else if (m_path == kEdgePath) {
          m_edgeCount = DxfToInt(p);
          m_edgeCounter = 0;
          m_edgeType = 0;
        }
        break;
      default: break;
    }
  }

 private:
  enum PathKind { kNoPath, kPolylinePath, kEdgePath };

  // Adds m_a as a vertex and completes the path at the last one: with a count of 4, the fourth
  // call makes the outline. Points that arrive later raise the counter past the count and complete
  // nothing.
  void AddPolylineVertex(double bulge) {
    m_outline.AddVertex(m_a, 0, bulge, 0);
    if (++m_vertexCounter == m_vertexCount) {
      Complete(m_closed);
      // A 42 group after the last vertex must not add another one.
      m_hasBulge = false;
    }
  }

  // Counts an edge of whatever kind, so a path of three lines and one arc with a count of 4
  // completes at its fourth edge, though just the lines gave vertices.
  void EndEdge() {
    if (++m_edgeCounter == m_edgeCount) {
      // An edge path that ends where it began repeats its first point as its last vertex.
      Complete(false);
      m_edgeCounter = kNoCount;
    }
  }

  // Copies the collected vertices into a new loop of the hatch and empties m_outline for the next
  // path. A path made just of curved edges gives a loop without vertices.
  void Complete(bool closed) {
    CItemPline* loop = m_hatch.loops.AddNew(0);
    for (CGeVertex* v = m_outline.First(); v != nullptr; v = v->NextVertex()) loop->AppendVertexCopy(*v);
    loop->SetClosed(closed);
    m_outline.Clear();
  }

  CDxfEntHatch& m_hatch;
  const CDxfDoc& m_doc;
  PathKind m_path = kNoPath;
  bool m_hasBulge = false;
  bool m_closed = false;
  int32_t m_vertexCount = 0;
  int32_t m_vertexCounter = kNoCount;
  int32_t m_edgeCount = 0;
  int32_t m_edgeCounter = kNoCount;
  int32_t m_edgeType = 0;
  CGePoint m_a;
  CGePoint m_b;
  CGePolyline m_outline;
};

}  // namespace

bool DxfEntityReader::ReadHatch() {
  auto e = std::make_unique<CDxfEntHatch>(&m_doc);
  // The builder takes a reference to the entity, so it is made while e still owns it; the move
  // below hands over ownership and leaves the object where it is.
  HatchPathBuilder builder(*e, m_doc);
  return ReadEntity(std::move(e), [&](const DxfItem& p) {
    builder.Take(p);
    return true;
  });
}
