#include "app/shell/job_contour_edits.h"

int BreakSelection(TJobContext&) { return 0; }
int JoinSelection(TJobContext&) { return 0; }
int ReverseSelectedDrills(TJobContext&) { return 0; }
int StartAtNearestVertex(TJobContext&) { return 0; }
