#pragma once
// The CAM model's engine calls made on the engine library.

#include "app/cam/engine_link.h"

class CAppLayerTable;

/// IEngineLink over the engine's exported functions. Line types are looked up in the
/// drawing of the process-layer table (whichever drawing it holds at the time).
class CGxEngineLink : public IEngineLink {
 public:
  explicit CGxEngineLink(const CAppLayerTable& layers) : m_layers(layers) {}

  int EntErase(GxEngineHandle entity, int flag) override;
  int PropPutHandle(GxEngineHandle object, int prop, GxEngineHandle value) override;
  int PropPutStr(GxEngineHandle object, int prop, const std::u16string& text) override;
  int PropPutInt(GxEngineHandle object, int prop, int value) override;
  int PropPutBool(GxEngineHandle object, int prop, bool value) override;
  int PropGetBool(GxEngineHandle object, int prop) override;
  GxEngineHandle FindLineType(int id) override;

 private:
  const CAppLayerTable& m_layers;
};
