#include "app/shell/job_transform.h"

void SetOriginAtCursor(TJobContext&) {}
int CornerOfCommand(int) { return -1; }
bool SetOriginAtSelectionCommand(TJobContext&, int) { return false; }
void SetOriginAtSelection(TJobContext&, int) {}
void MirrorJobCommand(TJobContext&, bool) {}
void RotateJobCommand(TJobContext&, int) {}
void RotateJobByAngleCommand(TJobContext&) {}
void RotateJobByAngle(TJobContext&, int) {}
void MirrorBlockJob(TJobContext&, int) {}
void RotateBlockJob(TJobContext&, int) {}
void RotateJobDrills(TJobContext&, double, double& minX, double& maxX) { minX = maxX = 0; }
bool MirrorBlockGrid(NCollection_Sequence<shared_ptr_s<DVBlock>>&, int, int, int) { return false; }
bool TurnBlockGridOrder(NCollection_Sequence<shared_ptr_s<DVBlock>>&, int&, int&) { return false; }
void TurnBlockGrid(TJobContext&) {}
