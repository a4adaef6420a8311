#pragma once

#include <cstdint>
#include <string>

#include <Standard_Transient.hxx>
#include <Standard_Type.hxx>

#include "app/cam/engine_link.h"

/// Base of every CAM object (contours, 3D contours, fiducial marks): reference counted
/// through OpenCASCADE handles, on one process layer, and linked both ways with the
/// engine entity that shows it. The engine entity's XData text holds the object's link
/// id (CCamObjectRegistry), never its address.
class GxEntity : public Standard_Transient {
 public:
  GxEntity();
  GxEntity(const GxEntity&) = delete;
  GxEntity& operator=(const GxEntity&) = delete;
  ~GxEntity() override;

  virtual bool IsDrill() const { return false; }
  virtual bool IsDrill3D() const { return false; }

  /// Links the object to a new engine entity; with eraseOld the entity two attaches
  /// back is moved to layer 48, erased and unlinked.
  void AttachEngineEntity(GxEngineHandle entity, bool eraseOld);
  /// Links the object to an entity the engine has just made on the engine layer
  /// `standsOn` (null when not known), as AttachEngineEntity with eraseOld does (the
  /// contours' display); the layer put is left out when it would put that very layer
  /// again.
  void AttachNewEngineEntity(GxEngineHandle entity, GxEngineHandle standsOn);
  /// Flag 1 erases the linked engine entity and unlinks it ("0"), flag 0 restores and
  /// relinks it. Nothing without an engine entity.
  void EraseEngineEntity(int flag);
  /// Sets the process layer by id; 0 when the layer table does not know the id (the
  /// id is stored anyway, the index is left as it was).
  int SetLayer(int layerId);

  std::uint64_t LinkId() const { return m_nLinkId; }
  std::u16string LinkText() const;

  // Boards hold hundreds of thousands of these: the first int fills the rest of the
  // reference count's word and the last one leaves room for a derived class's int.
  int m_nLayerId = 0;
  GxEngineHandle m_hEntity = nullptr;
  GxEngineHandle m_hPrevEntity = nullptr;

  DEFINE_STANDARD_RTTIEXT(GxEntity, Standard_Transient)

 protected:
  /// Moves the linked engine entity onto the engine layer of the layer with that id.
  void MoveEngineEntityToLayer(int layerId);

 private:
  void Link(GxEngineHandle entity, bool eraseOld, GxEngineHandle standsOn);

  std::uint64_t m_nLinkId = 0;

 public:
  int m_nLayerIndex = 0;
};
DEFINE_STANDARD_HANDLE(GxEntity, Standard_Transient)

/// A fiducial mark: a point shown as an engine point entity.
class DVMarker : public GxEntity {
 public:
  DVMarker(double x = 0.0, double y = 0.0, int pointMode = 2, double size = -2.0, int flag = 2);

  double m_fX = 0.0;
  double m_fY = 0.0;
  int m_nPointMode = 2;
  double m_fSize = -2.0;
  int m_nFlag = 2;  // set by the creator and kept; nothing reads it

  DEFINE_STANDARD_RTTIEXT(DVMarker, GxEntity)
};
DEFINE_STANDARD_HANDLE(DVMarker, GxEntity)

/// A fiducial mark with a height.
class DVMarker3D : public GxEntity {
 public:
  DVMarker3D() = default;

  double m_fX = 0.0;
  double m_fY = 0.0;
  double m_fZ = 0.0;
  int m_nPointMode = 2;
  double m_fSize = -2.0;
  int m_nFlag = 2;

  DEFINE_STANDARD_RTTIEXT(DVMarker3D, GxEntity)
};
DEFINE_STANDARD_HANDLE(DVMarker3D, GxEntity)
