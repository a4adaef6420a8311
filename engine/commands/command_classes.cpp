#include "engine/commands/command_classes.h"

#include <memory>

#include "engine/api/prop_dispatch.h"
#include "engine/commands/command_props.h"
#include "engine/commands/arc_command.h"
#include "engine/commands/area_command.h"
#include "engine/commands/barcode_command.h"
#include "engine/commands/block_commands.h"
#include "engine/commands/circle_command.h"
#include "engine/commands/copy_command.h"
#include "engine/commands/dimension_commands.h"
#include "engine/commands/leader_command.h"
#include "engine/commands/line_grip_command.h"
#include "engine/commands/line_command.h"
#include "engine/commands/move_mirror_commands.h"
#include "engine/commands/offset_command.h"
#include "engine/commands/one_shot_actions.h"
#include "engine/commands/order_hatch_commands.h"
#include "engine/commands/rplan_bezier_commands.h"
#include "engine/commands/sketch_face_commands.h"
#include "engine/commands/trim_commands.h"
#include "engine/commands/wintext_command.h"
#include "engine/commands/window_rect_commands.h"
#include "engine/commands/xline_command.h"
#include "engine/view/selected_key_hook.h"

namespace {

template <class Command>
std::unique_ptr<GxViewCommand> MakeCommand(GxWindow* window) {
  return std::make_unique<Command>(window);
}

}  // namespace

void RegisterStandardCommands() {
  // The order of the command table: it decides which command a keyword finds first.
  RegisterCommandClass(&MakeCommand<CCmd_AREA>);
  RegisterCommandClass(&MakeCommand<CCmd_ZOOM>);
  RegisterCommandClass(&MakeCommand<CCmd_PRINT>);
  RegisterCommandClass(&MakeCommand<CCmd_RASTERIZE>);
  RegisterCommandClass(&MakeCommand<CCmd_LINE>);
  // Block insertion and the block base point.
  RegisterCommandClass(&MakeCommand<CCmd_BLOCKS>);
  RegisterCommandClass(&MakeCommand<CCmd_BASEPOINT>);
  RegisterCommandClass(&MakeCommand<CCmd_XLINE>);
  RegisterCommandClass(&MakeCommand<CCmd_CIRCLE>);
  RegisterCommandClass(&MakeCommand<CCmd_ARC>);
  RegisterCommandClass(&MakeCommand<CCmd_BEZIER>);
  RegisterCommandClass(&MakeCommand<CCmd_RPLAN>);
  RegisterCommandClass(&MakeCommand<CCmd_SKETCH>);
  RegisterCommandClass(&MakeCommand<CCmd_FACE>);
  RegisterCommandClass(&MakeCommand<CCmd_COPY>);
  RegisterCommandClass(&MakeCommand<CCmd_MOVE>);
  RegisterCommandClass(&MakeCommand<CCmd_MIRROR>);
  RegisterCommandClass(&MakeCommand<CCmd_SPLIT>);
  RegisterCommandClass(&MakeCommand<CCmd_OFFSET>);
  RegisterCommandClass(&MakeCommand<CCmd_ORDER>);
  RegisterCommandClass(&MakeCommand<CCmd_HATCH>);
  RegisterCommandClass(&MakeCommand<CCmd_TRIM>);
  RegisterCommandClass(&MakeCommand<CCmd_EXTEND>);
  RegisterCommandClass(&MakeCommand<CCmd_DIMLIN>);
  RegisterCommandClass(&MakeCommand<CCmd_DIMALI>);
  RegisterCommandClass(&MakeCommand<CCmd_DIMORD>);
  RegisterCommandClass(&MakeCommand<CCmd_DIMANG>);
  RegisterCommandClass(&MakeCommand<CCmd_LEADER>);
  RegisterCommandClass(&MakeCommand<CCmd_AKAGRIP>);
  RegisterCommandClass(&MakeCommand<CCmd_BARCODE>);
  RegisterCommandClass(&MakeCommand<CCmd_TEXTW>);
  SetSelectedSpaceHandler(&StepSelectedBarcodeMask);
  RegisterCommandOneShots();
  gx::SetPropHandlers(gx::PropOwner::kCommand, &gx::GetCommandProp, &gx::PutCommandProp);
}
