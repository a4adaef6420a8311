#pragma once
// The view's part of the automatic block split: the split with the document's block
// order and the view's origin commands, and the split that follows opening a board
// when the settings ask for it.

#include "app/editing/regular_figure_split.h"
#include "app/shell/job_context.h"

struct TFreeSplitRequest;
class CParaStore;

#include <filesystem>
#include <string>

/// Saves the drawing on show as the unsplit drawing "Verarirovo.vod" beside the
/// program, which Save As gives a split job as its {job}.dxf; a failure is logged.
void KeepUnsplitDrawing(const std::filesystem::path& programDir);

/// Splits the open job into blocks (SPLIT_DONE, or why not: split_into_blocks.h).
/// A refusal is shown in a box, or, with notice given, handed back there for the
/// caller to show once its own display is done. With sourcesUndrawn the job's image
/// contours were made ready but not drawn (TSplitContext::bSourcesUndrawn).
int SplitJobIntoBlocks(TJobContext& context, std::string* notice = nullptr, bool sourcesUndrawn = false);
/// After a job was opened and shown: when GlobalPara [SYSTEM] AutoSplitBlock is set
/// and the job is not in block mode yet, splits it. True when it was split; a
/// refusal goes to notice (empty when there is none). sourcesUndrawn: as for
/// SplitJobIntoBlocks; when the job is not split, its undrawn sources are drawn shown.
bool AutoSplitOpenedJob(TJobContext& context, std::string* notice = nullptr, bool sourcesUndrawn = false);

/// Takes the current split back before a new one: 1 when the job is not split (any
/// more), or was reloaded from its DXF; 0 when the blocks came with the job file and
/// its DXF file is missing (told in a box).
int UndoAutoSplit(TJobContext& context);

/// The free split of the selected contours under the drawing lock; a refusal is shown
/// in a box once the lock is released.
int FreeSplitJob(TJobContext& context, const TFreeSplitRequest& request);

/// The block size limits of the device settings.
TBlockLimits SplitLimits(const CParaStore& params);
/// The split fields the settings hold, with their allowances worked out.
TSplitFields SettingsSplitFields(const CParaStore& params);
