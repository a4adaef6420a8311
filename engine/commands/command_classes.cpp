/*
 * Builds the table of interactive commands by registering one factory function per command class,
 * then installs the handlers that go with them. A factory takes a view window and returns a new
 * command bound to it, so a command object, with whatever it remembers between runs, belongs to
 * one window. The sequence of the registrations matters for keyword lookup, so a new command needs
 * a deliberate place in the list and not just any free line.
 */
#include "engine/commands/dist_command.h"
#include "engine/commands/ellipse_rect_commands.h"
#include "engine/commands/mtext_command.h"
#include "engine/commands/pline_commands.h"
#include "engine/commands/mline_command.h"
#include "engine/commands/selection_edit_commands.h"
#include "engine/commands/simple_shape_commands.h"
#include "engine/commands/transform_commands.h"
#include "engine/commands/command_classes.h"

#include <memory>

#include "engine/api/prop_dispatch.h"
#include "engine/commands/command_props.h"
#include "engine/commands/arc_command.h"
#include "engine/commands/area_command.h"
#include "engine/commands/barcode_command.h"
#include "engine/commands/block_commands.h"
#include "engine/commands/insert_command.h"
#include "engine/commands/image_command.h"
#include "engine/commands/circle_command.h"
#include "engine/commands/copy_command.h"
#include "engine/commands/dimension_commands.h"
#include "engine/commands/arc_text_command.h"
#include "engine/commands/block_command.h"
#include "engine/commands/radial_dim_commands.h"
#include "engine/commands/spiral_command.h"
#include "engine/commands/text_command.h"
#include "engine/commands/vport_command.h"
#include "engine/commands/leader_command.h"
#include "engine/commands/line_grip_command.h"
#include "engine/commands/line_command.h"
#include "engine/commands/move_mirror_commands.h"
#include "engine/commands/offset_command.h"
#include "engine/commands/one_shot_actions.h"
#include "engine/commands/order_hatch_commands.h"
#include "engine/commands/rplan_bezier_commands.h"
#include "engine/commands/sketch_face_commands.h"
#include "engine/commands/tin_edit_commands.h"
#include "engine/commands/trim_commands.h"
#include "engine/commands/wintext_command.h"
#include "engine/commands/window_rect_commands.h"
#include "engine/commands/xline_command.h"
#include "engine/view/paste_command.h"
#include "engine/view/selected_key_hook.h"

namespace {

// Gives every command class a factory of the same signature, so that plain function pointers can
// stand in one table. The class must be constructible from a GxWindow pointer and convert to
// GxViewCommand. Its full definition has to be visible here, which is why the header of each
// command is included above.
template <class Command>
std::unique_ptr<GxViewCommand> MakeCommand(GxWindow* window) {
  return std::make_unique<Command>(window);
}

}  // namespace

void RegisterStandardCommands() {
  // The order of the command table: it decides which command a keyword finds first.
  RegisterCommandClass(&MakeCommand<CCmd_DIST>);
  // Only the address of the factory is passed from here on; no command is constructed until the
  // factory is called with a window. When two commands could answer the same keyword, the one
  // registered earlier wins, so sorting this list would change what typed keywords start.
  RegisterCommandClass(&MakeCommand<CCmd_AREA>);
  RegisterCommandClass(&MakeCommand<CCmd_ZOOM>);
  RegisterCommandClass(&MakeCommand<CCmd_PRINT>);
  RegisterCommandClass(&MakeCommand<CCmd_RASTERIZE>);
  RegisterCommandClass(&MakeCommand<CCmd_AKAGRIP>);
  RegisterCommandClass(&MakeCommand<CCmd_POINT>);
  RegisterCommandClass(&MakeCommand<CCmd_LINE>);
  RegisterCommandClass(&MakeCommand<CCmd_XLINE>);
  RegisterCommandClass(&MakeCommand<CCmd_PLINE>);
  RegisterCommandClass(&MakeCommand<CCmd_SPLINE>);
  RegisterCommandClass(&MakeCommand<CCmd_RPOLYGON>);
  RegisterCommandClass(&MakeCommand<CCmd_BEZIER>);
  RegisterCommandClass(&MakeCommand<CCmd_MLINE>);
  RegisterCommandClass(&MakeCommand<CCmd_SKETCH>);
  RegisterCommandClass(&MakeCommand<CCmd_RECT>);
  // The number 209 that starts this command comes from CCmd_CIRCLE::kId and not from the position
  // in the list. Moving the row would leave the id alone and affect only the keyword order.
  RegisterCommandClass(&MakeCommand<CCmd_CIRCLE>);
  RegisterCommandClass(&MakeCommand<CCmd_ARC>);
  RegisterCommandClass(&MakeCommand<CCmd_ELLIPSE>);
  RegisterCommandClass(&MakeCommand<CCmd_TEXT>);
  RegisterCommandClass(&MakeCommand<CCmd_TEXTW>);
  RegisterCommandClass(&MakeCommand<CCmd_ATEXT>);
  RegisterCommandClass(&MakeCommand<CCmd_MTEXT>);
  RegisterCommandClass(&MakeCommand<CCmd_BARCODE>);
  RegisterCommandClass(&MakeCommand<CCmd_DIMLIN>);
  RegisterCommandClass(&MakeCommand<CCmd_DIMALI>);
  RegisterCommandClass(&MakeCommand<CCmd_DIMORD>);
  RegisterCommandClass(&MakeCommand<CCmd_DIMRAD>);
  RegisterCommandClass(&MakeCommand<CCmd_DIMDIA>);
  RegisterCommandClass(&MakeCommand<CCmd_DIMANG>);
  RegisterCommandClass(&MakeCommand<CCmd_LEADER>);
  RegisterCommandClass(&MakeCommand<CCmd_ARROW>);
  RegisterCommandClass(&MakeCommand<CCmd_SPIRAL>);
  RegisterCommandClass(&MakeCommand<CCmd_HATCH>);
  RegisterCommandClass(&MakeCommand<CCmd_VPORT>);
  RegisterCommandClass(&MakeCommand<CCmd_FACE>);
  RegisterCommandClass(&MakeCommand<CCmd_RPLAN>);
  RegisterCommandClass(&MakeCommand<CCmd_ERASE>);
  RegisterCommandClass(&MakeCommand<CCmd_COPY>);
  RegisterCommandClass(&MakeCommand<CCmd_MOVE>);
  RegisterCommandClass(&MakeCommand<CCmd_ROTATE>);
  RegisterCommandClass(&MakeCommand<CCmd_SCALE>);
  RegisterCommandClass(&MakeCommand<CCmd_MIRROR>);
  RegisterCommandClass(&MakeCommand<CCmd_OFFSET>);
  RegisterCommandClass(&MakeCommand<CCmd_EXPLODE>);
  RegisterCommandClass(&MakeCommand<CCmd_SPLIT>);
  RegisterCommandClass(&MakeCommand<CCmd_JOIN>);
  RegisterCommandClass(&MakeCommand<CCmd_CONN>);
  RegisterCommandClass(&MakeCommand<CCmd_TRIM>);
  RegisterCommandClass(&MakeCommand<CCmd_EXTEND>);
  RegisterCommandClass(&MakeCommand<CCmd_BREAK>);
  RegisterCommandClass(&MakeCommand<CCmd_FILLET>);
  RegisterCommandClass(&MakeCommand<CCmd_IMAGE>);
  RegisterCommandClass(&MakeCommand<CCmd_IMGPOS>);
  // Paste brings its own factory, declared with the view code, in place of the template. It still
  // takes its turn here, after the image commands and before the block commands, so its keyword
  // keeps that rank.
  RegisterCommandClass(&MakePasteCommand);
  RegisterCommandClass(&MakeCommand<CCmd_BLOCK>);
  RegisterCommandClass(&MakeCommand<CCmd_BLOCKS>);
  RegisterCommandClass(&MakeCommand<CCmd_INSERT>);
  RegisterCommandClass(&MakeCommand<CCmd_BASEPOINT>);
  RegisterCommandClass(&MakeCommand<CCmd_ORDER>);
  RegisterCommandClass(&MakeCommand<CCmd_ALIGN>);
  // Whatever this registers ranks behind the commands listed above, so a keyword shared with one
  // of them goes to the earlier entry.
  RegisterTinEditCommands();
  // Not a table entry: this passes a function to the view as the handler for the selected space,
  // so its place among the registrations does not affect keyword order.
  SetSelectedSpaceHandler(&StepSelectedBarcodeMask);
  RegisterCommandOneShots();
  // The read and write functions are installed together for the command owner, so property access
  // on command handles is served by this pair.
  gx::SetPropHandlers(gx::PropOwner::kCommand, &gx::GetCommandProp, &gx::PutCommandProp);
}
