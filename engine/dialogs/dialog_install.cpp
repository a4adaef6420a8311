/*
 * Connects the engine's commands, which know just callbacks and interfaces, to the dialogs that
 * serve them. InstallEngineDialogs does the wiring once at load, handing over two static interface
 * objects, function pointers and capture-free lambdas; nothing opens a dialog until a command
 * calls back with its window. The adapters in between translate: they copy values between a
 * command's record and a dialog's record, and turn a dialog's answer into the code or bool its
 * caller expects. One-shot commands are matched to their dialogs by number alone, so a number must
 * agree with the command that carries it.
 */
#include "engine/dialogs/dialog_install.h"

#include <QWidget>

#include <memory>
#include <string>

class QWidget;

#include "engine/api/window/prop_window.h"
#include "engine/api/camera_library.h"
#include "engine/commands/arc_text_command.h"
#include "engine/commands/block_command.h"
#include "engine/commands/block_commands.h"
#include "engine/commands/command_dialogs.h"
#include "engine/commands/coord_input_hook.h"
#include "engine/commands/simple_shape_commands.h"
#include "engine/commands/spiral_command.h"
#include "engine/commands/text_command.h"
#include "engine/commands/tin_edit_commands.h"
#include "engine/commands/wintext_command.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/image_filling.h"
#include "engine/dialogs/arc_text_dialog.h"
#include "engine/dialogs/array_dialogs.h"
#include "engine/dialogs/block_dialogs.h"
#include "engine/dialogs/block_manager.h"
#include "engine/dialogs/block_scale.h"
#include "engine/dialogs/color_picker.h"
#include "engine/dialogs/coord_rplan_dialogs.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dim_styles.h"
#include "engine/dialogs/drawing_file_service.h"
#include "engine/dialogs/drawing_props.h"
#include "engine/dialogs/plugins_dialog.h"
#include "engine/dialogs/filling_styles.h"
#include "engine/dialogs/grid_kbmove_dialogs.h"
#include "engine/dialogs/hatch_dialogs.h"
#include "engine/dialogs/image_placing_dialogs.h"
#include "engine/dialogs/input_prompts.h"
#include "engine/dialogs/layer_manager.h"
#include "engine/dialogs/layouts.h"
#include "engine/dialogs/mline_styles.h"
#include "engine/dialogs/regular_polygon.h"
#include "engine/dialogs/print_dialog.h"
#include "engine/dialogs/spiral_params.h"
#include "engine/dialogs/text_dialogs.h"
#include "engine/dialogs/tin_dialogs.h"
#include "engine/dialogs/view_settings_dialogs.h"
#include "engine/dialogs/xrefs_dialog.h"
#include "engine/dialogs/options_dialog.h"
#include "engine/dialogs/snap_magnifier_dialogs.h"
#include "engine/dialogs/text_value_prompts.h"
#include "engine/dialogs/style_managers.h"
#include "engine/dialogs/linetype_dialogs.h"
#include "engine/view/context_menu.h"
#include "engine/view/message_box.h"
#include "engine/view/view_command.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

// The fill colour command has no keyword; it is reached by its id.
std::unique_ptr<GxViewCommand> MakeFillColorCommand(GxWindow* owner) {
  // The id is the link to the body registered for 504 in InstallEngineDialogs, which opens the
  // colour dialog; change both together.
  return std::make_unique<GxOneShotCommand>(504, u"", u"", owner);
}

// The dialogs the drawing commands ask for: the hatch dialog over the selected
// boundaries' box, the filling styles and the fill style chooser, the print and
// raster export dialogs and the surface dialogs.
class EngineCommandDialogs final : public GxCommandDialogs {
 public:
  // Print and Raster pass the dialog's own int through unchanged, while Hatch and the surface
  // dialogs below turn a yes or no into kIdOk or kIdCancel.
  int Print(GxWindow& window, GxPrintRequest& request) override { return PrintDialog(window, request); }
  int Raster(GxWindow& window, GxRasterSettings& settings) override { return RasterExportDialog(window, settings); }
  int Hatch(GxWindow& window, GxHatchParams& params) override {
    // Zeroed first so that the dialog still receives a defined box when the window has no current
    // block to measure.
    GxExtents box{0, 0, 0, 0};
    if (GxDbBlock* block = window.CurrentBlock()) block->GetHatchBoundsBox(box);
    return HatchDialog(window, params, box) ? gx::kIdOk : gx::kIdCancel;
  }
  int TinFill(GxWindow& window) override { return TinFillDialog(window) ? gx::kIdOk : gx::kIdCancel; }
  int TinIsolines(GxWindow& window) override { return TinIsolinesDialog(window) ? gx::kIdOk : gx::kIdCancel; }
  int TinProperties(GxWindow& window) override {
    return TinPropertiesDialog(window) ? gx::kIdOk : gx::kIdCancel;
  }
  // The array dialogs already answer with an int, so no conversion to kIdOk or kIdCancel happens
  // here.
  int ArrayRect(GxWindow& window, GxArrayParams& values) override { return DlgArrayRect(window, values); }
  int ArrayPolar(GxWindow& window, GxArrayParams& values) override { return DlgArrayPolar(window, values); }
  int HatchLines(GxWindow& window, double& step, double& angle) override {
    return DlgShapeHatchParams(window, step, angle) ? gx::kIdOk : gx::kIdCancel;
  }
};

// The longest text the property window's text rows take.
constexpr int kPropTextCapacity = 32768;

// BLOCKS opens the block manager; BLOCKS and INSERT set up their reference in the
// insert dialog.
class EngineBlockDialogs final : public GxBlockDialogs {
 public:
  // The drawing argument is ignored because the manager works from the window. chosen is a
  // reference to the caller's pointer, so whatever the manager stores there is what the command
  // sees.
  int Blocks(GxWindow& window, GxDrawing&, GxDbBlock*& chosen) override {
    return RunBlockManager(window, nullptr, chosen);
  }
  bool InsertBlock(GxWindow& window, GxDbBlockRef& reference, GxInsertOptions& options) override {
    // The comparison with kEndOk matters: cancelling is 2, which a plain conversion to bool would
    // turn into true. With it, 1 gives true while 2 and 0 (closed) give false.
    return DlgInsertBlock(window, reference, options) == kEndOk;
  }
};

// RPOLYGON keeps its values in its own record; the dialog edits a copy in its own.
bool PolygonDialogForCommand(GxWindow& window, GxPolygonParams& p) {
  // Each field is copied by hand in both directions, so a field added to the dialog's record needs
  // a line before the dialog and another after it, or the user's change is lost.
  RegularPolygonParams d;
  d.vertices = p.sides;
  d.centreX = p.centre.x;
  d.centreY = p.centre.y;
  d.radius = p.radius;
  d.rotation = p.rotation;
  d.inscribed = p.inscribed;
  d.centreOnScreen = p.centreOnScreen;
  d.radiusOnScreen = p.radiusOnScreen;
  d.rotationOnScreen = p.rotationOnScreen;
  // Leaving before the copy back is what keeps the command's values untouched when the dialog is
  // not confirmed.
  if (!DlgRegularPolygon(window, d)) return false;
  p.sides = d.vertices;
  p.centre = {d.centreX, d.centreY};
  p.radius = d.radius;
  p.rotation = d.rotation;
  p.inscribed = d.inscribed;
  p.centreOnScreen = d.centreOnScreen;
  p.radiusOnScreen = d.radiusOnScreen;
  p.rotationOnScreen = d.rotationOnScreen;
  return true;
}

// The dialogs show and change the command's on-screen switches: the command's
// state goes in before the dialog and the user's choice comes back after it.
template <class Entity>
bool WithOnScreenSwitches(GxOnScreenSwitches& command, TextOnScreen& dialog, bool (*run)(GxWindow&, Entity&),
                          GxWindow& window, Entity& text) {
  // Both records are filled by position in the order point, height, rotation, so reordering the
  // members of either would silently swap switches.
  dialog = {command.point, command.height, command.rotation};
  const bool ok = run(window, text);
  // Copied back whatever ok says: the switches the dialog leaves behind reach the command even
  // when the run returned false.
  command = {dialog.insertion, dialog.height, dialog.rotation};
  return ok;
}

}  // namespace

// Statics and capture-free lambdas are used throughout, so nothing handed over refers to a local
// variable of this function's call frame by reference.
void InstallEngineDialogs() {
  // Handed over by address, so it needs static storage; an ordinary local would be gone once this
  // function returned.
  static EngineCommandDialogs commandDialogs;
  SetCommandDialogs(&commandDialogs);
  SetPolygonDialog(&PolygonDialogForCommand);
  SetAddWinTextDialog([](GxWindow& window, GxDbTextWin& text, GxDrawing&) {
    return WithOnScreenSwitches(WinTextOnScreenSwitches(), TextWinDialogOnScreen(), &DlgTextWin, window, text);
  });
  // The same round trip as above, with the switch records belonging to plain text. The command's
  // accessor and the dialog's accessor must be of the same kind.
  SetAddTextDialog([](GxWindow& window, GxDbText& text, GxDrawing&) {
    return WithOnScreenSwitches(TextOnScreenSwitches(), TextDialogOnScreen(), &DlgText, window, text);
  });
  SetSpiralParamsDialog([](GxWindow& window, GxDrawing& drawing, GxPixel at) {
    // The cast is unchecked, so the view must be a QWidget or null; null is handled on the next
    // line.
    auto* view = static_cast<QWidget*>(window.View());
    // The command reports a pixel relative to the view, but the dialog is placed in screen pixels.
    // With the view's corner at screen (200, 100), pixel (30, 40) becomes (230, 140); without a
    // view the pixel is used as it stands.
    const QPoint screen = view ? view->mapToGlobal(QPoint(at.x, at.y)) : QPoint(at.x, at.y);
    return DlgSpiralParams(view, screen.x(), screen.y(), drawing);
  });
  SetTinPointEditor([](GxWindow& window, int x, int y, gx::tin::CTinPoint& point) {
    return TinPointDialog(window, x, y, point);
  });
  // Dialogs that open through OpeningPlace are centred again on their next opening, since no
  // earlier corner is left to reuse.
  ForgetPlaces();
  InstallInputPrompts();
  RegisterCommandClass(&MakeFillColorCommand);
  // The callback carries no window, so the message box is shown without a parent.
  SetCameraErrorBox([](std::u16string_view text, std::u16string_view caption) {
    MessageBoxService().Show(nullptr, text, caption, kMbOk | kMbIconError);
  });
  // The viewport is looked up when the command runs, not at installation, so the dialog gets the
  // one that is live at that moment. The two int arguments of a one-shot body are not needed by
  // these dialogs.
  RegisterOneShotBody(501, [](GxWindow& w, int, int) { return LayersDialog(w, LivePopupViewport(w)); });
  RegisterOneShotBody(505, [](GxWindow& w, int, int) { return LinetypesDialog(w); });
  RegisterOneShotBody(522, [](GxWindow& w, int, int) { return DrawingPropsDialog(w); });
  RegisterOneShotBody(516, [](GxWindow& w, int, int) { return LayoutsDialog(w); });
  RegisterOneShotBody(515, [](GxWindow& w, int, int) { return EditFillings(w); });
  RegisterOneShotBody(513, [](GxWindow& w, int, int) { return MlineStylesDialog(w); });
  RegisterOneShotBody(512, [](GxWindow& w, int, int) { return DimStylesDialog(w); });
  // 503 and 504 share one dialog function; the second argument, 3081 or 3086, is what tells the
  // two commands apart.
  RegisterOneShotBody(503, [](GxWindow& w, int, int) { return WindowColorDialog(w, 3081); });
  RegisterOneShotBody(504, [](GxWindow& w, int, int) { return WindowColorDialog(w, 3086); });
  RegisterOneShotBody(113, [](GxWindow& w, int, int) { return ScaleBlockDialog(w); });
  RegisterOneShotBody(511, [](GxWindow& w, int, int) { return PointStylesDialog(w); });
  RegisterOneShotBody(507, [](GxWindow& w, int, int) { return TextStylesDialog(w); });
  RegisterOneShotBody(103, [](GxWindow& w, int, int) { return PolarTrackingDialog(w); });
  RegisterOneShotBody(104, [](GxWindow& w, int, int) { return SelectionOptionsDialog(w); });
  RegisterOneShotBody(517, [](GxWindow& w, int, int) { return XrefsDialog(w); });
  // The dialog's outcome is not passed on: this body reports true however the dialog was left, as
  // does 204 further down.
  RegisterOneShotBody(523, [](GxWindow& w, int, int) {
    OptionsDialog(w);
    return true;
  });
  InstallDrawingFileDialogs();
  RegisterOneShotBody(141, [](GxWindow& w, int, int) { return PluginsDialog(w); });
  InstallBlockReloadQuestion();
  // gridPrm may be null. The test short-circuits, so the body then returns false without opening
  // the dialog, and the dereference is not reached.
  RegisterOneShotBody(101, [](GxWindow& w, int, int) { return w.gridPrm && GridDialog(w, *w.gridPrm); });
  RegisterOneShotBody(106, [](GxWindow& w, int, int) { return KeyboardMoveDialog(w); });
  RegisterOneShotBody(102, [](GxWindow& w, int, int) { return OsnapDialog(w); });
  RegisterOneShotBody(204, [](GxWindow& w, int, int) {
    LineMeshDialog(w);
    return true;
  });
  RegisterOneShotBody(433, [](GxWindow& w, int, int) { return MagnifierDialog(w); });
  SetCoordInputDialog(&CoordInputDialog);
  // This dialog takes a parent widget instead of the engine window, hence the cast of the view.
  SetRPlanVertexDialog([](GxWindow& w, GxDbEntity* rplan, GxRPlanRec* vertex) {
    return DlgRPlanVertex(static_cast<QWidget*>(w.View()), rplan, vertex);
  });
  // Static for the same reason as commandDialogs: its address is handed over and has to outlive
  // this call.
  static EngineBlockDialogs blockDialogs;
  SetBlockDialogs(&blockDialogs);
  SetBlockDefDialog([](GxWindow& w, GxBlockDefParams& record, int) { return DlgCreateBlock(w, record); });
  SetAddArcTextDialog([](GxWindow& w, GxDbArcText& text, GxDrawing&) { return DlgArcText(w, text); });
  InstallTextValuePrompts();
  GxPropDialogs prop;
  // The parent arrives as void* and is cast straight back, so callers must pass a pointer that was
  // a QWidget* before it lost its type.
  prop.editText = [](void* parent, const std::u16string& title, std::u16string& text, bool multiLine) {
    return DlgMTextEdit(static_cast<QWidget*>(parent), title, text, kPropTextCapacity, multiLine);
  };
  prop.chooseColor = &ChooseRgbWithPicker;
  prop.choosePattern = [](void* parent, std::u16string& name) {
    return DlgSelectHatchPattern(static_cast<QWidget*>(parent), name);
  };
  // Called after the three callbacks are filled in, so the property window is given a complete
  // record.
  SetPropDialogs(prop);
  InstallImageDialogs();
}

}  // namespace gx::dlg
