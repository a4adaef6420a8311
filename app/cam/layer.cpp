/*
 * Unlinks a contour from a layer, matching handles by object identity, not geometry.
 */
#include "app/cam/layer.h"

IMPLEMENT_STANDARD_RTTIEXT(DVLayer, Standard_Transient)

void DVLayer::RemoveDrill(const Handle(GxEntity)& contour) {
  // NCollection_Sequence indexes run from 1 to Length().
  for (int i = 1; i <= m_seqDrill.Length(); ++i) {
    if (m_seqDrill.Value(i) == contour) {
      m_seqDrill.Remove(i);
      return;
    }
  }
}
