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
    void AddLine(double x, double y);
    void AddArc(double x, double y, double cx, double cy, bool clockwise);
    /// The outgoing direction minus the incoming one at the middle point, radians; 0
    /// and false while fewer than three points are known.
    bool TurnAngle(double& angle) const;
    int PointCount() const { return m_tracker->PointCount(); }

private:
    TTrackerSettings m_settings;  // no delays: the tracker only measures
    std::unique_ptr<CPolygonDelayTracker> m_tracker;
};
