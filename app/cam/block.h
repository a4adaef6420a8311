#pragma once

#include "app/cam/cam_types.h"
#include "app/cam/layer.h"

/// A scanner-field tile of a job: its contours and its place. Held through shared_ptr_s.
class DVBlock {
 public:
  DVBlock() = default;

  /// Centre plus or minus half the width and half the height.
  TBoundRect GetBoundRect() const;

  DVContourList m_seqDrill;
  double m_fCenterX = 0.0;
  double m_fCenterY = 0.0;
  double m_fWidth = 0.0;
  double m_fHeight = 0.0;
  int m_nRow = 0;     // 1-based once placed
  int m_nColumn = 0;  // 1-based once placed
};
