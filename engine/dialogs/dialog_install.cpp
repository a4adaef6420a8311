#include "engine/dialogs/dialog_install.h"

#include <memory>
#include <string>

class QWidget;

#include "engine/api/window/prop_window.h"
#include "engine/dialogs/block_scale.h"
#include "engine/dialogs/color_picker.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dim_styles.h"
#include "engine/dialogs/drawing_props.h"
#include "engine/dialogs/filling_styles.h"
#include "engine/dialogs/hatch_dialogs.h"
#include "engine/dialogs/input_prompts.h"
#include "engine/dialogs/layer_manager.h"
#include "engine/dialogs/layouts.h"
#include "engine/dialogs/mline_styles.h"
#include "engine/dialogs/linetype_dialogs.h"
#include "engine/view/one_shot_dialogs.h"
#include "engine/view/view_command.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

// The fill colour command has no keyword; it is reached by its id.
std::unique_ptr<GxViewCommand> MakeFillColorCommand(GxWindow* owner) {
  return std::make_unique<GxOneShotCommand>(504, u"", u"", owner);
}

}  // namespace

void InstallEngineDialogs() {
  ForgetPlaces();
  InstallInputPrompts();
  RegisterCommandClass(&MakeFillColorCommand);
  RegisterOneShotDialog(501, [](GxWindow& w, int) { return LayersDialog(w, nullptr); });
  RegisterOneShotDialog(505, [](GxWindow& w, int) { return LinetypesDialog(w); });
  RegisterOneShotDialog(522, [](GxWindow& w, int) { return DrawingPropsDialog(w); });
  RegisterOneShotDialog(516, [](GxWindow& w, int) { return LayoutsDialog(w); });
  RegisterOneShotDialog(515, [](GxWindow& w, int) { return EditFillings(w); });
  RegisterOneShotDialog(513, [](GxWindow& w, int) { return MlineStylesDialog(w); });
  RegisterOneShotDialog(512, [](GxWindow& w, int) { return DimStylesDialog(w); });
  RegisterOneShotDialog(503, [](GxWindow& w, int) { return WindowColorDialog(w, 3081); });
  RegisterOneShotDialog(504, [](GxWindow& w, int) { return WindowColorDialog(w, 3086); });
  RegisterOneShotDialog(113, [](GxWindow& w, int) { return ScaleBlockDialog(w); });
  GxPropDialogs prop;
  prop.chooseColor = &ChooseRgbWithPicker;
  prop.choosePattern = [](void* parent, std::u16string& name) {
    return DlgSelectHatchPattern(static_cast<QWidget*>(parent), name);
  };
  SetPropDialogs(prop);
}

}  // namespace gx::dlg
