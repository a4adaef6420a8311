// Qor_HPGL: reads HP-GL/2 plot files (also in a PJL job or mixed with PCL).
#include "plugins/hpgl/import/hpgl_import.h"
#include "plugins/import_plugin.h"

GX_IMPORT_PLUGIN("Read HP-GL/2 file", "Allows to read a file of HP-GL/2 format", "plt", "HP-GL/2 file (*.plt)|*.plt|",
                 HpglImportFile)
