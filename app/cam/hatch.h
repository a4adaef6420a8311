#pragma once

#include <NCollection_Sequence.hxx>

#include "app/cam/drill.h"
#include "app/cam/edge.h"
#include "app/cam/shared_ptr_s.h"

using DVDrillList = NCollection_Sequence<Handle(DVDrill)>;

/// Parallel hatch lines over a bounding box, one line at a time.
class CHatchLineGenerator {
 public:
  /// Box (top, right, bottom, left), spacing > 0, angle in [0, π).
  void Init(const TBoundRect& box, double spacing, double angle);
  /// Moves to the next line and rebuilds it.
  void NextLine();
  /// The stop test on the current line, before it moves.
  bool IsPastLimit() const;
  const CEdge& Line() const { return *m_line; }

  TPoint2d m_p0;
  TPoint2d m_p1;
  shared_ptr_s<CEdge> m_line;
  double m_fStepX = 0.0;
  double m_fStepY = 0.0;
  double m_fAngle = 0.0;
  double m_fLimit = 0.0;

 private:
  enum Kind { VERTICAL, HORIZONTAL, RISING, FALLING } m_kind = HORIZONTAL;
};

/// Walks the edges of a vertex list: 1, 2, … n − 1.
class CContourEdgeIterator {
 public:
  /// The next edge, or null after the last.
  const CEdge* Next(const DVVertexList& vertices);

 private:
  int m_nLast = 0;
  CEdge m_edge;
};

/// Moves the generator to its next line and collects where it meets the contour.
void CollectHatchPoints(DVVertexList& points, CHatchLineGenerator& generator, const DVVertexList& vertices);
/// Ascending x, or descending y for vertical lines.
void SortHatchPoints(DVVertexList& points, double angle);
/// The inside pieces between neighbouring points, as new two-vertex drills.
void BuildHatchSegments(const DVVertexList& points, DVDrill& drill, DVDrillList& out);
/// Fills the inside of the drill's outline (closed first) with lines at the spacing and
/// angle, alternating in direction; appends them to out. Returns 1; a spacing of 0 or
/// less, or an angle outside [0, π), gives no lines.
int HatchDrill(DVDrillList& out, DVDrill& drill, double spacing, double angle);
