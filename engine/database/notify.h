#pragma once

#include <cstdint>
#include <string>

#include "shared/geometry/ge_point.h"

class GxDrawing;
class GxDbEntity;
class GxDbBlock;
struct GxExtents;
struct GxGrip;

// Change hooks of the database: each raises its host event when a procedure is
// registered and events are on, records undo while a group is open with
// recording on, and marks the drawing modified.

/// Entity added (event 132): records CUndoAddEntity in the open group, or with
/// `ownGroup` in a group of its own.
void NotifyEntAdded(GxDrawing* drawing, GxDbEntity* entity, bool ownGroup);
/// The same for an entity whose add was recorded when it was appended (a curve the
/// host builds vertex by vertex and announces once it ends it): no undo record.
void NotifyEntAddedRecorded(GxDrawing* drawing, GxDbEntity* entity);
/// Property changed (event 135) with an undo record of the old value.
void NotifyEntPropInt(GxDrawing* d, GxDbEntity* e, int id, std::int32_t oldValue, std::int32_t newValue);
/// The key, filled and locked flags change unannounced to the host (no event 135),
/// but with the undo record and the modified flag, so that an edit of them can be
/// taken back and is not lost on closing.
void RecordEntPropInt(GxDrawing* d, GxDbEntity* e, int id, std::int32_t oldValue, std::int32_t newValue);
void RecordEntPropBool(GxDrawing* d, GxDbEntity* e, int id, bool oldValue, bool newValue);
void NotifyEntPropDouble(GxDrawing* d, GxDbEntity* e, int id, double oldValue, double newValue, int vertex = 0);
void NotifyEntPropBool(GxDrawing* d, GxDbEntity* e, int id, bool oldValue, bool newValue);
// As NotifyEntPropDouble, recorded for undo but kept from the host's change event.
void RecordEntPropDouble(GxDrawing* d, GxDbEntity* e, int id, double oldValue, double newValue, int vertex = 0);
void NotifyEntPropStr(GxDrawing* d, GxDbEntity* e, int id, const std::u16string& oldValue,
                      const std::u16string& newValue);
void NotifyEntPropRef(GxDrawing* d, GxDbEntity* e, int id, std::int64_t oldId, std::int64_t newId);
/// A record assignment recorded for undo but not announced (no event 135).
void RecordEntPropRef(GxDrawing* d, GxDbEntity* e, int id, std::int64_t oldId, std::int64_t newId);
/// Entity erased or restored (event 140).
void NotifyEntErased(GxDrawing* d, GxDbEntity* e, bool erased);
void NotifyEntMoved(GxDrawing* d, GxDbEntity* e, const CGePoint& vector);
void NotifyEntScaled(GxDrawing* d, GxDbEntity* e, const CGePoint& base, double factor);
void NotifyEntRotated(GxDrawing* d, GxDbEntity* e, const CGePoint& base, double angle);
void NotifyEntMirrored(GxDrawing* d, GxDbEntity* e, const CGePoint& p1, const CGePoint& p2);
void NotifyDrwLoaded(GxDrawing* d);
/// Drawing property changed (event 134).
void NotifyDrwPropInt(GxDrawing* d, int id, std::int32_t oldValue, std::int32_t newValue);
/// The same for the lineweight scale (property 3064), a double.
void NotifyDrwPropLwScale(GxDrawing* d, double oldValue, double newValue);
/// Offers a grip move to the host (event 164) with the grip's entity, its block,
/// key, kind, the shift and control states, the point and the value (an angle).
/// The host's return code: 1 the host moves the grip itself, 2 the point and the
/// value were changed (read back); 0 without a procedure or with events off.
int NotifyGripMoving(GxDrawing* d, const GxGrip& grip, CGePoint& point, double& value, bool shift, bool control);
void NotifySelChanged(GxDbBlock* block);
/// Pick filter (event 152): true when the host refused the entity.
bool NotifyPickFilter(GxDrawing* d, GxDbEntity* e, const GxExtents& box, int flag1, int flag2);
