#pragma once
// Carries a property between the interface register and the drawing database's
// own value record (GxPropValue), whose handlers own the drawing, table record and
// entity ranges. Record and entity references travel as object ids inside the
// database and as handles across the interface.

class GxDrawing;
class GxDbTableRecord;
class GxDbEntity;

namespace gx {

int PutDrawingProp(GxDrawing* drawing, int id, int type);
int GetDrawingProp(GxDrawing* drawing, int id, int type);
int PutRecordProp(GxDbTableRecord* record, int id, int type);
int GetRecordProp(GxDbTableRecord* record, int id, int type);
int PutEntityProp(GxDbEntity* entity, int id, int type);
int GetEntityProp(GxDbEntity* entity, int id, int type);
/// Vertex properties 10001-10040 of a live polyline vertex (the dispatcher has
/// checked the handle); a put of the wrong value type is refused.
int PutVertexProp(void* vertex, int id, int type);
int GetVertexProp(void* vertex, int id, int type);

}  // namespace gx
