/*
 * Turns a block's stored centre and size into its axis-aligned bounding rectangle.
 */
#include "app/cam/block.h"

TBoundRect DVBlock::GetBoundRect() const {
  TBoundRect r;
  r.fMaxY = m_fCenterY + m_fHeight / 2;
  r.fMaxX = m_fCenterX + m_fWidth / 2;
  r.fMinY = m_fCenterY - m_fHeight / 2;
  r.fMinX = m_fCenterX - m_fWidth / 2;
  return r;
}
