// Qor_SVG: reads the shapes of SVG files.
#include "plugins/import_plugin.h"
#include "plugins/svg/import/svg_import.h"

GX_IMPORT_PLUGIN("Read SVG file", "Allows to read a file of SVG format", "svg",
                 "Scalable Vector Graphics file (*.svg)|*.svg|", SvgImportFile)
