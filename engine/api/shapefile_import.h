#pragma once
// Import of an ESRI shapefile's geometry (the main .shp file alone) into a block.

#include <string_view>

class GxDbBlock;
class GxDbLayer;

namespace gx {

/// Reads the points, multipoints, polylines and polygons of the .shp file into the
/// block, every coordinate times 1000, each entity keyed (property 5002) with its
/// record number. A given layer becomes the drawing's current layer; a point file
/// makes the point style named like the file current (added when missing). Returns
/// the number of entities made: 0 when the file cannot be read or is no shapefile.
/// Damaged records (counts or part starts that do not fit, a coordinate that is no
/// finite number once scaled) are skipped; a file cut short ends the import there.
int ImportShapefile(GxDbBlock* block, std::u16string_view path, GxDbLayer* layer);

}  // namespace gx
