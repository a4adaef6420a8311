#pragma once

#include <cstdint>

class GxDbBlock;
class GxDbEntity;
struct GxSmoothEdge;

/// The edge record of a line (its two points) or an arc (its end points, centre
/// and direction); false for other kinds.
bool SmoothEdgeFromEntity(const GxDbEntity& e, GxSmoothEdge& edge);

/// Joins the end of the entity selected first to the start of the one selected
/// second (lines or arcs) with the smooth connection, tried with the optimal and
/// then the minimum radius; the pieces become new lines and arcs of the block with
/// the drawing's current properties, recorded as one connect undo record, and the
/// selection is emptied. True, doing nothing, unless exactly two entities are
/// selected; false when one is neither a line nor an arc or no connection exists.
bool BlockSmoothConnect(GxDbBlock& block, double optimalRadius, double minimumRadius);

/// Shows a message box (text, title) for the engine; the view registers one.
using GxWarningBox = void (*)(const char16_t* text, const char16_t* title);
void RegisterSmoothConnectWarning(GxWarningBox box);
/// BlockSmoothConnect; when it fails, "Connect failed" is shown through the
/// registered box. Always true.
bool BlockSmoothConnectOrWarn(GxDbBlock& block, double optimalRadius, double minimumRadius);
