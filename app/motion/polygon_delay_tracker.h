#pragma once
// Path-dependent waits of the maker's scan boards: the jump delay, shortened for short
// jumps, and the dwell at a corner between two marked segments, which with variable
// polygon delay grows with the turning angle and from the edge level on is wrapped in
// laser-off and laser-on lines. Coordinates are bits of the board's field.

#include <functional>
#include <string>

/// The board settings the tracker reads (µs, bits).
struct TTrackerSettings {
    int jumpDelay = 0;
    int minJumpDelay = 0;
    int jumpLengthLimit = 0;
    int polygonDelay = 0;
    int varPolygonDelay = 0;
    int edgeLevel = 0;
    int laserOnDelay = 0;
    int laserOffDelay = 0;
};

/// Direction of the line from one point to another, in [0, 2π).
double LineDirectionAngle(double fx, double fy, double tx, double ty);
/// Tangent direction in [0, 2π) of an arc at its start (atStart) or end point.
double ArcTangentAngle(double sx, double sy, double ex, double ey, double cx, double cy, int clockwise, int atStart);

class CPolygonDelayTracker {
public:
    using LineSink = std::function<void(const std::string&)>;

    CPolygonDelayTracker(const TTrackerSettings& settings, LineSink sink) : m_settings(settings), m_sink(std::move(sink)) {}

    void ResetAtJump(double x, double y);
    void AddLine(double x, double y);
    void AddArc(double x, double y, double cx, double cy, int clockwise);
    void SetPointCount(int n) { m_count = n; }
    int PointCount() const { return m_count; }
    /// Turn angle at P1; 0 (and false) while fewer than three points are known.
    bool GetTurnAngle(double& angle) const;

private:
    struct Segment {
        bool arc = false;
        double cx = 0, cy = 0;
        int clockwise = 0;
    };
    struct Point {
        double x = 0, y = 0;
        bool valid = false;
    };

    void Add(double x, double y, bool arc, double cx, double cy, int clockwise);
    void EmitCornerDelay();

    const TTrackerSettings& m_settings;
    LineSink m_sink;
    Point m_p[3];
    Segment m_seg1, m_seg2;
    int m_count = 0;
    double m_lastX = 0, m_lastY = 0;
};
