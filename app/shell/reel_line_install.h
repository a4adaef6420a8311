#pragma once
// The reel line in the program: its task manager behind the panel's reel production
// mode, its windows (418, 425, 650) in the dialog registry and the knife-done hook of
// the main frame. Installed once at start-up, after the view exists.

#include <functional>

class CCapLogWriter;
class CParaStore;
class TJobContext;
class CDialogRegistry;
struct TProductionDialogContext;

void InstallReelLine(CDialogRegistry& registry, const TProductionDialogContext& context, CCapLogWriter* capLog,
                     std::function<bool(int)> hasRight);

/// After a load: a file the reel window opened from its queue is turned by 90
/// degrees as the reel runs it (Rotate set, and automation or block splitting off).
/// Clears the reel window's mark; nothing for other loads.
void TurnPreviewOpenedJob(TJobContext& job, CParaStore& params);
