/*
 * Opens and closes one camera window, passes inspection, drawing and camera calls on to it, and
 * keeps recent recognition results in a ring for averaging. Parameters taken by SetPara are used
 * when Open next creates a window. While no window exists, the calls that need it answer 0 or
 * null, or do nothing. Results travel the other way, through OnResult, and the ring has its own
 * lock, so it can be filled, read or cleared with or without a window.
 */
#include "app/motion/vision_device.h"

#include <algorithm>

// Members are destroyed in reverse order of declaration, so without this reset the ring and its
// mutex would be gone before the window, which was given this object as its result target.
IR_LMI_HEXSIGHT::~IR_LMI_HEXSIGHT() { m_window.reset(); }

// With a window already open this changes nothing and still returns 1.
int IR_LMI_HEXSIGHT::Open() {
    if (!m_window) {
        // Keeps the capacity inside the array: 0 becomes 1 and 5000 becomes 1000. It is settled
        // before the window is built, because the window receives this object and can report to it
        // from then on.
        m_capacity = std::clamp(m_para.capacity, 1, kRingSize);
        m_window = std::make_unique<vistrel::CIRDialog>(m_para.parent, m_para.left, m_para.top,
                                                        m_para.left + m_para.width, m_para.top + m_para.height,
                                                        m_para.cameraType, this);
    }
    return m_window ? 1 : 0;
}

// Returns 1 even when no window was open. The results held are not cleared; that is left to
// ResetResults.
int IR_LMI_HEXSIGHT::Close() {
    m_window.reset();
    return 1;
}

// A null pointer fails the cast just as a record of another class does; both return 0 and leave
// the stored parameters as they were.
int IR_LMI_HEXSIGHT::SetPara(const TIRPara* para) {
    const auto* p = dynamic_cast<const THexSightPara*>(para);
    if (!p || p->typeId != 0) return 0;
    m_para = *p;
    return 1;
}

// Returns from the method that uses it, so it must stand before the first access to m_window.
#define CV_WINDOW_OR(value) \
    if (!m_window) return value

int IR_LMI_HEXSIGHT::Show(int a, int b) {
    CV_WINDOW_OR(0);
    return m_window->Show(a, b);
}
int IR_LMI_HEXSIGHT::Dock(int side, void* frame, void* pane, int a, int b, int c, int d) {
    CV_WINDOW_OR(0);
    return m_window->Dock(side, frame, pane, a, b, c, d);
}
int IR_LMI_HEXSIGHT::StartInspect() {
    CV_WINDOW_OR(0);
    return m_window->StartInspect();
}
int IR_LMI_HEXSIGHT::StopInspect() {
    CV_WINDOW_OR(0);
    return m_window->StopInspect();
}
int IR_LMI_HEXSIGHT::AbortInspect() {
    CV_WINDOW_OR(0);
    return m_window->AbortInspect();
}
int IR_LMI_HEXSIGHT::IsInspecting() {
    CV_WINDOW_OR(0);
    return m_window->IsInspecting();
}
int IR_LMI_HEXSIGHT::DrawArc(double a, double b, double c, double d, double e, double f, int g) {
    CV_WINDOW_OR(0);
    return m_window->DrawArc(a, b, c, d, e, f, g);
}
int IR_LMI_HEXSIGHT::DrawLine(double a, double b, double c, double d) {
    CV_WINDOW_OR(0);
    return m_window->DrawLine(a, b, c, d);
}
int IR_LMI_HEXSIGHT::RemoveArcAndLine() {
    CV_WINDOW_OR(0);
    return m_window->RemoveArcAndLine();
}
int IR_LMI_HEXSIGHT::GetImageCoordinatesCenterOffset(double* x, double* y) {
    CV_WINDOW_OR(0);
    return m_window->GetImageCoordinatesCenterOffset(x, y);
}
int IR_LMI_HEXSIGHT::GetSegmentPoint(double* x1, double* y1, double* x2, double* y2) {
    CV_WINDOW_OR(0);
    return m_window->GetSegmentPoint(x1, y1, x2, y2);
}
int IR_LMI_HEXSIGHT::SelectCamera(int camera) {
    CV_WINDOW_OR(0);
    return m_window->SelectCamera(camera);
}
int IR_LMI_HEXSIGHT::GetCameraName(int camera, std::string& name) {
    CV_WINDOW_OR(0);
    return m_window->GetCameraName(camera, name) ? 1 : 0;
}
int IR_LMI_HEXSIGHT::GetCameraCount() {
    CV_WINDOW_OR(0);
    return m_window->GetCameraCount();
}
void IR_LMI_HEXSIGHT::Forward0(int a, int b, int c) {
    if (m_window) m_window->Operation0(a, b, c);
}
int IR_LMI_HEXSIGHT::Forward1(int a, int b, int c) {
    CV_WINDOW_OR(0);
    return m_window->Operation1(a, b, c);
}
int IR_LMI_HEXSIGHT::Forward2(int a, int b, int c) {
    CV_WINDOW_OR(0);
    return m_window->Operation2(a, b, c);
}
int IR_LMI_HEXSIGHT::SetIROperationMode(int mode) {
    CV_WINDOW_OR(0);
    return m_window->SetIROperationMode(mode);
}
int IR_LMI_HEXSIGHT::SetQuickMarkLocMode(int mode) {
    CV_WINDOW_OR(0);
    return m_window->SetQuickMarkLocMode(mode);
}
int IR_LMI_HEXSIGHT::SetRecoPictureData(int value) {
    CV_WINDOW_OR(0);
    return m_window->SetRecoPictureData(value);
}
int IR_LMI_HEXSIGHT::GetImageSharpnessValue(double* value) {
    CV_WINDOW_OR(0);
    return m_window->GetImageSharpnessValue(value);
}
int IR_LMI_HEXSIGHT::LoadParaFile(const std::string& path, int a, int b) {
    CV_WINDOW_OR(0);
    return m_window->LoadParaFile(path, a, b);
}
// On success the caller gets its own pointer back, so null means no window as long as the object
// passed in was not null.
void* IR_LMI_HEXSIGHT::Forward5(void* object, int a, int b) {
    CV_WINDOW_OR(nullptr);
    m_window->Operation5(object, a, b, 0);
    return object;
}
void IR_LMI_HEXSIGHT::Forward3(int value) {
    if (m_window) m_window->Operation3(value);
}
int IR_LMI_HEXSIGHT::SaveImage(const std::string& path) {
    CV_WINDOW_OR(0);
    return m_window->SaveImage(path);
}

#undef CV_WINDOW_OR

void IR_LMI_HEXSIGHT::ResetResults() {
    std::lock_guard<std::mutex> lock(m_ringMutex);
    m_count = 0;
    // From -1 the next OnResult steps to slot 0.
    m_newest = -1;
}

// With capacity 10, the eleventh result leaves the count at 10, moves the index from 9 to 10,
// wraps it to 0 and overwrites the oldest entry.
void IR_LMI_HEXSIGHT::OnResult(double x, double y, double third) {
    std::lock_guard<std::mutex> lock(m_ringMutex);
    if (m_count < m_capacity) ++m_count;
    ++m_newest;
    if (m_newest < 0 || m_newest >= m_capacity) m_newest = 0;
    m_ring[m_newest] = {x, y, third};
}

// Any output pointer may be null and is then skipped, with or without results to average.
int IR_LMI_HEXSIGHT::GetAverageResult(double* x, double* y, double* third) {
    std::lock_guard<std::mutex> lock(m_ringMutex);
    if (m_count == 0) {
        if (x) *x = -1;
        if (y) *y = -1;
        if (third) *third = -1.0;
        return 0;
    }
    double sx = 0, sy = 0;
    // The filled slots are 0 to m_count - 1 wherever the newest one lies, so the sum needs no
    // starting point.
    for (int i = 0; i < m_count; ++i) {
        sx += m_ring[i].x;
        sy += m_ring[i].y;
    }
    if (x) *x = sx / m_count;
    if (y) *y = sy / m_count;
    if (third) *third = m_ring[m_count - 1].third;
    return 1;
}

int IR_LMI_HEXSIGHT::GetResultCount() {
    std::lock_guard<std::mutex> lock(m_ringMutex);
    return m_count;
}
