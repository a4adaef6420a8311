#include "app/cam/gx_entity.h"

#include "app/cam/cam_object_registry.h"
#include "app/cam/cam_services.h"

IMPLEMENT_STANDARD_RTTIEXT(GxEntity, Standard_Transient)
IMPLEMENT_STANDARD_RTTIEXT(DVMarker, GxEntity)
IMPLEMENT_STANDARD_RTTIEXT(DVMarker3D, GxEntity)

namespace {
constexpr int kTempLayerId = 48;
}

GxEntity::GxEntity() {
  const TAppLayer* first = CamServices::Layers().LayerAt(0);
  m_nLayerId = first ? first->nId : 0;
  m_nLinkId = CCamObjectRegistry::Instance().Register(this);
}

GxEntity::~GxEntity() { CCamObjectRegistry::Instance().Unregister(m_nLinkId); }

std::u16string GxEntity::LinkText() const { return CCamObjectRegistry::LinkText(m_nLinkId); }

void GxEntity::AttachEngineEntity(GxEngineHandle entity, bool eraseOld) { Link(entity, eraseOld, nullptr); }

void GxEntity::AttachNewEngineEntity(GxEngineHandle entity, GxEngineHandle standsOn) {
  // A contour's old entities go to the temp layer, so a process layer holds only the
  // entities that show its contours (and the one each showed last).
  Link(entity, true, standsOn);
}

void GxEntity::Link(GxEngineHandle entity, bool eraseOld, GxEngineHandle standsOn) {
  if (!entity) return;
  IEngineLink& engine = CamServices::Engine();
  if (eraseOld && m_hPrevEntity) {
    const TAppLayer* temp = CamServices::Layers().FindLayer(kTempLayerId);
    engine.PropPutHandle(m_hPrevEntity, GXP_ENT_LAYER, temp ? temp->hEngineLayer : nullptr);
    engine.EntErase(m_hPrevEntity, 1);
    engine.PropPutStr(m_hPrevEntity, GXP_ENT_XDATA, u"0");
  }
  m_hPrevEntity = m_hEntity;
  m_hEntity = entity;
  // A put of the layer the entity stands on changes nothing: a board draws hundreds of
  // thousands of contours, most of them onto the layer they were just made on.
  if (const TAppLayer* layer = CamServices::Layers().LayerAt(m_nLayerIndex);
      layer && !(standsOn && layer->hEngineLayer == standsOn)) {
    engine.PropPutHandle(m_hEntity, GXP_ENT_LAYER, layer->hEngineLayer);
  }
  engine.PropPutStr(m_hEntity, GXP_ENT_XDATA, LinkText());
}

void GxEntity::EraseEngineEntity(int flag) {
  if (!m_hEntity) return;
  IEngineLink& engine = CamServices::Engine();
  engine.EntErase(m_hEntity, flag);
  engine.PropPutStr(m_hEntity, GXP_ENT_XDATA, flag ? std::u16string(u"0") : LinkText());
}

int GxEntity::SetLayer(int layerId) {
  m_nLayerId = layerId;
  const TAppLayer* layer = CamServices::Layers().FindLayer(layerId);
  if (!layer) return 0;
  m_nLayerIndex = layer->nIndex;
  // A linked contour is on its layer only when the engine took the entity's layer.
  if (m_hEntity) return CamServices::Engine().PropPutHandle(m_hEntity, GXP_ENT_LAYER, layer->hEngineLayer);
  return 1;
}

void GxEntity::MoveEngineEntityToLayer(int layerId) {
  const TAppLayer* layer = CamServices::Layers().FindLayer(layerId);
  if (layer && m_hEntity) CamServices::Engine().PropPutHandle(m_hEntity, GXP_ENT_LAYER, layer->hEngineLayer);
}

DVMarker::DVMarker(double x, double y, int pointMode, double size, int flag)
    : m_fX(x), m_fY(y), m_nPointMode(pointMode), m_fSize(size), m_nFlag(flag) {}
