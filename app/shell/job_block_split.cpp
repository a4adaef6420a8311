#include "app/shell/job_block_split.h"

int SplitJobIntoBlocks(TJobContext&) { return 0; }
bool AutoSplitOpenedJob(TJobContext&) { return false; }
