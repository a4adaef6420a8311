// Block splitting: grid, dividing lines, one block per contour, and the shared steps of
// placing whole contours and block borders.
#include "app/cam/split_block.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "app/cam/cam_object_registry.h"
#include "app/cam/contour_factory.h"
#include "app/cam/split_end_index.h"
#include "app/cam/worker_pool.h"
#include "app/shell/core/logger.h"

namespace {

constexpr double kInside = 1e-6;      // a contour within a block by this much is inside
constexpr double kOverlapBy = 5e-4;   // a contour must reach this far into a block
constexpr double kFlatExtent = 0.001;  // a flatter contour is widened for the tests
constexpr double kFlatWiden = 0.01;
constexpr double kFraction = 1e-6;    // a column or row count's fraction that still counts

bool IsMark(const Handle(DVDrill)& d) { return d->m_nLayerId == SPLIT_MARK_LAYER; }
// Contours without two outline vertices have no extent and nothing to process.
bool IsPlaceable(const Handle(DVDrill)& d) { return !d.IsNull() && !IsMark(d) && d->m_seqVertex.Length() >= 2; }

bool Within(const TBoundRect& d, const TBoundRect& b, double ex, double ey) {
  return d.fMinX >= b.fMinX - ex && d.fMaxX <= b.fMaxX + ex && d.fMinY >= b.fMinY - ey && d.fMaxY <= b.fMaxY + ey;
}

bool OverlapsBy(const TBoundRect& d, const TBoundRect& b, double m) {
  return d.fMinX < b.fMaxX - m && d.fMaxX > b.fMinX + m && d.fMinY < b.fMaxY - m && d.fMaxY > b.fMinY + m;
}

void WidenFlat(TBoundRect& d, double byX, double byY) {
  if (d.fMaxY - d.fMinY <= kFlatExtent) d.fMinY -= byY, d.fMaxY += byY;
  if (d.fMaxX - d.fMinX <= kFlatExtent) d.fMinX -= byX, d.fMaxX += byX;
}

// More blocks than any scanner job holds: a wrong block size or stray coordinates.
constexpr double kMostBlocks = 1e6;

double CountCells(double span, double size) {
  const double q = span / size;
  double n = std::trunc(q);
  if (q - n > kFraction) n += 1;
  return n;
}

// Contours handed to one worker at a time by the steps that only look at them.
constexpr std::size_t kLookChunk = 1024;

// A straight vertex on the point before it, which AddOutlineVertex drops.
bool HasRepeatedLinePoint(const DVVertexList& list) {
  for (int i = 2; i <= list.Length(); ++i) {
    if (!list.IsArc(i) && IsSamePoint(list.Point(i - 1), list.Point(i))) return true;
  }
  return false;
}

// The outline and place of `from` on the contour `to`, just made: safe on any thread,
// since it touches only the two contours.
void CopyOutline(const DVDrill& from, DVDrill& to) {
  const DVVertexList& source = from.m_seqVertex;
  if (HasRepeatedLinePoint(source)) {
    for (const DVPolyVertex& v : source) to.AddOutlineVertex(v.pt, v.arc);
  } else {
    to.m_seqVertex = source;  // what AddOutlineVertex keeps, copied as one block
  }
  to.m_nLocateModule = from.m_nLocateModule;
}

TDrillVector WorkingList(const TSplitDrills& drills) {
  TDrillVector work;
  // At its size at once: a list of handles that grows copies them, a count each.
  work.reserve(static_cast<std::size_t>(drills.Length()));
  for (const Handle(DVDrill)& d : drills) {
    if (IsPlaceable(d)) work.push_back(d);
  }
  return work;
}

}  // namespace

TBoundRect DrillRect(const Handle(DVDrill)& drill) { return drill->GetOutsideRect(0); }

TBoundRect BlockRect(const DVBlock& block) { return block.GetBoundRect(); }

std::vector<DVBlock*> BlockList(const DVBlockData& data) {
  std::vector<DVBlock*> blocks;
  for (const shared_ptr_s<DVBlock>& b : data.m_seqBlocks) blocks.push_back(b.get());
  return blocks;
}

int CFPCSplitBlock::RefuseGrid() const {
  CLogger::GetInstance()->WriteLine(CLogger::ERROR,
                                    "[CFPCSplitBlock]Block grid refused: more than %.0f blocks of %gx%g mm or an "
                                    "extent that is not finite.",
                                    kMostBlocks, m_fBlockWidth, m_fBlockHeight);
  return 0;
}

Handle(DVDrill) CFPCSplitBlock::NewDrill(int layerId) const {
  Handle(DVDrill) d = m_pPrjSpec ? m_pPrjSpec->CreateDrill(3, 0) : Handle(DVDrill)();
  if (d.IsNull()) d = new DVDrillDUZ();
  d->SetLayer(layerId);
  return d;
}

Handle(DVDrill) CFPCSplitBlock::CopyIntoBlock(const Handle(DVDrill)& drill, DVBlock& block) const {
  Handle(DVDrill) copy = NewDrill(drill->m_nLayerId);
  CopyOutline(*drill, *copy);
  AttachDrillToBlock(copy, block);
  return copy;
}

int CFPCSplitBlock::ThreadsFor(std::size_t blocks, std::size_t contours) const {
  return m_nThreads > 0 ? m_nThreads : WorkerThreadCount(blocks, contours);
}

TBoundRect CFPCSplitBlock::ExtentOf(const TSplitDrills& drills) const {
  std::vector<DVDrill*> list;
  list.reserve(static_cast<std::size_t>(drills.Length()));
  for (const Handle(DVDrill)& d : drills) {
    if (!d.IsNull() && d->m_seqVertex.Length() >= 2) list.push_back(d.get());
  }
  // Smallest and largest come out the same in any order.
  std::vector<TBoundRect> parts((list.size() + kLookChunk - 1) / kLookChunk);
  TWorkItems items;
  items.count = parts.size();
  items.run = [&](std::size_t c) {
    TBoundRect e;
    for (std::size_t i = c * kLookChunk, end = std::min(list.size(), i + kLookChunk); i < end; ++i) {
      const TBoundRect r = list[i]->GetOutsideRect(0);
      e.Widen(r.fMaxX, r.fMaxY);
      e.Widen(r.fMinX, r.fMinY);
    }
    parts[c] = e;
  };
  RunOnWorkers(items, ThreadsFor(items.count, list.size()));
  TBoundRect e;
  for (const TBoundRect& part : parts) {
    if (part.IsEmpty()) continue;
    e.Widen(part.fMaxX, part.fMaxY);
    e.Widen(part.fMinX, part.fMinY);
  }
  return e;
}

Handle(DVDrill) CFPCSplitBlock::MakePiece(const DVVertexList& vertices, const Handle(DVDrill)& from) const {
  Handle(DVDrill) piece = NewDrill(from->m_nLayerId);
  for (const DVPolyVertex& v : vertices) piece->AddVertex(v.pt, v.arc);
  piece->m_nLocateModule = from->m_nLocateModule;
  return piece;
}

shared_ptr_s<DVBlock> CFPCSplitBlock::MakeBlock(double cx, double cy, double w, double h, int row, int column) const {
  shared_ptr_s<DVBlock> block(new DVBlock());
  block->m_fCenterX = cx;
  block->m_fCenterY = cy;
  block->m_fWidth = w;
  block->m_fHeight = h;
  block->m_nRow = row;
  block->m_nColumn = column;
  return block;
}

void CFPCSplitBlock::SetBorderVertices(DVDrill& border, const TBoundRect& r) {
  border.AddLineVertex({r.fMinX, r.fMaxY});
  border.AddLineVertex({r.fMaxX, r.fMaxY});
  border.AddLineVertex({r.fMaxX, r.fMinY});
  border.AddLineVertex({r.fMinX, r.fMinY});
  border.AddLineVertex({r.fMinX, r.fMaxY});
}

void CFPCSplitBlock::AddBlockBorder(DVBlockData& data, const shared_ptr_s<DVBlock>& block) {
  Handle(DVDrill) border = NewDrill(SPLIT_BORDER_LAYER);
  SetBorderVertices(*border, BlockRect(*block));
  AttachDrillToLayer(border, *data.m_hFreeLayer);
}

int CFPCSplitBlock::WholeDrillColour(const TBoundRect& b, TBoundRect d) const {
  const bool inside = Within(d, b, kInside, kInside);
  if (!inside) WidenFlat(d, kFlatWiden, kFlatWiden);
  const bool withinOffsets = Within(d, b, m_fLROffset + kInside, m_fTBOffset + kInside);
  const double cx = (d.fMinX + d.fMaxX) / 2;
  const double cy = (d.fMinY + d.fMaxY) / 2;
  const bool centred = cx >= b.fMinX && cx <= b.fMaxX && cy >= b.fMinY && cy <= b.fMaxY;
  const bool near = m_nAvoidSplice && OverlapsBy(d, b, kOverlapBy) && withinOffsets && centred;
  if (!inside && !near) return 0;
  return OverlapsBy(d, b, kOverlapBy) && withinOffsets ? SPLIT_COLOR_WHOLE : SPLIT_COLOR_BY_LAYER;
}

void CFPCSplitBlock::AssignWholeDrills(const shared_ptr_s<DVBlock>& block, TDrillVector& working) {
  const TBoundRect b = BlockRect(*block);
  TDrillVector keep;
  keep.reserve(working.size());
  for (const Handle(DVDrill)& k : working) {
    const int colour = WholeDrillColour(b, DrillRect(k));
    if (!colour) {
      keep.push_back(k);
      continue;
    }
    Handle(DVDrill) copy = CopyIntoBlock(k, *block);
    copy->m_nColor = colour;
  }
  working.swap(keep);
}

std::vector<CFPCSplitBlock::TWholeDrills> CFPCSplitBlock::PlanWholeDrills(
    const std::vector<shared_ptr_s<DVBlock>>& blocks, TDrillVector& working) const {
  // As AssignWholeDrills block after block would place them: each contour goes to the
  // first block that takes it. A contour taken whole lies within its block enlarged by
  // the larger of the inside margin and the offsets, so only the blocks whose enlarged
  // rectangle holds its lower left corner are tried.
  std::vector<TBoundRect> rects;
  rects.reserve(blocks.size());
  for (const shared_ptr_s<DVBlock>& block : blocks) rects.push_back(BlockRect(*block));
  const split_index::CRectGrid grid(rects, std::max(kInside, m_fLROffset + kInside),
                                    std::max(kInside, m_fTBOffset + kInside));
  // Each contour's block is found on the workers; the lists are filled in order here.
  std::vector<int> takers(working.size(), -1), colours(working.size(), 0);
  TWorkItems items;
  items.count = (working.size() + kLookChunk - 1) / kLookChunk;
  items.run = [&](std::size_t c) {
    for (std::size_t k = c * kLookChunk, end = std::min(working.size(), k + kLookChunk); k < end; ++k) {
      const TBoundRect d = DrillRect(working[k]);
      for (const int i : grid.Holding({d.fMinX, d.fMinY})) {
        const int colour = WholeDrillColour(rects[static_cast<std::size_t>(i)], d);
        if (colour) {
          takers[k] = i;
          colours[k] = colour;
          break;
        }
      }
    }
  };
  RunOnWorkers(items, ThreadsFor(items.count, working.size()));
  std::vector<TWholeDrills> plan(blocks.size());
  TDrillVector keep;
  // Moved, not copied: a copy touches every contour's count, a cache miss each. Every
  // list is made at its size first, as a list of handles that grows copies them (their
  // move may throw).
  {
    std::vector<std::size_t> taken(blocks.size(), 0);
    std::size_t kept = 0;
    for (const int t : takers) t < 0 ? ++kept : ++taken[static_cast<std::size_t>(t)];
    for (std::size_t i = 0; i < plan.size(); ++i) {
      plan[i].drills.reserve(taken[i]);
      plan[i].colours.reserve(taken[i]);
    }
    keep.reserve(kept);
  }
  for (std::size_t k = 0; k < working.size(); ++k) {
    if (takers[k] < 0) {
      keep.push_back(std::move(working[k]));
    } else {
      TWholeDrills& taken = plan[static_cast<std::size_t>(takers[k])];
      taken.drills.push_back(std::move(working[k]));
      taken.colours.push_back(colours[k]);
    }
  }
  working.swap(keep);
  return plan;
}

void CFPCSplitBlock::PlaceWholeDrills(const std::vector<shared_ptr_s<DVBlock>>& blocks, std::vector<TWholeDrills> plan,
                                      DVBlockData* data) {
  // The copies are made and their outlines copied in on the workers, a run of contours
  // at a time (a board has few blocks, most of them full: a block each left the last
  // ones to one or two threads); whoever finishes a block's last run lists the block's
  // contours on it, in order. The calling thread makes the borders and hands each run
  // its ids in turn, so every contour takes the id it would take made here block after
  // block: made here, the copies kept the workers waiting on this thread.
  struct TRun {
    std::size_t block, from, end;
    CCamObjectRegistry::CReservedIds ids;
  };
  std::vector<TRun> runs;
  std::vector<TDrillVector> copies(blocks.size());
  std::vector<std::atomic<std::size_t>> runsLeft(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t n = plan[i].drills.size();
    copies[i].resize(n);
    std::size_t from = 0;
    do {
      runs.push_back({i, from, std::min(n, from + kLookChunk), {}});
      runsLeft[i].fetch_add(1, std::memory_order_relaxed);
      from += kLookChunk;
    } while (from < n);
  }
  TWorkItems items;
  items.count = runs.size();
  items.prepare = [&](std::size_t r) {
    TRun& run = runs[r];
    const TWholeDrills& taken = plan[run.block];
    if (data && run.from == 0) AddBlockBorder(*data, blocks[run.block]);
    run.ids = CCamObjectRegistry::Instance().ReserveIds(run.end - run.from);
    if (data && run.end == taken.drills.size()) data->m_seqBlocks.Append(blocks[run.block]);
  };
  items.run = [&](std::size_t r) {
    const TRun& run = runs[r];
    const TWholeDrills& taken = plan[run.block];
    TDrillVector& made = copies[run.block];
    // The run's contours first, then their outlines: made side by side, the contours
    // are read as fast by the walks over a block's list as when this thread made them.
    for (std::size_t j = run.from; j < run.end; ++j) {
      const CCamObjectRegistry::CTakeId id(run.ids, j - run.from);
      made[j] = NewDrill(taken.drills[j]->m_nLayerId);
    }
    for (std::size_t j = run.from; j < run.end; ++j) {
      CopyOutline(*taken.drills[j], *made[j]);
      made[j]->m_nColor = taken.colours[j];
    }
    if (runsLeft[run.block].fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    for (const Handle(DVDrill)& drill : made) AttachDrillToBlock(drill, *blocks[run.block]);
    TDrillVector().swap(made);
    // The block's sources are let go here, on the workers, rather than all at the end on
    // the calling thread: a count each, a cache miss each.
    TDrillVector().swap(plan[run.block].drills);
  };
  std::size_t contours = 0;
  for (const TWholeDrills& taken : plan) contours += taken.drills.size();
  RunOnWorkers(items, ThreadsFor(runs.size(), contours));
}

void CFPCSplitBlock::AddBlocksWithWholeDrills(DVBlockData& data, const std::vector<shared_ptr_s<DVBlock>>& blocks,
                                              TDrillVector& working) {
  // Border, whole contours, then the block itself, block after block: the contours are
  // made in the same order as when each block is filled right after it is laid.
  PlaceWholeDrills(blocks, PlanWholeDrills(blocks, working), &data);
}

CFPCSplitBlock::TGrid CFPCSplitBlock::LayOutGrid(TBoundRect e, double tolerance) const {
  const double w = m_fBlockWidth;
  const double h = m_fBlockHeight;
  e.fMaxY += m_fTopMargin;
  e.fMinY -= m_fBottomMargin;
  if (std::fabs(e.fMaxY - e.fMinY) <= tolerance) e.fMinY -= h / 4, e.fMaxY += h / 4;
  e.fMinX -= m_fLeftMargin;
  e.fMaxX += m_fRightMargin;
  if (std::fabs(e.fMaxX - e.fMinX) <= tolerance) e.fMinX -= w / 4, e.fMaxX += w / 4;
  TGrid g;
  const double columns = CountCells(e.fMaxX - e.fMinX, w);
  const double rows = CountCells(e.fMaxY - e.fMinY, h);
  if (!std::isfinite(columns) || !std::isfinite(rows) || columns * rows > kMostBlocks) {
    g.columns = g.rows = -1;
    return g;
  }
  g.columns = static_cast<int>(columns);
  g.rows = static_cast<int>(rows);
  g.originX = e.fMinX;
  g.originY = e.fMinY;
  if (m_nCenter == 1) {
    g.originX -= (g.columns * w - (e.fMaxX - e.fMinX)) / 2;
    g.originY -= (g.rows * h - (e.fMaxY - e.fMinY)) / 2;
  }
  return g;
}

int CFPCSplitBlock::SplitOneBlockPerDrill(DVBlockData& data, const TSplitDrills& drills) {
  data.m_fBlockWidth = m_fBlockWidth;
  data.m_fBlockHeight = m_fBlockHeight;
  data.m_nColumns = 0;
  data.m_nRows = 1;
  int column = 0;
  for (const Handle(DVDrill)& d : drills) {
    // Fiducial marks never go into a block; a contour below two vertices has no centre.
    if (!IsPlaceable(d)) continue;
    const TBoundRect r = DrillRect(d);
    shared_ptr_s<DVBlock> block = MakeBlock((r.fMinX + r.fMaxX) / 2, (r.fMinY + r.fMaxY) / 2, m_fBlockWidth,
                                            m_fBlockHeight, 1, ++column);
    AddBlockBorder(data, block);
    CopyIntoBlock(d, *block);
    data.m_seqBlocks.Append(block);
    ++data.m_nColumns;
  }
  return 1;
}

int CFPCSplitBlock::SplitByGrid(DVBlockData& data, const TSplitDrills& drills, double chordTolerance,
                                double tolerance) {
  // A block size of nothing would make endless columns.
  if (!(m_fBlockWidth > 1e-6) || !(m_fBlockHeight > 1e-6)) return 0;
  const TBoundRect extent = ExtentOf(drills);
  if (extent.IsEmpty()) {
    data.m_fBlockWidth = m_fBlockWidth;
    data.m_fBlockHeight = m_fBlockHeight;
    data.m_nColumns = 0;
    data.m_nRows = 0;
    return 1;
  }
  const TGrid g = LayOutGrid(extent, tolerance);
  if (g.columns < 0) return RefuseGrid();
  data.m_fBlockWidth = m_fBlockWidth;
  data.m_fBlockHeight = m_fBlockHeight;
  data.m_nColumns = g.columns;
  data.m_nRows = g.rows;
  TDrillVector working = WorkingList(drills);
  const double w = m_fBlockWidth;
  const double h = m_fBlockHeight;
  std::vector<shared_ptr_s<DVBlock>> blocks;
  blocks.reserve(static_cast<std::size_t>(g.rows) * static_cast<std::size_t>(g.columns));
  for (int r = 1; r <= g.rows; ++r) {
    for (int c = 1; c <= g.columns; ++c) {
      blocks.push_back(MakeBlock(g.originX + (c - 1) * w + w / 2, g.originY + (r - 1) * h + h / 2, w, h, r, c));
    }
  }
  AddBlocksWithWholeDrills(data, blocks, working);
  BreakRemaining(data, working, chordTolerance, tolerance);
  return 1;
}

int CFPCSplitBlock::SplitByLines(DVBlockData& data, const TSplitDrills& drills, std::vector<double> xLines,
                                 std::vector<double> yLines, double chordTolerance, double tolerance) {
  if (xLines.size() < 2 || yLines.size() < 2) return 0;
  const TBoundRect e = ExtentOf(drills);
  std::sort(xLines.begin(), xLines.end());
  std::sort(yLines.begin(), yLines.end());
  if (!e.IsEmpty() &&
      (e.fMinX < xLines.front() || e.fMaxX > xLines.back() || e.fMinY < yLines.front() || e.fMaxY > yLines.back())) {
    return 0;
  }
  data.m_fBlockWidth = m_fBlockWidth;
  data.m_fBlockHeight = m_fBlockHeight;
  data.m_nColumns = static_cast<int>(xLines.size()) - 1;
  data.m_nRows = static_cast<int>(yLines.size()) - 1;
  TDrillVector working = WorkingList(drills);
  std::vector<shared_ptr_s<DVBlock>> blocks;
  for (int r = 1; r <= data.m_nRows; ++r) {
    const double y0 = yLines[static_cast<std::size_t>(r - 1)];
    const double y1 = yLines[static_cast<std::size_t>(r)];
    for (int c = 1; c <= data.m_nColumns; ++c) {
      const double x0 = xLines[static_cast<std::size_t>(c - 1)];
      const double x1 = xLines[static_cast<std::size_t>(c)];
      blocks.push_back(MakeBlock((x0 + x1) / 2, (y0 + y1) / 2, x1 - x0, y1 - y0, r, c));
    }
  }
  AddBlocksWithWholeDrills(data, blocks, working);
  BreakRemaining(data, working, chordTolerance, tolerance);
  return 1;
}

void CFPCSplitBlock::BreakRemaining(DVBlockData& data, TDrillVector& working, double chordTolerance,
                                    double tolerance) {
  const std::vector<DVBlock*> blocks = BlockList(data);
  if (!working.empty()) {
    FlattenAndBreak(blocks, working, chordTolerance, tolerance);
    MergeSmallPieces(blocks, data.m_nColumns, data.m_nRows, m_fLROffset, m_fTBOffset, tolerance / 2);
    JoinDrillsByLayer(blocks, tolerance / 2);
    ExtendBrokenEnds(data, tolerance / 2);
  } else {
    JoinDrillsByLayer(blocks, tolerance / 2);
  }
}

int CFPCSplitBlock::SplitAuto(DVBlockData& data, const TSplitDrills& drills, double chordTolerance, double tolerance) {
  if (drills.IsEmpty()) return 0;
  TSplitDrills large, small;
  for (const Handle(DVDrill)& d : drills) {
    if (!IsPlaceable(d)) continue;
    const TBoundRect r = DrillRect(d);
    const bool tooLarge = r.fMaxX - r.fMinX > 2 * m_fLROffset + m_fBlockWidth ||
                          r.fMaxY - r.fMinY > 2 * m_fTBOffset + m_fBlockHeight;
    (tooLarge ? large : small).Append(d);
  }
  DVBlockData grid, packed;
  if (!large.IsEmpty()) {
    if (!SplitByGrid(grid, large, chordTolerance, tolerance)) return 0;
    if (!small.IsEmpty()) {
      TDrillVector rest(small.begin(), small.end());
      std::vector<shared_ptr_s<DVBlock>> blocks(grid.m_seqBlocks.begin(), grid.m_seqBlocks.end());
      PlaceWholeDrills(blocks, PlanWholeDrills(blocks, rest), nullptr);
      small.Clear();
      for (const Handle(DVDrill)& d : rest) small.Append(d);
    }
  }
  if (!small.IsEmpty() && !PackIntoStrips(packed, small)) return 0;

  auto moveBorder = [&data](const Handle(GxEntity)& e) {
    Handle(DVDrill) border = Handle(DVDrill)::DownCast(e);
    if (!border.IsNull()) AttachDrillToLayer(border, *data.m_hFreeLayer);
  };
  if (!grid.m_seqBlocks.IsEmpty()) {
    data.m_fBlockWidth = grid.m_fBlockWidth;
    data.m_fBlockHeight = grid.m_fBlockHeight;
    const DVContourList& borders = grid.m_hFreeLayer->m_seqDrill;
    for (int i = 1; i <= grid.m_seqBlocks.Length(); ++i) {
      const shared_ptr_s<DVBlock>& block = grid.m_seqBlocks.Value(i);
      if (block->m_seqDrill.IsEmpty()) continue;
      data.m_seqBlocks.Append(block);
      if (i <= borders.Length()) moveBorder(borders.Value(i));
    }
  }
  if (!packed.m_seqBlocks.IsEmpty()) {
    data.m_fBlockWidth = std::max(data.m_fBlockWidth, packed.m_fBlockWidth);
    data.m_fBlockHeight = std::max(data.m_fBlockHeight, packed.m_fBlockHeight);
    for (const shared_ptr_s<DVBlock>& block : packed.m_seqBlocks) data.m_seqBlocks.Append(block);
    for (const Handle(GxEntity)& e : packed.m_hFreeLayer->m_seqDrill) moveBorder(e);
  }
  data.m_nRows = 1;
  data.m_nColumns = data.m_seqBlocks.Length();
  return 1;
}

int CFPCSplitBlock::PackIntoStrips(DVBlockData& data, const TSplitDrills& drills) {
  const double w = m_fBlockWidth;
  const double h = m_fBlockHeight;
  TDrillVector rest;
  bool oversize = false;
  for (const Handle(DVDrill)& d : drills) {
    if (!IsPlaceable(d)) continue;
    const TBoundRect r = DrillRect(d);
    const double dw = r.fMaxX - r.fMinX;
    const double dh = r.fMaxY - r.fMinY;
    if (dw > 2 * m_fLROffset + w || dh > 2 * m_fTBOffset + h) return 0;
    if (dw > w || dh > h) oversize = true;
    rest.push_back(d);
  }
  const double u = oversize ? w + 2 * m_fLROffset : w;
  const double v = oversize ? h + 2 * m_fTBOffset : h;
  const double stripHeight = oversize ? h + 2 * m_fTBOffset : h;
  data.m_fBlockWidth = u;
  data.m_fBlockHeight = v;
  data.m_nColumns = 0;
  data.m_nRows = 1;
  int n = 1;
  while (!rest.empty()) {
    double top = -1e300, base = 1e300;
    for (const Handle(DVDrill)& d : rest) {
      const TBoundRect r = DrillRect(d);
      top = std::max(top, r.fMaxY);
      base = std::min(base, r.fMinY);
    }
    if (std::fabs(top - base) <= kFlatExtent) base -= h / 4;
    TDrillVector strip, later;
    for (const Handle(DVDrill)& d : rest) (DrillRect(d).fMaxY < base + stripHeight ? strip : later).push_back(d);
    if (strip.empty()) {
      // A contour exactly as tall as the strip, standing on its base, fails the strict
      // strip test; it still fits a block, so it opens the strip on its own.
      auto lowest = std::min_element(later.begin(), later.end(), [](const Handle(DVDrill)& a, const Handle(DVDrill)& b) {
        return DrillRect(a).fMinY < DrillRect(b).fMinY;
      });
      strip.push_back(*lowest);
      later.erase(lowest);
    }
    rest.swap(later);
    while (!strip.empty()) {
      double left = 1e300, bottom = 1e300;
      for (const Handle(DVDrill)& d : strip) {
        const TBoundRect r = DrillRect(d);
        left = std::min(left, r.fMinX);
        bottom = std::min(bottom, r.fMinY);
      }
      shared_ptr_s<DVBlock> block = MakeBlock(left + u / 2, bottom + v / 2, u, v, 1, n);
      const TBoundRect b = BlockRect(*block);
      TDrillVector remaining;
      TBoundRect held;
      for (const Handle(DVDrill)& d : strip) {
        const TBoundRect r = DrillRect(d);
        if (!Within(r, b, kInside, kInside)) {
          remaining.push_back(d);
          continue;
        }
        CopyIntoBlock(d, *block)->m_nColor = SPLIT_COLOR_BY_LAYER;
        held.Widen(r.fMinX, r.fMinY);
        held.Widen(r.fMaxX, r.fMaxY);
      }
      if (remaining.size() == strip.size()) {
        // Cannot happen for contours that fit a block; never loop on it.
        CopyIntoBlock(strip.front(), *block)->m_nColor = SPLIT_COLOR_BY_LAYER;
        const TBoundRect r = DrillRect(strip.front());
        held.Widen(r.fMinX, r.fMinY);
        held.Widen(r.fMaxX, r.fMaxY);
        remaining.erase(remaining.begin());
      }
      strip.swap(remaining);
      block->m_fCenterX = (held.fMinX + held.fMaxX) / 2;
      block->m_fCenterY = (held.fMinY + held.fMaxY) / 2;
      Handle(DVDrill) border = NewDrill(SPLIT_BORDER_LAYER);
      SetBorderVertices(*border, BlockRect(*block));
      AttachDrillToLayer(border, *data.m_hFreeLayer);
      data.m_seqBlocks.Append(block);
      ++n;
      ++data.m_nColumns;
    }
  }
  return 1;
}
