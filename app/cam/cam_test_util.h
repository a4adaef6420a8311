#pragma once

// Helpers for the CAM model's tests: vertex lists from point tables and a log capture.

#include <initializer_list>
#include <string>

#include "app/cam/poly_vertex.h"
#include "app/shell/core/logger.h"

struct TV {
  double x, y;
  int sense = SENSE_LINE;
  double cx = 0, cy = 0;
};

inline DVVertexList MakeList(std::initializer_list<TV> vs) {
  DVVertexList list;
  for (const TV& v : vs) list.Append(DVPolyVertex(TPoint2d{v.x, v.y}, TArcData{v.sense, v.cx, v.cy}));
  return list;
}

/// Axis-aligned square from (x0, y0) with the given side, counter-clockwise unless cw.
inline DVVertexList Square(double x0, double y0, double side, bool cw = false) {
  if (cw) return MakeList({{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}, {x0, y0}});
  return MakeList({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}});
}

/// Collects what the program logger writes while it lives.
class CLogCapture : public ICustomOutputDest {
 public:
  CLogCapture() {
    m_flags = CLogger::GetInstance()->OutputFlags();
    CLogger::GetInstance()->SetSink(this);
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_SINK);
  }
  ~CLogCapture() override {
    CLogger::GetInstance()->SetSink(nullptr);
    CLogger::GetInstance()->SetOutputFlags(m_flags);
  }
  void output(const std::string& text, int) override { m_text += text; }
  bool Contains(const std::string& s) const { return m_text.find(s) != std::string::npos; }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
  uint32_t m_flags = 0;
};

#include <cmath>

#include "app/cam/edge.h"

/// Signed area of a closed contour, arcs exact (chord polygon plus circular segments).
inline double ContourArea(const DVVertexList& list) {
  double area = 0.0;
  for (int i = 1; i < list.Length(); ++i) {
    const TPoint2d& a = list.Point(i);
    const DVPolyVertex& b = list.Value(i + 1);
    area += (a.x * b.pt.y - b.pt.x * a.y) / 2;
    if (!b.IsArc()) continue;
    const CEdge e = CEdge::FromVertexArc(a, b.pt, b.arc);
    const CCircArc* c = e.Circular();
    const double r = c->GetRadius();
    const double t = c->GetSweep();
    const double segment = r * r * (t - std::sin(t)) / 2;
    area += b.arc.nSense == SENSE_CCW ? segment : -segment;
  }
  return area;
}

/// The same area from a dense polyline: every arc cut into `steps` chords.
inline double TessellatedArea(const DVVertexList& list, int steps) {
  double area = 0.0;
  auto add = [&area](const TPoint2d& a, const TPoint2d& b) { area += (a.x * b.y - b.x * a.y) / 2; };
  for (int i = 1; i < list.Length(); ++i) {
    const TPoint2d a = list.Point(i);
    const DVPolyVertex& b = list.Value(i + 1);
    if (!b.IsArc()) {
      add(a, b.pt);
      continue;
    }
    const CEdge e = CEdge::FromVertexArc(a, b.pt, b.arc);
    const CCircArc* c = e.Circular();
    const TPoint2d o = c->GetCentre();
    const double r = c->GetRadius();
    const double a0 = std::atan2(a.y - o.y, a.x - o.x);
    const double sweep = c->GetSweep() * (b.arc.nSense == SENSE_CW ? -1 : 1);
    TPoint2d prev = a;
    for (int k = 1; k <= steps; ++k) {
      const double ang = a0 + sweep * k / steps;
      const TPoint2d q{o.x + r * std::cos(ang), o.y + r * std::sin(ang)};
      add(prev, q);
      prev = q;
    }
  }
  return area;
}
