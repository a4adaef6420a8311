/*
 * Feeds each piece of a path to a polygon delay tracker, remembers where the path stands and keeps
 * the last turn that could be measured.
 */
#include "app/executor/corner_tracker.h"

CCornerTracker::CCornerTracker()
    : m_tracker(std::make_unique<CPolygonDelayTracker>(m_settings, [](const std::string&) {})) {
    m_tracker->SetPointCount(1);
}

void CCornerTracker::Reset(double x, double y) {
    m_tracker->ResetAtJump(x, y);
    m_lastX = x;
    m_lastY = y;
}

void CCornerTracker::AddLine(double x, double y) {
    if (x == m_lastX && y == m_lastY) return;
    m_tracker->AddLine(x, y);
    m_lastX = x;
    m_lastY = y;
    Computed();
}

void CCornerTracker::AddArc(double x, double y, double cx, double cy, bool clockwise) {
    m_tracker->AddArc(x, y, cx, cy, clockwise ? 1 : 0);
    m_lastX = x;
    m_lastY = y;
    Computed();
}

void CCornerTracker::Computed() {
    double angle = 0;
    // GetTurnAngle fails until three points are known, so an earlier turn survives the start of a
    // new path.
    if (m_tracker->GetTurnAngle(angle)) m_lastTurn = angle;
}

bool CCornerTracker::TurnAngle(double& angle) const { return m_tracker->GetTurnAngle(angle); }
