#pragma once
// The reel line in the program: its task manager behind the panel's reel production
// mode, its windows (418, 425, 650) in the dialog registry and the knife-done hook of
// the main frame. Installed once at start-up, after the view exists.

#include <functional>

class CCapLogWriter;
class CDialogRegistry;
struct TProductionDialogContext;

void InstallReelLine(CDialogRegistry& registry, const TProductionDialogContext& context, CCapLogWriter* capLog,
                     std::function<bool(int)> hasRight);
