#pragma once
// Entity export: an entity's outlines handed out as plain point polylines, one
// after the other, through a process-wide export list and two cursors.

#include <cstdint>

#include "shared/geometry/item_pline_list.h"

class GxDbEntity;
class CGePolyline;

/// Export flags: bit 0 the ordinary runs, bit 1 the export-class runs and the fill
/// hatching of an entity with a filling record.
enum GxExportFlag : int { kExpRuns = 1, kExpSpecial = 2 };

struct GxExportList {
  CItemPlineList plines;
  CItemPline* current = nullptr;  // current-polyline cursor; null empty
  CGeVertex* vertex = nullptr;  // current-vertex cursor; null empty
};

GxExportList& ExpList();
void ResetExportList();

/// Hands out a hatch's dashes as two-vertex polylines (user value 0); the hatch
/// entity registers it. Without one a hatch is exported through its tessellation.
using GxHatchDashExporter = void (*)(const GxDbEntity& hatch, CItemPlineList& out);
void RegisterHatchDashExporter(GxHatchDashExporter exporter);

/// Replaces the export list by the entity's outlines (a null entity empties it);
/// closed outlines come out open with their first point repeated. Returns the
/// number of polylines.
int ExpEntity(GxDbEntity* entity, int flags);
/// Moves to the next exported polyline, simplified with tolerance t when t > 0;
/// its vertex count, or 0 past the end (the next call starts again at the first).
std::uint64_t ExpGetPline(double tolerance);
/// 1 and the next vertex of the current polyline, or 0 with x = y = 0.
int ExpGetVertex(double& x, double& y);
void ExpListAppend(const CItemPline& item);
/// Every closed polyline of the list becomes open with its first vertex repeated.
void ExpListOpenClosed();

/// Keeps the first and last points and every point where the outline leaves the
/// band of width t around the chord from the last kept point. Returns the number kept.
int SimplifyPolyline(const CGePolyline& source, CGePolyline& target, double tolerance);
