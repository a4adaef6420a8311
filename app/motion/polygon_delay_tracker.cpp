/*
 * Turns a path of jumps, lines and arcs into the wait commands that belong between them, passed as
 * text to a sink. A jump restarts the path and emits its own delay; each later segment goes
 * through Add, which keeps the last three points and two segments. From the second segment on, the
 * corner between the two is measured from their tangent directions and its dwell emitted. A
 * corner's wait therefore appears only when the segment after it is added.
 */
#include "app/motion/polygon_delay_tracker.h"

#include <cmath>
#include <cstdio>

#include "platform/core/text.h"

namespace {

constexpr double kTwoPi = 6.2831853071796;
constexpr double kPi = kTwoPi / 2;
constexpr double kZero = 1e-5;

}  // namespace

double LineDirectionAngle(double fx, double fy, double tx, double ty) {
    const double dx = tx - fx, dy = ty - fy;
    const double len = std::hypot(dx, dy);
    if (len <= 0) return 0;
    // The arcsine gives the angle to the X axis within the first quadrant, and the signs of dx and
    // dy fold it out. For (-1, 1) it is π/4, so the result is 3π/4; straight up falls through to
    // π/2.
    const double a = std::asin(std::fabs(dy) / len);
    if (dx < 0 && dy >= 0) return kPi - a;
    if (dx <= 0 && dy < 0) return a + kPi;
    if (dx > 0 && dy < 0) return kTwoPi - a;
    return a;
}

double ArcTangentAngle(double sx, double sy, double ex, double ey, double cx, double cy, int clockwise, int atStart) {
    const double px = atStart ? sx : ex, py = atStart ? sy : ey;
    const double u = px - cx, v = py - cy;
    // The radius direction turned a quarter turn clockwise, by the point's place about
    // the centre; points on an axis (within the tolerance) take the exact quarter values.
    const int su = u > kZero ? 1 : (u < -kZero ? -1 : 0);
    const int sv = v > kZero ? 1 : (v < -kZero ? -1 : 0);
    // Divided only when both offsets exceed the tolerance, so v cannot be zero here.
    const double slope = (su != 0 && sv != 0) ? -u / v : 0;
    double a = 0;
    if (su == 0 && sv == 0) {
        std::printf("The radius of the arc is less than or equal to %.4f\n", kZero);
    } else if (su > 0) {
        a = sv > 0 ? std::atan(slope) + kTwoPi : sv == 0 ? 3 * kPi / 2 : std::atan(slope) + kPi;
    } else if (su == 0) {
        a = sv > 0 ? 0 : kPi;
    } else {
        a = sv > 0 ? std::atan(slope) : sv == 0 ? kPi / 2 : std::atan(slope) + kPi;
    }
    // The other sense runs the opposite way. Right of the centre, clockwise gives 3π/2 and
    // counter-clockwise π/2.
    if (!clockwise) {
        a -= kPi;
        if (a < 0) a += kTwoPi;
    }
    return a;
}

void CPolygonDelayTracker::ResetAtJump(double x, double y) {
    m_count = 1;
    m_p[0] = {x, y, true};
    m_p[1].valid = m_p[2].valid = false;
    m_seg1 = m_seg2 = Segment{};
    int d = m_settings.jumpDelay;
    const int limit = m_settings.jumpLengthLimit;
    if (limit > 0) {
        const double dist = std::hypot(x - m_lastX, y - m_lastY);
        const int m = m_settings.minJumpDelay;
        // With delay 200, minimum 100 and limit 1000, a jump of 500 waits 100 x 0.5 + 100 + 5 =
        // 155.
        if (dist < limit && d >= m) d = static_cast<int>((d - m) * dist / limit + m + 5);
    }
    m_sink(platform::FormatC("G04D%d", d));
    m_lastX = x;
    m_lastY = y;
}

void CPolygonDelayTracker::Add(double x, double y, bool arc, double cx, double cy, int clockwise) {
    const int n = m_count;
    ++m_count;
    if (n <= 1) {
        m_p[1] = {x, y, true};
        m_seg1 = Segment{arc, arc ? cx : 0, arc ? cy : 0, arc ? clockwise : 0};
        m_lastX = x;
        m_lastY = y;
        return;
    }
    if (n == 2) {
        m_p[2] = {x, y, true};
    } else {
        // Slides the window by one point, so the old P2 becomes the corner P1.
        m_p[0] = m_p[1];
        m_p[1] = m_p[2];
        m_p[2] = {x, y, true};
        m_seg1 = m_seg2;
    }
    m_seg2 = Segment{arc, arc ? cx : 0, arc ? cy : 0, arc ? clockwise : 0};
    EmitCornerDelay();
    m_lastX = x;
    m_lastY = y;
}

void CPolygonDelayTracker::AddLine(double x, double y) { Add(x, y, false, 0, 0, 0); }

void CPolygonDelayTracker::AddArc(double x, double y, double cx, double cy, int clockwise) {
    Add(x, y, true, cx, cy, clockwise);
}

bool CPolygonDelayTracker::GetTurnAngle(double& angle) const {
    if (m_count <= 2) return false;
    const Point &p0 = m_p[0], &p1 = m_p[1], &p2 = m_p[2];
    const double a = m_seg1.arc ? ArcTangentAngle(p0.x, p0.y, p1.x, p1.y, m_seg1.cx, m_seg1.cy, m_seg1.clockwise, 0)
                                : LineDirectionAngle(p0.x, p0.y, p1.x, p1.y);
    const double b = m_seg2.arc ? ArcTangentAngle(p1.x, p1.y, p2.x, p2.y, m_seg2.cx, m_seg2.cy, m_seg2.clockwise, 1)
                                : LineDirectionAngle(p1.x, p1.y, p2.x, p2.y);
    // fmod keeps the sign, so a right turn may come out negative; the cosine taken later does not
    // mind. On false, angle is left unwritten.
    angle = std::fmod(b - a, kTwoPi);
    return true;
}

void CPolygonDelayTracker::EmitCornerDelay() {
    const int p = m_settings.polygonDelay;
    if (p == 0) return;
    if (!m_settings.varPolygonDelay) {
        m_sink(platform::FormatC("G04D%d", p));
        return;
    }
    double theta = 0;
    GetTurnAngle(theta);
    // With a polygon delay of 50, going straight on gives 0, 45 degrees gives 15, a right angle 50
    // and a full reversal 100. The next line rounds to tens, so 15 becomes 20.
    const int r = static_cast<int>(std::floor((1 - std::cos(theta)) * p + 0.5));
    const int d = 10 * ((r + 5) / 10);
    // A dwell equal to the edge level already switches the laser off around the wait.
    if (d < m_settings.edgeLevel) {
        m_sink(platform::FormatC("G04D%d", d));
        return;
    }
    m_sink(platform::FormatC("M2D%d", m_settings.laserOffDelay));
    m_sink(platform::FormatC("G04D%d", d));
    m_sink(platform::FormatC("M1D%d", m_settings.laserOnDelay));
}
