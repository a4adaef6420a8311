#include "app/shell/job_locate_modules.h"

int ModuleColourNumber(int) { return 1; }
int AddModulePerBlock(TJobContext&) { return 0; }
int SelectModuleDrills(TJobContext&, int) { return 0; }
