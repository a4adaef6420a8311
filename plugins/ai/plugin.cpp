// Qor_AI: reads the paths of Adobe Illustrator files (text form).
#include "plugins/ai/import/ai_import.h"
#include "plugins/import_plugin.h"

GX_IMPORT_PLUGIN("Read AI file", "Allows to read a file of AI format", "ai", "Adobe Illustrator file (*.ai)|*.ai|",
                 AiImportFile)
