#pragma once
// A drawing with its records, a block and an entity, every object registered as
// live the way the database classes register themselves, and the interface state
// (error, register, engine context, library settings) back at its start.

#include <gtest/gtest.h>

#include <memory>

#include "engine/api/library_settings.h"
#include "engine/api/prop_register.h"
#include "engine/core/error_state.h"
#include "engine/core/object_markers.h"
#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/entity.h"
#include "engine/database/layer_tables.h"

namespace gx::test {

/// Registers the drawing and everything it holds.
inline void RegisterDrawing(GxDrawing& drawing) {
  RegisterObject(ObjectKind::kDrawing, &drawing);
  for (int kind = 1; kind <= 10; ++kind) {
    GxDbSymbolTable* table = drawing.TableOfKind(kind);
    if (table == nullptr) continue;
    for (CQvObject* record : table->Records()) {
      RegisterObject(ObjectKind::kTableRecord, record);
      if (kind == kRecBlock) {
        for (CQvObject* entity : static_cast<GxDbBlock*>(record)->Entities()) {
          RegisterObject(ObjectKind::kEntity, entity);
        }
      }
    }
  }
}

/// Unregisters what RegisterDrawing registered (the destructors' side).
inline void UnregisterDrawing(GxDrawing& drawing) {
  for (int kind = 1; kind <= 10; ++kind) {
    GxDbSymbolTable* table = drawing.TableOfKind(kind);
    if (table == nullptr) continue;
    for (CQvObject* record : table->Records()) {
      if (kind == kRecBlock) {
        for (CQvObject* entity : static_cast<GxDbBlock*>(record)->Entities()) {
          UnregisterObject(ObjectKind::kEntity, entity);
        }
      }
      UnregisterObject(ObjectKind::kTableRecord, record);
    }
  }
  UnregisterObject(ObjectKind::kDrawing, &drawing);
}

class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    ResetErrorState();
    PropRegister().Clear();
    ResetLibrarySettings(u"/nonexistent-program-folder");
    drawing = std::make_unique<GxDrawing>();
    drawing->InitNew();
    model = drawing->ModelSpace();
    layer = drawing->Layers().First();
    circle = model->AppendEntity(std::make_unique<GxDbEntity>(model, 0, kTypeCircleCode));
    RegisterDrawing(*drawing);
  }
  void TearDown() override {
    UnregisterDrawing(*drawing);
    drawing.reset();
    ResetEngineContext();
    ResetErrorState();
  }

  static constexpr std::int16_t kTypeCircleCode = 103;
  std::unique_ptr<GxDrawing> drawing;
  GxDbBlock* model = nullptr;
  GxDbTableRecord* layer = nullptr;
  GxDbEntity* circle = nullptr;
};

}  // namespace gx::test
