/*
 * Passes the CAM model's engine calls straight to the library's gx functions and returns their
 * integer results unchanged; only the line type lookup adds a choice of its own.
 */
#include "app/shell/gx_engine_link.h"

#include "app/shell/app_layer_table.h"
#include "app/shell/gx_props.h"
#include "engine/api/vextral64.h"

int CGxEngineLink::EntErase(GxEngineHandle entity, int flag) { return gxEntErase(entity, flag); }

int CGxEngineLink::PropPutHandle(GxEngineHandle object, int prop, GxEngineHandle value) {
  return gxPropPutHandle(object, prop, value);
}

int CGxEngineLink::PropPutStr(GxEngineHandle object, int prop, const std::u16string& text) {
  return gxPropPutStr(object, prop, text.c_str());
}

int CGxEngineLink::PropPutInt(GxEngineHandle object, int prop, int value) {
  return gxPropPutInt(object, prop, value);
}

int CGxEngineLink::PropPutBool(GxEngineHandle object, int prop, bool value) {
  return gxPropPutBool(object, prop, value ? 1 : 0);
}

int CGxEngineLink::PropGetBool(GxEngineHandle object, int prop) { return gxPropGetBool(object, prop); }

GxEngineHandle CGxEngineLink::FindLineType(int id) {
  // The layer table's handle wins; the drawing is asked only for ids the table has no handle for,
  // and without a drawing the result is null.
  if (GxEngineHandle own = m_layers.LineTypeHandle(id)) return own;
  GxEngineHandle drawing = m_layers.Drawing();
  if (!drawing) return nullptr;
  return gxDrwGetObjectByID(drawing, gxid::kKindLineType, id);
}
