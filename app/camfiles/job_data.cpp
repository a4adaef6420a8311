/*
 * Builds and empties the tree of images, layers and contours held for a document. The append
 * methods also move a current handle, and the current getters create an entry when that handle is
 * null, so a reader can ask for a target without setting one up. Contours point back to their
 * owner, and removal follows that link to find the right list. Lists count from 1.
 */
#include "app/camfiles/job_data.h"

#include "app/cam/block.h"
#include "app/cam/cam_services.h"
#include "app/cam/drill.h"
#include "platform/core/text.h"

IMPLEMENT_STANDARD_RTTIEXT(DVImage, Standard_Transient)

DVImage::~DVImage() = default;

Handle(DVLayer) DVImage::AddLayer() {
  Handle(DVLayer) layer = new DVLayer();
  layer->m_strName = platform::FormatC("Layer%d", m_nLayerCounter++);
  layer->m_nLayerType = 1;
  // Read before the append below, because afterwards Last() would be the new layer itself. The
  // first layer keeps its own default polarity.
  if (!m_seqLayers.IsEmpty()) layer->m_nPolarity = m_seqLayers.Last()->m_nPolarity;
  m_seqLayers.Append(layer);
  m_hCurrentLayer = layer;
  return layer;
}

const Handle(DVLayer)& DVImage::GetCurrentLayer() {
  if (m_hCurrentLayer.IsNull()) AddLayer();
  return m_hCurrentLayer;
}

void DVImage::AppendLayer(const Handle(DVLayer)& layer) {
  m_seqLayers.Append(layer);
  m_hCurrentLayer = layer;
}

S_APERTURE_PARA* DVImage::BindAperture(int number, std::unique_ptr<S_APERTURE_PARA> record) {
  std::unique_ptr<S_APERTURE_PARA>& slot = m_mapApertures[number];
  if (slot) m_retiredApertures.push_back(std::move(slot));
  slot = std::move(record);
  return slot.get();
}

void AttachDrill3DToLayer(const Handle(DVDrill3D)& drill, DVLayer& layer) {
  drill->m_pLayer = &layer;
  // The polarity is a copy taken now, so a later change to the layer does not reach the contour.
  drill->m_nPolarity = layer.m_nPolarity;
  layer.m_seqDrill.Append(drill);
}

namespace {
void RemoveFirst(DVContourList& list, const GxEntity* object) {
  for (int i = 1; i <= list.Length(); ++i) {
    if (list.Value(i).get() == object) {
      list.Remove(i);
      return;
    }
  }
}
}  // namespace

void RemoveDrillFromOwner(const Handle(DVDrill)& drill) {
  if (drill->m_nOwnerKind == 1) {
    if (drill->m_pLayer) RemoveFirst(drill->m_pLayer->m_seqDrill, drill.get());
  } else if (drill->m_pOwnerBlock) {
    RemoveFirst(drill->m_pOwnerBlock->m_seqDrill, drill.get());
  }
}

DVJobData::DVJobData() : m_hDefaultMarker(new DVMarker()), m_hDefaultMarker3D(new DVMarker3D()) {}

Handle(DVImage) DVJobData::AddImage() {
  Handle(DVImage) image = new DVImage();
  image->m_strName = platform::FormatC("Image%d", m_nImageCounter++);
  AppendImage(image);
  return image;
}

void DVJobData::AppendImage(const Handle(DVImage)& image) {
  m_seqImages.Append(image);
  m_hCurrentImage = image;
}

const Handle(DVImage)& DVJobData::GetCurrentImage() {
  if (m_hCurrentImage.IsNull()) AddImage();
  return m_hCurrentImage;
}

void DVJobData::AddMarker(const Handle(DVMarker)& marker) { m_seqMarkers.Append(marker); }

void DVJobData::ClearMarkers() {
  IEngineLink& engine = CamServices::Engine();
  for (const Handle(DVMarker)& marker : m_seqMarkers) {
    if (marker.IsNull() || !marker->m_hEntity) continue;
    if (engine.PropGetBool(marker->m_hEntity, GXP_ENT_ERASED) || engine.PropGetBool(marker->m_hEntity, GXP_ENT_HIDDEN)) {
      continue;
    }
    marker->EraseEngineEntity(1);
  }
  m_seqMarkers.Clear();
}

void DVJobData::Reset() {
  // Left set, this handle would keep the dropped image alive, and GetCurrentImage would go on
  // returning it.
  m_hCurrentImage.Nullify();
  m_seqImages.Clear();
  m_blockData.Clear();
  m_hDefaultMarker = new DVMarker();
  m_hDefaultMarker3D = new DVMarker3D();
}
