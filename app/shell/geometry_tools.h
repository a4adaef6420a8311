#pragma once
// Installs the job geometry windows (draw, fill, break, data offset, expand and shrink,
// the array offset window of the array run) and the code window with the code marks, on
// the program's application, document and view.

#include <functional>
#include <string>

class CCorvaneApp;
class CCorvaneDoc;
class CCorvaneView;
class CDialogRegistry;
class IPromptService;
class QWidget;
class CProcessControl;
struct TJobTools;
struct TCodeMarkLinks;

namespace editing {
struct TGeometryServices;
}

/// The job tools on the program's job, layer table, canvas and edit engine.
TJobTools ProgramJobTools(CCorvaneApp& app, CCorvaneDoc& doc, CCorvaneView& view, IPromptService& prompts);
editing::TGeometryServices ProgramGeometryServices(CCorvaneApp& app, CCorvaneDoc& doc, CCorvaneView& view,
                                                   IPromptService& prompts);

/// What the code marks and the code window need beyond the view.
struct TCodeMarkHooks {
  /// One QRLog row; nonzero on success.
  std::function<int(const std::string& time, const std::string& code)> logRow;
  /// The QR log viewer as a child of the window.
  std::function<void(QWidget* parent)> showLog;
  /// The process panel's command (the reset 1031).
  std::function<bool(int button)> panelCommand;
  /// The process panel, which builds the executor's blocks.
  std::function<CProcessControl*()> control;
};

/// Registers the windows' templates and sets the bridge's code-mark links; the program
/// calls it once at start-up.
void InstallGeometryDialogs(CDialogRegistry& registry, CCorvaneApp& app, CCorvaneDoc& doc, CCorvaneView& view,
                            IPromptService& prompts, TCodeMarkHooks hooks);
/// Takes them back (the program's end).
void UninstallGeometryDialogs(CDialogRegistry& registry);
/// The code-mark links the bridge works on while installed (null otherwise).
TCodeMarkLinks* ProgramCodeMarkLinks();

/// The view's cut-shape completion after the draw window's camera shape: selects every
/// contour, fills it with the fill window's values on the second fill-layer item, selects
/// all again and adds the selection as one block with the manual split. False when a
/// window is missing.
bool CompleteCutShape(CCorvaneView& view);
/// After a shape drawn on the canvas: the same, but hatched at 0.02 mm (the fill window's
/// pitch is set to it) and split with the manual split's one-key grid.
bool FillAndSplitDrawn(CCorvaneView& view);
