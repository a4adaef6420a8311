/*
 * Reads and writes a command's numbered properties through the shared property register. Each call
 * checks the handle first, handles the ids that need the window or the command's state itself, and
 * passes the rest to the host field helpers. A read leaves its value in the register and answers
 * whether the asked type fits; a write takes its value from there.
 */
#include "engine/commands/command_props.h"

#include "engine/api/prop_register.h"
#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/view/window.h"

GxViewCommand* CheckCommandHandle(void* handle) {
  handle = gx::ResolveHandle(gx::ObjectKind::kCommand, handle);
  if (!handle) return nullptr;
  // The handle holds the address of the CQvObject base, so it is cast to that type first. Going
  // straight from void* to the command would skip the pointer adjustment the compiler makes
  // between base and derived class.
  auto* c = static_cast<GxViewCommand*>(static_cast<CQvObject*>(handle));
  return c->IsValid() ? c : nullptr;
}

namespace gx {
namespace {

int GiveCommandInt(std::int32_t v, int type) {
  // The value is stored before the type is compared, so a read with the wrong type answers 0 but
  // has still changed the register.
  PropRegister().intValue = v;
  return type == kPropInt;
}

int GiveCommandHandle(void* v, int type) {
  PropRegister().handleValue = v;
  return type == kPropHandle;
}

// The host's fields, which every command carries.
int GetHostField(const GxViewCommand* c, int id, int type) {
  GxPropRegister& reg = PropRegister();
  if (id == 2002) return GiveCommandInt(c->startMode, type);
  // The id's distance from the start of its range is the array index: 2013 reads userInts[3].
  if (id >= 2010 && id <= 2019) return GiveCommandInt(c->userInts[static_cast<std::size_t>(id - 2010)], type);
  if (id >= 2020 && id <= 2029) {
    reg.doubleValue = c->userDoubles[static_cast<std::size_t>(id - 2020)];
    return type == kPropDouble;
  }
  if (id >= 2030 && id <= 2039) return GiveCommandHandle(c->userHandles[static_cast<std::size_t>(id - 2030)], type);
  if (id == 2040) {
    reg.SetText(c->HostText());
    return type == kPropString;
  }
  return 0;
}

// The type is tested together with the id, so a mismatched write leaves the command unchanged. The
// start mode, 2002, has no branch here and stays read-only for the host.
int PutHostField(GxViewCommand* c, int id, int type) {
  const GxPropRegister& reg = PropRegister();
  if (id >= 2010 && id <= 2019 && type == kPropInt) {
    c->userInts[static_cast<std::size_t>(id - 2010)] = reg.intValue;
    return 1;
  }
  if (id >= 2020 && id <= 2029 && type == kPropDouble) {
    c->userDoubles[static_cast<std::size_t>(id - 2020)] = reg.doubleValue;
    return 1;
  }
  if (id >= 2030 && id <= 2039 && type == kPropHandle) {
    c->userHandles[static_cast<std::size_t>(id - 2030)] = reg.handleValue;
    return 1;
  }
  if (id == 2040 && type == kPropString) {
    c->SetHostText(reg.Text());
    return 1;
  }
  return 0;
}

}  // namespace

int GetCommandProp(void* handle, int id, int type) {
  GxViewCommand* c = CheckCommandHandle(handle);
  if (!c) return 0;
  GxWindow* w = c->Owner();
  // A command may have no window and a window no block. The handle reads below then give null, yet
  // still answer 1 when a handle was asked for.
  GxDbBlock* block = w ? w->CurrentBlock() : nullptr;
  switch (id) {
    case 2001: return GiveCommandInt(c->Id(), type);
    case 2003: return GiveCommandInt(c->step, type);
    // Converted to the head class before it becomes a void*, because window handles are cast back
    // through that same class.
    case 2004: return GiveCommandHandle(w ? static_cast<GxWindowHead*>(w) : nullptr, type);
    case 2005: return GiveCommandHandle(w ? w->View() : nullptr, type);
    case 2006: return GiveCommandHandle(block ? block->Drawing() : nullptr, type);
    case 2007: return GiveCommandHandle(block, type);
    case 2008:
      // The command stores whether the crosshair is hidden, the property says whether it is shown,
      // hence the inversion.
      PropRegister().boolValue = c->CrosshairHidden() ? 0 : 1;
      return type == kPropBool;
    default: return GetHostField(c, id, type);
  }
}

int PutCommandProp(void* handle, int id, int type) {
  GxViewCommand* c = CheckCommandHandle(handle);
  if (!c) return 0;
  const GxPropRegister& reg = PropRegister();
  switch (id) {
    case 2003:
      if (type != kPropInt) return 0;
      c->step = reg.intValue;
      return 1;
    case 2008:
      if (type != kPropBool) return 0;
      if (reg.boolValue) {
        c->ShowCrosshair();
        if (c->Owner()) c->Owner()->Redraw();
      } else {
        c->HideCrosshair();
      }
      return 1;
    default: return PutHostField(c, id, type);
  }
}

}  // namespace gx
