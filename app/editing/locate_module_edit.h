#pragma once
// Deleting a locate module of a job: the module leaves the job's list and its contours
// belong to no module any more.

#include "app/cam/engine_link.h"

class DVJobData;
class IAppLayerTable;

/// Removes the first locate module with the number from the job's list and resets the
/// module of every usable canvas contour that carries it (colour 7 unless on the Mark
/// layer, drawn again). The list position removed (1-based), or 0 when no module had
/// the number (the contours are reset all the same).
int DeleteLocateModule(DVJobData& job, IAppLayerTable& layers, GxEngineHandle window, int number);
