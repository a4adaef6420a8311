#pragma once

#include <cstdint>
#include <vector>

#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_point.h"

class CItemPlineList;
struct GxInsertXform;

/// Flags of one run (a connected sequence of points).
enum PaintRunFlag : std::uint8_t {
  kRunClosed = 1,
  kRunFirst = 2,  // first run of a group filled together
  kRunLast = 4,  // last run of such a group
  kRunOutline = 8,  // outline drawn over the fill
  kRunFilled = 16,
};

struct GxPaintRun {
  std::int32_t count = 0;
  std::uint8_t flags = 0;
};

/// One of the 500 sub-buffers that take the runs of big entities piecewise.
struct GxPaintSubBuf {
  std::vector<CGePoint> points;
  std::vector<GxPaintRun> runs;
  std::int32_t pointCount = 0;
  std::int32_t runCount = 0;
  std::uint8_t noLinetype = 0;
  std::uint8_t inUse = 0;
};

/// The shared tessellation buffer that every entity's Tessellate fills and the
/// renderer, hit tests and extents read. Storage grows on demand up to the
/// capacities, so a buffer costs little until an entity needs its room.
class GxPaintBuf {
 public:
  static constexpr std::int32_t kMainPoints = 1600000;
  static constexpr std::int32_t kMainRuns = 30000;
  static constexpr int kSubBufCount = 500;
  static constexpr std::int32_t kSubPoints = 2000;
  static constexpr std::int32_t kSubRuns = 100;
  // Marks runs that are hatch dashes with their own dash list.
  static constexpr std::int32_t kModeHatchDashes = 123123;

  GxPaintBuf(std::int32_t pointCapacity = kMainPoints, std::int32_t runCapacity = kMainRuns);

  // ---- Content -----------------------------------------------------------------
  std::vector<CGePoint> points;
  std::vector<GxPaintRun> runs;
  std::int32_t pointCount = 0;
  std::int32_t runCount = 0;
  std::int32_t pointCapacity;
  std::int32_t runCapacity;
  std::int32_t entityRunEnd = 0;  // run count at the end of the last entity
  std::uint8_t ownOutline = 0;  // text, point and wide-line outlines set it
  std::vector<GxPaintSubBuf> subBufs;  // grown on demand up to kSubBufCount
  int subBufsUsed = 0;  // 0: the main record holds the runs

  // ---- Request fields of one tessellation -----------------------------------------
  const GxInsertXform* inserts = nullptr;  // none for model space
  double pixelSize = 0.0;  // drawing units per display pixel, 0 when not set
  std::int32_t curveRes = -1;  // -1: each entity derives its own
  std::int32_t coarse = 0;
  std::int32_t mode = 0;
  std::int32_t content = 0;
  std::int32_t charIndex = -1;  // single character of a text, -1 all
  std::int32_t detail = -1;  // -1 automatic, 0 drawing setting, >0 fixed
  std::int32_t levelMode = 0;
  std::uint8_t preview = 0;
  double hitResolution = 0.0;

  /// Empties points, runs and every sub-buffer and puts the request fields back.
  void Reset();

  /// Appends one run; false (nothing added) when it does not fit.
  bool AddRun(const CGePoint* pts, std::int32_t count, std::uint8_t flags);
  /// Appends a two-point run with flags 0.
  bool AddSegment(const CGePoint& a, const CGePoint& b);
  /// Appends a closed four-point run (flags 23) outlining the segment with a width.
  bool AddWideSegment(const CGePoint& a, const CGePoint& b, double width);

  /// The next sub-buffer (cleared, marked in use), or null when all 500 are used.
  /// Once one is used only the sub-buffers hold runs.
  GxPaintSubBuf* UseSubBuf();
  /// Appends a run to a sub-buffer within its 2000 points and 100 runs.
  static bool AddSubRun(GxPaintSubBuf& sub, const CGePoint* pts, std::int32_t count, std::uint8_t flags);

  /// Extents of every point of the main record and the sub-buffers in use; false
  /// when there is none.
  bool GetExtents(GxExtents& out) const;
  /// True when a segment of any run crosses or lies inside the rectangle.
  bool CrossesRect(const GxExtents& rect) const;
  /// Even-odd point-in-polygon over the runs: 1 inside, 2 on a boundary, 0 outside.
  int ContainsPoint(const CGePoint& p) const;
  /// Appends one run per polyline (its vertex points). With flag 16 every run is
  /// filled and closed (17), the first also 2 and the last also 4; otherwise each
  /// run takes the flag's bit 1 (closed). Runs that do not fit are skipped; the
  /// number added.
  int AddPlineList(const CItemPlineList& list, std::uint8_t flags);
  /// Appends one polyline item per run, in order (repeated points dropped): closed
  /// by the run's closed bit, user value the run's export-class bit (128) as 0 or 1;
  /// the number of runs. The list is not cleared.
  int ToPlineList(CItemPlineList& list) const;
  /// What the view draws: one polyline item per run of two points or more, closed
  /// by the run's closed bit when it has more than two, user value 278 for a filled
  /// run and 279 for the runs of a preview tessellation, 0 otherwise; the number
  /// appended.
  int ToViewPlineList(CItemPlineList& list) const;
  /// Carries every point through the chain of block-insert transforms.
  void TransformByInserts(const GxInsertXform* chain);

  /// Visits each run of the main record and the sub-buffers in use.
  template <class F>
  void ForEachRun(F&& visit) const {
    if (subBufsUsed == 0) {
      VisitRuns(points.data(), runs.data(), runCount, visit);
    } else {
      for (int i = 0; i < subBufsUsed; ++i)
        VisitRuns(subBufs[i].points.data(), subBufs[i].runs.data(), subBufs[i].runCount, visit);
    }
  }

 private:
  template <class F>
  static void VisitRuns(const CGePoint* pts, const GxPaintRun* rs, std::int32_t n, F& visit) {
    std::int32_t at = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      visit(pts + at, rs[i].count, rs[i].flags);
      at += rs[i].count;
    }
  }
};
