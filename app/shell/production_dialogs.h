#pragma once
// The production-run windows the view and the panel open: their factories in the
// dialog registry, their handlers in the production modes and the hub's way to the
// array run. Installed once at start-up, after the view exists.

#include <functional>
#include <string>

class CCorvaneApp;
class CCorvaneDoc;
class CCorvaneView;
class CDialogRegistry;
class CMainFrame;
class CProductionModes;
class IPromptService;

struct TProductionDialogContext {
  CCorvaneApp* app = nullptr;
  CCorvaneDoc* doc = nullptr;
  CCorvaneView* view = nullptr;
  CMainFrame* frame = nullptr;
  CProductionModes* modes = nullptr;
  IPromptService* prompts = nullptr;
  std::string settingsPassword;
  /// Opens a job file as the operator's File Open does (the line's next job).
  std::function<void(const std::string&)> openDocument;
  /// The executor's light-curtain bypass (the automated lines set it while they load).
  std::function<void(bool)> curtainBypass;
};

void InstallProductionDialogs(CDialogRegistry& registry, const TProductionDialogContext& context);
