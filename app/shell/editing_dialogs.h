#pragma once
// Installs the factories of the job-editing windows (layer parameters, layer map, value
// dialogs) in the dialog registry, on the program's application, document and view.

#include <functional>

class CCorvaneApp;
class CCorvaneDoc;
class CCorvaneView;
class CDialogRegistry;
class IPromptService;

namespace editing {
struct TEditingServices;
}

/// The editing windows' services on the program's objects; hasRight answers the
/// current user's rights.
editing::TEditingServices ProgramEditingServices(CCorvaneApp& app, CCorvaneDoc& doc, CCorvaneView& view,
                                                 IPromptService& prompts, std::function<bool(int)> hasRight);

/// Registers the editing windows' templates; the program calls it once at start-up.
void InstallEditingDialogs(CDialogRegistry& registry, const editing::TEditingServices& services);
/// Removes them again (the program's end: they refer to its objects).
void UninstallEditingDialogs(CDialogRegistry& registry);
