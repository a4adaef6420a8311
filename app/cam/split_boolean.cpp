// The splitter's generic entry: a grid of blocks enlarged by the overlap, contours that
// cross a border cut with the polygon boolean calculator into the pieces inside each
// block they touch. Arcs stay arcs.
#include <cmath>

#include "app/cam/edge.h"
#include "app/cam/poly_bool_calc.h"
#include "app/cam/split_block.h"
#include "app/shell/core/logger.h"

namespace {

// Slack for containment: a contour that passes a block's border by no more than this still counts
// as inside, so rounding does not cause a cut.
constexpr double kBooleanInside = 1e-6;
// Depth two rectangles must share before they count as overlapping. With a block starting at x =
// 10, a contour ending at 10.0004 is left out and one ending at 10.001 is taken.
constexpr double kBooleanOverlapBy = 5e-4;

// ex and ey enlarge b on both sides of their axis; SplitAvoidingSplices passes the permitted
// overhang through them.
bool BooleanWithin(const TBoundRect& d, const TBoundRect& b, double ex, double ey) {
  return d.fMinX >= b.fMinX - ex && d.fMaxX <= b.fMaxX + ex && d.fMinY >= b.fMinY - ey && d.fMaxY <= b.fMaxY + ey;
}

bool OverlapsBy(const TBoundRect& d, const TBoundRect& b) {
  return d.fMinX < b.fMaxX - kBooleanOverlapBy && d.fMaxX > b.fMinX + kBooleanOverlapBy &&
         d.fMinY < b.fMaxY - kBooleanOverlapBy && d.fMaxY > b.fMinY + kBooleanOverlapBy;
}

// A line along a block border has no depth across it and would fail OverlapsBy on both sides.
// Widening is symmetric, so the centre stays put, and a diagonal contour is left unchanged.
void BooleanWidenFlat(TBoundRect& d, double byX, double byY) {
  if (d.fMaxY - d.fMinY <= 0.001) d.fMinY -= byY, d.fMaxY += byY;
  if (d.fMaxX - d.fMinX <= 0.001) d.fMinX -= byX, d.fMaxX += byX;
}

// Other kinds of meeting point, such as IPT_INCUT, do not switch between inside and outside, so
// the walk in BreakDrill steps over them.
bool IsCrossing(const CInterPoint& p) { return p.nType2 == IPT_OUT || p.nType2 == IPT_IN; }

// Straight segment, arc or circle from a to b with b's arc data; a circle when an arc's
// ends coincide.
CEdge EdgeTo(const DVPolyVertex& a, const DVPolyVertex& b) { return CEdge::FromVertexArc(a.pt, b.pt, b.arc); }

// Whether two pieces of a contour run over each other.
bool Retraces(const CEdge& s, const CEdge& t) {
  if (s.m_pSegment && t.m_pSegment) return s.m_pSegment->Relation(*t.m_pSegment, 1e-6) != 0;
  if (s.m_pArc && t.m_pArc) return s.m_pArc->Relation(*t.m_pArc, 5e-4) != 0;
  if (s.m_pCircle && t.m_pCircle) return s.m_pCircle->Relation(*t.m_pCircle, 5e-4) != 0;
  return false;
}

}  // namespace

// Contours that are null or have fewer than two vertices are dropped here, so the later steps can
// rely on at least one edge. The caller's contours are not altered: the steps below replace
// entries of the working list.
int CFPCSplitBlock::Split(DVBlockData& data, const TSplitDrills& drills) {
  TDrillVector working;
  for (const Handle(DVDrill)& d : drills) {
    if (!d.IsNull() && d->m_seqVertex.Length() >= 2) working.push_back(d);
  }
  if (m_nBreakOverlap) BreakOverlapSegments(working);
  return m_nAvoidSplice ? SplitAvoidingSplices(data, working) : SplitBreakingBorders(data, working);
}

// Each edge is compared with the edges of the current run; when it retraces one, the run ends at
// the edge's start vertex and a new run begins there. For (0,0), (10,0), (5,0) the second edge
// runs back over the first, giving the pieces (0,0)-(10,0) and (10,0)-(5,0).
void CFPCSplitBlock::BreakOverlapSegments(TDrillVector& working) {
  TDrillVector kept, made;
  int modified = 0;
  for (const Handle(DVDrill)& k : working) {
    const int count = k->m_nDCode >= 4 ? k->m_seqCenterLine.Length() : k->m_seqVertex.Length();
    const DVVertexList& p = k->m_seqVertex;
    if (k->m_nLayerId == SPLIT_MARK_LAYER || count <= 2 || p.Length() <= 2) {
      kept.push_back(k);
      continue;
    }
    std::vector<DVPolyVertex> run = {p.Value(1), p.Value(2)};
    bool split = false;
    auto emit = [&] {
      Handle(DVDrill) piece = NewDrill(k->m_nLayerId);
      for (const DVPolyVertex& v : run) piece->m_seqVertex.Append(v);
      piece->m_nLocateModule = k->m_nLocateModule;
      made.push_back(piece);
    };
    for (int j = 3; j <= p.Length(); ++j) {
      const CEdge s = EdgeTo(p.Value(j - 1), p.Value(j));
      for (std::size_t i = 1; i < run.size(); ++i) {
        if (!Retraces(s, EdgeTo(run[i - 1], run[i]))) continue;
        emit();
        split = true;
        // The shared vertex may still carry the arc of the edge before it. That does no harm in
        // the comparisons, because EdgeTo reads the arc of an edge's second vertex.
        run = {p.Value(j - 1)};
        break;
      }
      run.push_back(p.Value(j));
    }
    if (split) {
      // The last run holds at least two vertices, since the edge that caused a split is always
      // added after the restart.
      emit();
      ++modified;
    } else {
      kept.push_back(k);
    }
  }
  // Pieces go behind the untouched contours, so a split contour loses its place in the order.
  kept.insert(kept.end(), made.begin(), made.end());
  working.swap(kept);
  if (modified) {
    CLogger::GetInstance()->WriteLine(
        CLogger::INFO, "Break drill(s) with overlap segments before split block: %d drill(s) modified.\n", modified);
  }
}

int CFPCSplitBlock::SplitBreakingBorders(DVBlockData& data, TDrillVector& working) {
  TSplitDrills all;
  for (const Handle(DVDrill)& d : working) all.Append(d);
  TBoundRect extent;
  for (const Handle(DVDrill)& d : working) {
    const TBoundRect r = DrillRect(d);
    extent.Widen(r.fMinX, r.fMinY);
    extent.Widen(r.fMaxX, r.fMaxY);
  }
  // The negated comparisons also catch block sizes that are not numbers. An empty result counts as
  // success, with zero columns and rows.
  if (extent.IsEmpty() || !(m_fBlockWidth > 1e-6) || !(m_fBlockHeight > 1e-6)) {
    data.m_fBlockWidth = m_fBlockWidth;
    data.m_fBlockHeight = m_fBlockHeight;
    data.m_nColumns = data.m_nRows = 0;
    return 1;
  }
  const TGrid g = LayOutGrid(extent, 0.001);
  // A negative column count means the grid was refused; this returns before any of the grid's
  // fields in data are set.
  if (g.columns < 0) return RefuseGrid();
  data.m_fBlockWidth = m_fBlockWidth;
  data.m_fBlockHeight = m_fBlockHeight;
  data.m_nColumns = g.columns;
  data.m_nRows = g.rows;
  TDrillVector list = working;
  const double w = m_fBlockWidth;
  const double h = m_fBlockHeight;
  // Blocks are appended row by row, the order in which MergeSmallPieces and ExtendBrokenEnds
  // compute a block's place from its row and column.
  for (int r = 1; r <= g.rows; ++r) {
    for (int c = 1; c <= g.columns; ++c) {
      // With origin 0, w = 100 and an overlap of 5, column 1 spans -5 to 105 and column 2 spans 95
      // to 205, so neighbours share a strip of 10.
      shared_ptr_s<DVBlock> block = MakeBlock(g.originX + (c - 1) * w + w / 2, g.originY + (r - 1) * h + h / 2,
                                              w + 2 * m_fOverlap, h + 2 * m_fOverlap, r, c);
      AddBlockBorder(data, block);
      const TBoundRect b = BlockRect(*block);
      TDrillVector keep;
      for (const Handle(DVDrill)& k : list) {
        if (k->m_nLayerId == SPLIT_MARK_LAYER) {
          keep.push_back(k);
          continue;
        }
        TBoundRect d = DrillRect(k);
        if (!BooleanWithin(d, b, kBooleanInside, kBooleanInside)) BooleanWidenFlat(d, w / 4, h / 4);
        // A contour found inside leaves the list, so one lying in the strip shared by two blocks
        // goes to the earlier block alone.
        if (BooleanWithin(d, b, kBooleanInside, kBooleanInside)) {
          CopyIntoBlock(k, *block);
          continue;
        }
        // A contour that is not wholly inside stays listed even after being cut, because later
        // blocks need their own pieces of it.
        keep.push_back(k);
        if (!OverlapsBy(d, b)) continue;
        TDrillVector pieces;
        if (BreakDrill(pieces, k, b)) {
          for (const Handle(DVDrill)& piece : pieces) AttachDrillToBlock(piece, *block);
        }
      }
      list.swap(keep);
      data.m_seqBlocks.Append(block);
    }
  }
  return 1;
}

// Works in two passes: the first hands out contours that fit a block whole or nearly so, the
// second cuts what remains. Cutting waits until every block has had its chance to take a contour
// uncut.
int CFPCSplitBlock::SplitAvoidingSplices(DVBlockData& data, TDrillVector& working) {
  TBoundRect extent;
  for (const Handle(DVDrill)& d : working) {
    const TBoundRect r = DrillRect(d);
    extent.Widen(r.fMinX, r.fMinY);
    extent.Widen(r.fMaxX, r.fMaxY);
  }
  if (extent.IsEmpty() || !(m_fBlockWidth > 1e-6) || !(m_fBlockHeight > 1e-6)) {
    data.m_fBlockWidth = m_fBlockWidth;
    data.m_fBlockHeight = m_fBlockHeight;
    data.m_nColumns = data.m_nRows = 0;
    return 1;
  }
  const TGrid g = LayOutGrid(extent, 0.001);
  if (g.columns < 0) return RefuseGrid();
  data.m_fBlockWidth = m_fBlockWidth;
  data.m_fBlockHeight = m_fBlockHeight;
  data.m_nColumns = g.columns;
  data.m_nRows = g.rows;
  TDrillVector list = working;
  const double w = m_fBlockWidth;
  const double h = m_fBlockHeight;
  int keptAcross = 0;
  for (int r = 1; r <= g.rows; ++r) {
    for (int c = 1; c <= g.columns; ++c) {
      shared_ptr_s<DVBlock> block = MakeBlock(g.originX + (c - 1) * w + w / 2, g.originY + (r - 1) * h + h / 2,
                                              w + 2 * m_fOverlap, h + 2 * m_fOverlap, r, c);
      AddBlockBorder(data, block);
      const TBoundRect b = BlockRect(*block);
      TDrillVector keep;
      for (const Handle(DVDrill)& k : list) {
        if (k->m_nLayerId == SPLIT_MARK_LAYER) {
          keep.push_back(k);
          continue;
        }
        TBoundRect d = DrillRect(k);
        const bool inside = BooleanWithin(d, b, kBooleanInside, kBooleanInside);
        if (inside) {
          CopyIntoBlock(k, *block)->m_nColor = SPLIT_COLOR_BY_LAYER;
          continue;
        }
        BooleanWidenFlat(d, 0.01, 0.01);
        const double cx = (d.fMinX + d.fMaxX) / 2;
        const double cy = (d.fMinY + d.fMaxY) / 2;
        // Requiring the centre inside keeps a block from claiming a contour that lies mostly
        // beyond it.
        const bool centred = cx >= b.fMinX && cx <= b.fMaxX && cy >= b.fMinY && cy <= b.fMaxY;
        // For a block spanning -5 to 105 and m_fLROffset 3, a contour from 60 to 107 stays whole,
        // while one from 60 to 109 is left for the second pass.
        if (OverlapsBy(d, b) && centred &&
            BooleanWithin(d, b, m_fLROffset + kBooleanInside, m_fTBOffset + kBooleanInside)) {
          CopyIntoBlock(k, *block)->m_nColor = SPLIT_COLOR_WHOLE;
          ++keptAcross;
          continue;
        }
        keep.push_back(k);
      }
      list.swap(keep);
      data.m_seqBlocks.Append(block);
    }
  }
  // Mark contours stay on the list: with any contour left the second pass runs (and
  // passes the marks over).
  if (!list.empty()) {
    for (const shared_ptr_s<DVBlock>& block : data.m_seqBlocks) {
      const TBoundRect b = BlockRect(*block);
      for (const Handle(DVDrill)& k : list) {
        if (k->m_nLayerId == SPLIT_MARK_LAYER) continue;
        TBoundRect d = DrillRect(k);
        if (!BooleanWithin(d, b, kBooleanInside, kBooleanInside)) BooleanWidenFlat(d, m_fOverlap / 2, m_fOverlap / 2);
        if (!OverlapsBy(d, b)) continue;
        TDrillVector pieces;
        // The result can be ignored because each path that returns false leaves pieces empty.
        BreakDrill(pieces, k, b);
        for (const Handle(DVDrill)& piece : pieces) {
          piece->m_nColor = SPLIT_COLOR_BY_LAYER;
          AttachDrillToBlock(piece, *block);
        }
      }
    }
    if (keptAcross > 0) {
      CLogger::GetInstance()->WriteLine(CLogger::INFO, "%d drills not broken on the block border.\n", keptAcross);
    }
  }
  return 1;
}

// Appends the parts of k inside rect to pieces. False means there was nothing to cut, as when k
// lies wholly inside, wholly outside or around the rectangle without meeting it. True does not
// promise a piece.
bool CFPCSplitBlock::BreakDrill(TDrillVector& pieces, const Handle(DVDrill)& k, const TBoundRect& rect) {
  CPolyBoolCalc calc(rect, *k);
  CInterPointList x;
  calc.FindInterPoints(x);
  const int n = static_cast<int>(x.size());
  if (n == 0) return false;
  DVVertexList v;  // the calculator's copy of K: a full circle as two half arcs
  // A crossing's nEdge2 counts edges of this list, edge s running from vertex s to s + 1, so
  // indexing m_seqVertex instead could pick wrong vertices.
  k->GetOutlineVertices(v);
  const int m = v.Length();
  const bool closed = calc.IsSecondClosed();

  DVVertexList piece;
  bool open = false;
  auto addVertex = [&](int j) {
    if (j >= 1 && j <= m) piece.Append(DVPolyVertex(v.Point(j), v.Arc(j)));
  };
  // An edge's arc is stored on its end vertex, so a crossing on edge j - 1 takes the arc of vertex
  // j. The shortened edge then stays on the same arc.
  auto addPointWithArcOf = [&](const CInterPoint& p, int j) {
    const TArcData arc = j >= 1 && j <= m ? v.Arc(j) : TArcData{};
    piece.Append(DVPolyVertex(p.Point(), arc));
  };
  auto addPoint = [&](const CInterPoint& p) { piece.Append(DVPolyVertex(p.Point())); };
  auto finish = [&] {
    if (piece.Length() >= 2) pieces.push_back(MakePiece(piece, k));
    piece.Clear();
    open = false;
  };
  auto whole = [&] {
    // Copies the contour's own vertices rather than v, so an uncut circle is not turned into two
    // half arcs.
    piece = CopyVertexList(k->m_seqVertex);
    finish();
    return true;
  };

  if (!closed && n == 1) {
    const CInterPoint& p = x.front();
    const int s = p.nEdge2;
    switch (p.nType2) {
      // The contour starts inside. With s = 2 the piece is vertices 1 and 2, then the crossing
      // with the arc of vertex 3.
      case IPT_OUT:
        for (int j = 1; j <= s; ++j) addVertex(j);
        addPointWithArcOf(p, s + 1);
        finish();
        return true;
      // The contour ends inside. With s = 2 and m = 4 the piece is the crossing, then vertices 3
      // and 4.
      case IPT_IN:
        addPointWithArcOf(p, s + 1);
        for (int j = s + 1; j <= m; ++j) addVertex(j);
        finish();
        return true;
      case IPT_INCUT:
        return whole();
      default:
        return false;
    }
  }
  // Between two crossings a straight line lies within the rectangle. An arc could bulge out there,
  // so it goes through the general walk.
  if (!closed && m == 2 && !v.Value(2).IsArc() && n == 2) {
    addPoint(x[0]);
    addPoint(x[1]);
    finish();
    return true;
  }

  // Walk the crossings along the contour with one open piece at a time.
  int first = -1;
  int i = 0;
  while (i < n) {
    int cur = -1;
    for (int q = i; q < n; ++q) {
      if (IsCrossing(x[static_cast<std::size_t>(q)])) {
        cur = q;
        break;
      }
    }
    if (cur < 0) {
      // The contour meets the border without ever passing through it, so it is kept in one piece.
      if (first < 0) return whole();
      break;
    }
    if (first < 0) first = cur;
    int nextIndex = -1;
    for (int q = cur + 1; q < n; ++q) {
      if (IsCrossing(x[static_cast<std::size_t>(q)])) {
        nextIndex = q;
        break;
      }
    }
    const CInterPoint& c = x[static_cast<std::size_t>(cur)];
    CInterPoint next;
    if (nextIndex >= 0) {
      next = x[static_cast<std::size_t>(nextIndex)];
    } else if (closed) {
      next = x[static_cast<std::size_t>(first)];  // wraps round the contour
    } else {
      next = x[static_cast<std::size_t>(first)];
      next.nEdge2 = m;  // stands for the contour's end
    }
    const bool last = nextIndex < 0;
    // On a closed contour an OUT with no piece open adds nothing: the stretch leading to it is
    // collected by the last IN, which wraps round. With crossings OUT, IN the single piece runs
    // from the IN past vertex 1 to the OUT.
    if (c.nType2 == IPT_OUT) {
      // An open contour that goes out before coming in began inside, so its piece starts at vertex
      // 1.
      if (!open && !closed) {
        for (int j = 1; j <= c.nEdge2; ++j) addVertex(j);
        open = true;
      }
      if (open) {
        addPointWithArcOf(c, c.nEdge2 + 1);
        finish();
      }
      if (last) return true;
    } else {
      open = true;
      addPoint(c);
      // The path runs up to the next crossing, whose own point is added later, by the OUT turn or
      // by the wrap below.
      calc.CopyPathBetween(piece, c, next);
      if (last) {
        if (closed) addPointWithArcOf(x[static_cast<std::size_t>(first)], x[static_cast<std::size_t>(first)].nEdge2 + 1);
        finish();
        return true;
      }
    }
    i = cur + 1;
  }
  if (piece.Length() >= 2) finish();
  return true;
}
