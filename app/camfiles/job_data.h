#pragma once
// The document's job data: images of layers of contours read from CAM files, the
// block data of a job file, the fiducial marks and the block mode.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <NCollection_Sequence.hxx>
#include <Standard_Transient.hxx>
#include <Standard_Type.hxx>

#include "app/cam/block.h"
#include "app/cam/block_data.h"
#include "app/cam/gx_entity.h"
#include "app/cam/layer.h"
#include "app/cam/shared_ptr_s.h"
#include "app/camfiles/aperture.h"

class DVDrill;
class DVDrill3D;

/// An image: its layers, apertures and macros. Maps are ordered, so writers emit
/// apertures by ascending D code and macros by name.
class DVImage : public Standard_Transient {
 public:
  ~DVImage() override;

  /// A new layer "Layer%d" with the next number, layer type 1 and the polarity of
  /// the last layer; it becomes current.
  Handle(DVLayer) AddLayer();
  /// The current layer, made by AddLayer when there is none. The reference is the
  /// image's own: it names whatever layer is current later on.
  const Handle(DVLayer)& GetCurrentLayer();
  /// Appends a layer of its own and makes it current.
  void AppendLayer(const Handle(DVLayer)& layer);
  /// Binds a record to an aperture number. A record it replaces stays alive with the
  /// image, because contours made before may still point at it.
  S_APERTURE_PARA* BindAperture(int number, std::unique_ptr<S_APERTURE_PARA> record);

  std::string m_strName;
  int m_nPolarity = 0;  // 0 positive, 1 negative
  NCollection_Sequence<Handle(DVLayer)> m_seqLayers;
  Handle(DVLayer) m_hCurrentLayer;
  std::map<int, std::unique_ptr<S_APERTURE_PARA>> m_mapApertures;
  std::map<std::string, std::unique_ptr<S_AM_PARA>> m_mapMacros;
  int m_nLayerCounter = 1;
  std::vector<std::unique_ptr<S_APERTURE_PARA>> m_retiredApertures;

  DEFINE_STANDARD_RTTIEXT(DVImage, Standard_Transient)
};
DEFINE_STANDARD_HANDLE(DVImage, Standard_Transient)

/// Attaches a 3D contour to a layer: owner layer and polarity.
void AttachDrill3DToLayer(const Handle(DVDrill3D)& drill, DVLayer& layer);
/// Removes a contour from the list of its owner (layer or block).
void RemoveDrillFromOwner(const Handle(DVDrill)& drill);

/// Everything the CAM readers produce for one document.
class DVJobData {
 public:
  DVJobData();
  DVJobData(const DVJobData&) = delete;
  DVJobData& operator=(const DVJobData&) = delete;

  /// A new image "Image%d" with the next number; it becomes current.
  Handle(DVImage) AddImage();
  /// Appends an image of its own and makes it current.
  void AppendImage(const Handle(DVImage)& image);
  /// The current image, made by AddImage when there is none. The reference is the
  /// job's own: it names whatever image is current later on. (A reader asks for it
  /// per contour, and a handle copy is two atomic counts.)
  const Handle(DVImage)& GetCurrentImage();
  void AddMarker(const Handle(DVMarker)& marker);
  /// Erases the shown engine entity of each mark, then empties the mark list.
  void ClearMarkers();
  /// Drops images and block data and renews the default marks; marks, block mode
  /// and counters stay.
  void Reset();

  NCollection_Sequence<Handle(DVImage)> m_seqImages;
  Handle(DVImage) m_hCurrentImage;
  DVBlockData m_blockData;
  int m_nImageCounter = 1;
  Handle(DVMarker) m_hDefaultMarker;
  NCollection_Sequence<Handle(DVMarker)> m_seqMarkers;
  int m_nBlockMode = 1;  // 1 free contours, 2 block mode (a job file was read)
  Handle(DVMarker3D) m_hDefaultMarker3D;
  int m_nUnit = 1;  // job length unit: 1 millimetre (0 inch)
};
