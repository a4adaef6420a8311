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

}  // namespace gx
