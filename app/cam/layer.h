#pragma once

#include <string>

#include <NCollection_Sequence.hxx>
#include <Standard_Transient.hxx>
#include <Standard_Type.hxx>

#include "app/cam/gx_entity.h"

/// An ordered list of contour handles (DVDrill or DVDrill3D).
using DVContourList = NCollection_Sequence<Handle(GxEntity)>;

/// A layer of a CAM image: its contours and the polarity they take.
class DVLayer : public Standard_Transient {
 public:
  DVLayer() = default;

  /// Removes the first entry that refers to the contour; nothing when there is none.
  void RemoveDrill(const Handle(GxEntity)& contour);

  std::string m_strName;
  int m_nLayerType = 1;
  int m_nPolarity = 0;  // 0 dark, 1 clear
  double m_fRotationA = 0.0;
  double m_fRotationB = 0.0;
  DVContourList m_seqDrill;

  DEFINE_STANDARD_RTTIEXT(DVLayer, Standard_Transient)
};
DEFINE_STANDARD_HANDLE(DVLayer, Standard_Transient)
