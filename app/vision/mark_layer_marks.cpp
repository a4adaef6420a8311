/*
 * Scans every block's drill contours for those on the mark layer and returns one mark record per
 * contour, placed at its circle centre or, when no circle fits, at the middle of its outside
 * rectangle.
 */
#include "app/vision/mark_layer_marks.h"

#include "app/cam/drill.h"

namespace {
constexpr int kMarkLayerId = 7;
}  // namespace

std::vector<TModuleMark> MarkLayerMarks(const std::vector<shared_ptr_s<DVBlock>>& blocks) {
  std::vector<TModuleMark> marks;
  for (const shared_ptr_s<DVBlock>& block : blocks) {
    if (!block) continue;
    for (const Handle(GxEntity)& entity : block->m_seqDrill) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
      if (drill.IsNull() || drill->m_nLayerId != kMarkLayerId || drill->m_seqVertex.Length() < 2) continue;
      TPoint2d centre;
      double radius = 0;
      if (!GetContourCircle(drill->m_seqVertex, centre, radius)) {
        // Without a circle the box midpoint stands in: X from 2 to 6 gives 4.
        TBoundRect box;
        DVDrill::CalcOutsideRect(box, drill->m_seqVertex);
        centre = {(box.fMinX + box.fMaxX) / 2, (box.fMinY + box.fMaxY) / 2};
      }
      marks.push_back({centre.x, centre.y, "默认", 0});
    }
  }
  return marks;
}
