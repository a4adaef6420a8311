/*
 * Holds the process's one keyboard record and answers the entities' constrain query from its
 * current modifiers.
 */
#include "engine/view/key_state.h"

#include "engine/entities/entity_common.h"

GxKeyState& KeyState() {
  static GxKeyState state;
  return state;
}

namespace {

bool ConstrainHeld() {
  const GxKeyState& k = KeyState();
  return k.ctrl && !k.shift;
}

}  // namespace

void RegisterViewKeyQueries() { RegisterConstrainQuery(&ConstrainHeld); }
