#include "platform/vision/ir_dialog.h"

#include <cmath>
#include <cstdint>
#include <fstream>

#include "platform/machine/machine.h"

namespace vistrel {

CIRDialog::CIRDialog(void*, int left, int top, int right, int bottom, int cameraType, IIRNotify* notify)
    : left_(left), top_(top), right_(right), bottom_(bottom), cameraType_(cameraType), notify_(notify) {}

void CIRDialog::Operation0(int, int, int) {}
int CIRDialog::Operation1(int, int, int) { return 0; }
int CIRDialog::Operation2(int, int, int) { return 0; }
void CIRDialog::Operation3(int) {}

int CIRDialog::LoadParaFile(const std::string& path, int, int) {
    std::ifstream in(path);
    if (!in) return 0;
    paraFile_ = path;
    return 1;
}

void* CIRDialog::Operation5(void* object, int, int, int) { return object; }

int CIRDialog::SaveImage(const std::string& path) {
    // A picture of the simulated camera: a blank 24-bit bitmap of the view's size.
    const int w = Width() > 0 ? Width() : 1, h = Height() > 0 ? Height() : 1;
    const int row = (w * 3 + 3) & ~3;
    const uint32_t size = 54u + static_cast<uint32_t>(row * h);
    std::ofstream out(path, std::ios::binary);
    if (!out) return 0;
    auto put32 = [&out](uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    auto put16 = [&out](uint16_t v) { out.put(static_cast<char>(v & 0xFF)); out.put(static_cast<char>(v >> 8)); };
    out.put('B');
    out.put('M');
    put32(size);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<uint32_t>(w));
    put32(static_cast<uint32_t>(h));
    put16(1);
    put16(24);
    for (int i = 0; i < 6; ++i) put32(0);
    const std::string blank(static_cast<size_t>(row), '\x80');
    for (int y = 0; y < h; ++y) out.write(blank.data(), row);
    return out ? 1 : 0;
}

int CIRDialog::Show(int, int) { return 1; }
int CIRDialog::Dock(int, void*, void*, int, int, int, int) { return 1; }

int CIRDialog::StartInspect() {
    inspecting_ = true;
    return 1;
}

int CIRDialog::StopInspect() {
    inspecting_ = false;
    return 1;
}

int CIRDialog::AbortInspect() {
    inspecting_ = false;
    return 1;
}

int CIRDialog::DrawArc(double, double, double, double, double, double, int) {
    ++overlays_;
    return 1;
}

int CIRDialog::DrawLine(double, double, double, double) {
    ++overlays_;
    return 1;
}

int CIRDialog::RemoveArcAndLine() {
    overlays_ = 0;
    return 1;
}

int CIRDialog::GetImageCoordinatesCenterOffset(double* x, double* y) {
    const bool pending = centrePending_.exchange(false);
    if (x) *x = pending ? centreX_ : 0;
    if (y) *y = pending ? centreY_ : 0;
    return pending ? 1 : 0;
}

void CIRDialog::ClickToCentre(double dx, double dy) {
    centreX_ = dx;
    centreY_ = dy;
    centrePending_ = true;
}

int CIRDialog::GetSegmentPoint(double* x1, double* y1, double* x2, double* y2) {
    for (double* p : {x1, y1, x2, y2}) {
        if (p) *p = 0;
    }
    return 0;
}

int CIRDialog::SelectCamera(int camera) {
    if (camera < 0 || camera >= GetCameraCount()) return 0;
    camera_ = camera;
    return 1;
}

int CIRDialog::GetCameraName(int camera, std::string& name) {
    if (camera < 0 || camera >= GetCameraCount()) return 0;
    name = "SimCamera" + std::to_string(camera + 1);
    return 1;
}

int CIRDialog::SetIROperationMode(int mode) {
    mode_ = mode;
    return 1;
}

int CIRDialog::SetQuickMarkLocMode(int) { return 1; }

int CIRDialog::SetRecoPictureData(int value) {
    if (value != 1 || !notify_) return 1;
    const double halfW = Width() * kPixelSize / 2, halfH = Height() * kPixelSize / 2;
    const auto seen = platform::machine::Machine::Instance().VisibleFiducials(halfW, halfH);
    const platform::machine::Fiducial* best = nullptr;
    for (const auto& f : seen) {
        if (!best || std::hypot(f.x, f.y) < std::hypot(best->x, best->y)) best = &f;
    }
    // As the library does: the mark's position in the image, in pixels, and its angle.
    if (best) notify_->OnResult(best->x / kPixelSize + Width() / 2.0, best->y / kPixelSize + Height() / 2.0, 0.0);
    return 1;
}

int CIRDialog::GetImageSharpnessValue(double* value) {
    if (value) *value = 100.0;
    return 1;
}

}  // namespace vistrel
