#include "app/shell/job_reel_prep.h"

std::string ReelJobPath(const std::string&, const std::string&) { return {}; }
double BlockLengthStart(const DVBlock&, int, int) { return 0; }
int OrientReelJob(TJobContext&) { return 0; }
bool AssignSectionLayer(const DVBlock&, DVDrill&, double, int, double) { return false; }
int PrepareReelJob(TJobContext&) { return 1; }
void PrepareReelJobBySectionTable(TJobContext&) {}
void LoadReelCompanionSettings(TJobContext&) {}
