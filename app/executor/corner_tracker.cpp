#include "app/executor/corner_tracker.h"

CCornerTracker::CCornerTracker()
    : m_tracker(std::make_unique<CPolygonDelayTracker>(m_settings, [](const std::string&) {})) {
    m_tracker->SetPointCount(1);
}

void CCornerTracker::Reset(double x, double y) { m_tracker->ResetAtJump(x, y); }

void CCornerTracker::AddLine(double x, double y) { m_tracker->AddLine(x, y); }

void CCornerTracker::AddArc(double x, double y, double cx, double cy, bool clockwise) {
    m_tracker->AddArc(x, y, cx, cy, clockwise ? 1 : 0);
}

bool CCornerTracker::TurnAngle(double& angle) const {
    angle = 0;
    return m_tracker->GetTurnAngle(angle);
}
