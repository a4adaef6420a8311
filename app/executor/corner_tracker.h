#pragma once
// The sky-writing corner tracker: the last three points of the path and the pieces
// between them, giving the turn at the middle point (the scan board's polygon-delay
// geometry, without its delay lines).

#include <memory>

#include "app/motion/polygon_delay_tracker.h"

class CCornerTracker {
public:
    CCornerTracker();

    /// Starts the path at a point (one point known).
    void Reset(double x, double y);
    /// A line to the point; a line that ends where the path stands has no direction and
    /// is skipped, so the corner is measured between the pieces around it.
    void AddLine(double x, double y);
    void AddArc(double x, double y, double cx, double cy, bool clockwise);
    /// The outgoing direction minus the incoming one at the middle point, radians, in
    /// (-2π, 2π) (callers use its cosine). False, with the angle untouched, while fewer
    /// than three points are known.
    bool TurnAngle(double& angle) const;
    /// The turn last computed (kept across paths; 0 before the first).
    double LastTurn() const { return m_lastTurn; }
    int PointCount() const { return m_tracker->PointCount(); }

private:
    void Computed();

    TTrackerSettings m_settings;  // no delays: the tracker only measures
    std::unique_ptr<CPolygonDelayTracker> m_tracker;
    double m_lastX = 0, m_lastY = 0;
    double m_lastTurn = 0;
};
