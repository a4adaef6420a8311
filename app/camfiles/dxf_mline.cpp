// Multilines of the CAM DXF reader: element polylines read with each MLINE, contours
// built at the end of the file with the end caps of their styles.
#include <array>

#include "app/cam/drill.h"
#include "app/camfiles/dxf_reader.h"
#include "app/camfiles/number_text.h"

namespace {

// Bounds of the arrays a multiline's counts may ask for.
constexpr int kMaxMLineCount = 100000;

// Data of one multiline vertex. Entry k of params belongs to element k, in the order the file
// gives the elements at this vertex.
struct TMLineVertex {
  TPoint2d pos, dir, mitre;
  std::vector<std::array<double, 3>> params;
  std::vector<int> counts;  // values given per element (the first three are kept)
};

// The centre is the midpoint of a and b, so the cap is a half circle whose diameter is the gap
// between two element ends. With a at (0,0) and b at (0,2) the centre is (0,1) and the radius 1.
TArcData CwAbout(const TPoint2d& a, const TPoint2d& b) {
  TArcData arc;
  arc.nSense = SENSE_CW;
  arc.fCx = (a.x + b.x) / 2;
  arc.fCy = (a.y + b.y) / 2;
  return arc;
}

}  // namespace

void CCAMDxfReader::ParseMLine() {
  m_head.nKind = DXF_MLINE;
  TDxfMLine ml;
  int vertexCount = 0;
  bool more = ReadPair();
  // The header runs up to the first group 11, which carries the x of the first vertex. Group 0
  // here means a multiline without vertices.
  while (more && m_nCode != 11 && m_nCode != 0) {
    switch (m_nCode) {
      case 2: ml.strStyle = m_strValue; break;
      case 71: ml.nFlags = camfiles::IntPrefix(m_strValue); break;
      case 72: vertexCount = camfiles::IntPrefix(m_strValue); break;
      case 73: ml.nElements = camfiles::IntPrefix(m_strValue); break;
      default: ReadHeadGroup(); break;
    }
    more = ReadPair();
  }
  std::vector<TMLineVertex> vertices;
  while (more && m_nCode == 11) {
    TMLineVertex v;
    v.pos.x = camfiles::RealPrefix(m_strValue);
    more = ReadPair();
    while (more && m_nCode != 11 && m_nCode != 0) {
      const double value = camfiles::RealPrefix(m_strValue);
      switch (m_nCode) {
        case 21: v.pos.y = value; break;
        case 12: v.dir.x = value; break;
        case 22: v.dir.y = value; break;
        case 13: v.mitre.x = value; break;
        case 23: v.mitre.y = value; break;
        case 74:
          if (v.params.size() < static_cast<size_t>(kMaxMLineCount)) {
            v.params.push_back({0, 0, 0});
            v.counts.push_back(0);
          }
          break;
        case 41:
          // A value before the first group 74 has no element to belong to and is dropped, as are
          // values after an element's third.
          if (!v.params.empty() && v.counts.back() < 3) v.params.back()[static_cast<size_t>(v.counts.back()++)] = value;
          break;
        default: break;
      }
      more = ReadPair();
    }
    vertices.push_back(std::move(v));
  }
  // Nothing is stored for a cut-off multiline; Read reports the failure from m_bEnd.
  if (!more) return;  // the data ended inside the entity
  (void)vertexCount;
  // The element count comes from the file, so it is brought into range before it sizes an array; a
  // negative count gives no elements.
  const int elements = std::min(std::max(ml.nElements, 0), kMaxMLineCount);
  ml.elements.assign(static_cast<size_t>(elements), {});
  // With fewer than two vertices the element lists stay empty, though the multiline is still
  // stored.
  if (vertices.size() >= 2) {
    for (const TMLineVertex& v : vertices) {
      for (int k = 0; k < elements; ++k) {
        // An element without values at this vertex gets zeros and so passes through the vertex
        // position itself.
        const auto p = static_cast<size_t>(k) < v.params.size() ? v.params[static_cast<size_t>(k)]
                                                                : std::array<double, 3>{0, 0, 0};
        // The first value moves the point along the mitre, the second along the segment. Position
        // (10,0), mitre (0,1), direction (1,0) and values 2 and 0 give (10,2).
        ml.elements[static_cast<size_t>(k)].push_back(
            {v.pos.x + p[0] * v.mitre.x + p[1] * v.dir.x, v.pos.y + p[0] * v.mitre.y + p[1] * v.dir.y});
      }
    }
  }
  m_mlines.push_back(std::move(ml));
  m_bMLine = 1;
}

// Runs after all sections are read, because a style may stand later in the file than the
// multilines that name it.
void CCAMDxfReader::BuildMLines() {
  for (const TDxfMLine& ml : m_mlines) {
    int styleFlags = -1;
    // When two styles share a name, the first one read is used.
    for (const TDxfMLineStyle& s : m_styles) {
      if (s.strName == ml.strStyle) {
        styleFlags = s.nFlags;
        break;
      }
    }
    // Without its style the multiline is drawn as its open elements.
    if (styleFlags < 0) styleFlags = 0;
    const bool closed = ml.nFlags == 2 || ml.nFlags == 3;
    auto forward = [](DVDrill& d, const std::vector<TPoint2d>& pts) {
      for (const TPoint2d& p : pts) d.AddLineVertex(p);
    };
    auto backward = [](DVDrill& d, const std::vector<TPoint2d>& pts) {
      for (auto it = pts.rbegin(); it != pts.rend(); ++it) d.AddLineVertex(*it);
    };
    auto element = [&](const std::vector<TPoint2d>& pts, bool close) {
      Handle(DVDrill) d = NewContour();
      if (d.IsNull()) return;
      forward(*d, pts);
      // Repeating the first point draws the closing segment.
      if (close && !pts.empty()) d->AddLineVertex(pts.front());
      Attach(d);
    };
    if (closed || styleFlags < 4) {
      for (const auto& pts : ml.elements) element(pts, closed);
      continue;
    }
    const size_t n = ml.elements.size();
    // Inner elements have no caps and become contours of their own. Writing k + 1 < n keeps the
    // unsigned arithmetic from wrapping when n is 0.
    for (size_t k = 1; k + 1 < n; ++k) element(ml.elements[k], false);
    // A single element is the first and the last at once.
    if (n == 0) continue;
    const auto& e0 = ml.elements.front();
    const auto& el = ml.elements.back();
    if (e0.empty() || el.empty()) continue;
    Handle(DVDrill) d = NewContour();
    if (d.IsNull()) continue;
    const TPoint2d e0First = e0.front(), e0Last = e0.back(), elFirst = el.front(), elLast = el.back();
    // The first and last elements form one contour, joined where a cap is wanted. The combined
    // cases are sums: 272 is 256 + 16, 320 is 256 + 64, 1040 is 1024 + 16 and 1088 is 1024 + 64.
    switch (styleFlags) {
      case 16:
        // Running the last element backward ends at its first point, so the next line is the start
        // cap and the far end stays open.
        backward(*d, el);
        d->AddLineVertex(e0First);
        forward(*d, e0);
        break;
      case 64:
        backward(*d, el);
        d->AddVertex(e0First, CwAbout(elFirst, e0First));
        forward(*d, e0);
        break;
      // Here the join from the end of the first element to the end of the last is the straight end
      // cap; the start stays open.
      case 256: forward(*d, e0); backward(*d, el); break;
      case 272:
        forward(*d, e0);
        backward(*d, el);
        d->AddLineVertex(e0First);
        break;
      case 320:
        forward(*d, e0);
        backward(*d, el);
        d->AddVertex(e0First, CwAbout(elFirst, e0First));
        break;
      case 1024:
      case 1040:
      case 1088:
        forward(*d, e0);
        d->AddVertex(elLast, CwAbout(e0Last, elLast));
        backward(*d, el);
        if (styleFlags == 1040) d->AddLineVertex(e0First);
        if (styleFlags == 1088) d->AddVertex(e0First, CwAbout(elFirst, e0First));
        break;
      default: continue;
    }
    Attach(d);
  }
}
