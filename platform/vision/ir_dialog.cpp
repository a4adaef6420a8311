/*
 * Plays a vision camera whose picture is drawn from the state of the simulated machine. Snap
 * paints the plate, the laser's marks and the fiducials around the camera position, and SaveImage
 * writes that picture as a bitmap. Recognition does not look at pixels: SetRecoPictureData and
 * GetSegmentPoint ask the machine for the visible fiducials and convert the nearest one to image
 * pixels at the same scale as Snap. Showing and closing go to one window host shared by all
 * dialogs. ClickToCentre stores an offset that the next poll takes away.
 */
#include "platform/vision/ir_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "platform/core/file_replace.h"
#include "platform/machine/machine.h"

namespace vistrel {

namespace {
std::atomic<bool> g_noVersion{false};
// The simulation's own version, as the library's version resource gives it.
constexpr char kProductVersion[] = "1.0.0.0";
}  // namespace

std::string ProductVersion() { return g_noVersion ? std::string() : std::string(kProductVersion); }

void SimulateNoVersionInformation(bool none) { g_noVersion = none; }

namespace {

// Not owned here. The host must outlive the dialogs or be replaced by null first, because each
// dialog's destructor still calls it.
std::atomic<ICameraWindowHost*> g_windowHost{nullptr};

// Shades of the picture before the focus fades them.
constexpr uint8_t kPlate[3] = {196, 200, 190};
constexpr uint8_t kPlateGrid[3] = {172, 178, 166};
constexpr uint8_t kFiducial[3] = {40, 44, 40};
constexpr uint8_t kEngraving[3] = {70, 60, 52};
constexpr uint8_t kCrosshair[3] = {230, 30, 30};

// Clips to the picture, so strokes, discs and fiducials may run over the edge without checks of
// their own. Rows lie top-down, three bytes a pixel: in a picture 640 wide, x 2, y 1 starts at
// byte 3 * 642 = 1926.
void PutPixel(CameraPicture& p, int x, int y, const uint8_t* colour) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    uint8_t* at = &p.rgb[3 * (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x))];
    at[0] = colour[0];
    at[1] = colour[1];
    at[2] = colour[2];
}

// A stroke of the given half-width in pixels between two image points.
void PutStroke(CameraPicture& p, double x0, double y0, double x1, double y1, double halfWidth, const uint8_t* colour) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    // Two samples per pixel of length leave no gaps between the discs. The minimum of 1 keeps a
    // stroke of length zero from dividing by zero below; it becomes a dot.
    const int steps = std::max(1, static_cast<int>(std::ceil(length * 2)));
    const int r = static_cast<int>(std::ceil(halfWidth));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const int cx = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
        const int cy = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
        // Stamps a disc at the sample. The extra 0.5 rounds the edge: a half-width of 1.5 gives
        // the limit 2.75, so offset (1, 1) is painted and (2, 0) is not. The centre pixel is
        // painted however thin the stroke.
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= halfWidth * halfWidth + 0.5) PutPixel(p, cx + dx, cy + dy, colour);
    }
}

}  // namespace

CIRDialog::CIRDialog(void*, int left, int top, int right, int bottom, int cameraType, IIRNotify* notify)
    : left_(left), top_(top), right_(right), bottom_(bottom), cameraType_(cameraType), notify_(notify) {}

CIRDialog::~CIRDialog() {
    if (ICameraWindowHost* host = g_windowHost.load()) host->CameraClosed(*this);
}

void CIRDialog::SetWindowHost(ICameraWindowHost* host) { g_windowHost = host; }

ICameraWindowHost* CIRDialog::WindowHost() { return g_windowHost.load(); }

void CIRDialog::Operation0(int, int, int) {}
int CIRDialog::Operation1(int, int, int) { return 0; }
int CIRDialog::Operation2(int, int, int) { return 0; }
void CIRDialog::Operation3(int) {}

// The file is opened as a test and its content is not read. On failure the earlier path is kept.
int CIRDialog::LoadParaFile(const std::string& path, int, int) {
    std::ifstream in(path);
    if (!in) return 0;
    paraFile_ = path;
    return 1;
}

void* CIRDialog::Operation5(void* object, int, int, int) { return object; }

int CIRDialog::SaveImage(const std::string& path) {
    // The camera's present picture as a 24-bit bitmap (rows bottom-up, blue first).
    const CameraPicture picture = Snap();
    const int w = picture.width, h = picture.height;
    // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes
    // (15 + 3) & ~3 = 16.
    const int row = (w * 3 + 3) & ~3;
    const uint32_t size = 54u + static_cast<uint32_t>(row * h);
    // Built whole and put in place whole: a failed write leaves an earlier picture.
    std::string out;
    out.reserve(size);
    auto put32 = [&out](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    auto put16 = [&out](uint16_t v) { out.push_back(static_cast<char>(v & 0xFF)); out.push_back(static_cast<char>(v >> 8)); };
    out.push_back('B');
    out.push_back('M');
    put32(size);
    put32(0);
    // Pixels start after the 14-byte file header and the 40-byte info header.
    put32(54);
    put32(40);
    put32(static_cast<uint32_t>(w));
    // A positive height declares the rows bottom-up, which the loop below must match by starting
    // at h - 1.
    put32(static_cast<uint32_t>(h));
    put16(1);
    put16(24);
    // No compression, then image size, two resolutions and two palette counts, all of which may be
    // zero in an uncompressed 24-bit bitmap.
    for (int i = 0; i < 6; ++i) put32(0);
    std::string line(static_cast<size_t>(row), '\0');
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* at = &picture.rgb[3 * (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x))];
            line[static_cast<size_t>(3 * x)] = static_cast<char>(at[2]);
            line[static_cast<size_t>(3 * x + 1)] = static_cast<char>(at[1]);
            line[static_cast<size_t>(3 * x + 2)] = static_cast<char>(at[0]);
        }
        out.append(line);
    }
    return platform::ReplaceFile(path, out) ? 1 : 0;
}

// Without a host there is no window to fail, so the call succeeds and just the flag changes.
int CIRDialog::Show(int show, int) {
    shown_ = show != 0;
    ICameraWindowHost* host = g_windowHost.load();
    if (!host) return 1;
    return host->ShowCamera(*this, show != 0) ? 1 : 0;
}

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

// Overlays are counted, not kept; Snap does not draw them.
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

// The exchange takes the click, so one click is reported once and the next poll gives zeros and 0.
// It is used up even when x or y is null.
int CIRDialog::GetImageCoordinatesCenterOffset(double* x, double* y) {
    const bool pending = centrePending_.exchange(false);
    if (x) *x = pending ? centreX_ : 0;
    if (y) *y = pending ? centreY_ : 0;
    return pending ? 1 : 0;
}

void CIRDialog::ClickToCentre(double dx, double dy) {
    centreX_ = dx;
    centreY_ = dy;
    // Set last, so a poll that sees the flag finds both offsets stored.
    centrePending_ = true;
}

// x1 and y1 are arrays with room for kOutlinePoints values; x2 receives the number of points and
// y2 just a zero. With no fiducial in view the result is 0 and x2 reads as no points.
int CIRDialog::GetSegmentPoint(double* x1, double* y1, double* x2, double* y2) {
    for (double* p : {x1, y1, x2, y2}) {
        if (p) *p = 0;
    }
    if (!x1 || !y1 || !x2) return 0;
    // The outline of the fiducial nearest the image centre, in the picture's pixels.
    platform::machine::Machine& machine = platform::machine::Machine::Instance();
    const double w = std::max(1, Width()), h = std::max(1, Height());
    // Offsets from the camera axis, in mm.
    const std::vector<platform::machine::Fiducial> seen = machine.VisibleFiducials(w * kPixelSize / 2, h * kPixelSize / 2);
    if (seen.empty()) return 0;
    const auto nearest = std::min_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
        return std::hypot(a.x, a.y) < std::hypot(b.x, b.y);
    });
    // From millimetres off the camera axis to pixels from the picture's corner: offset 0 in a
    // picture 640 wide gives 320.
    const double fx = nearest->x / kPixelSize + w / 2, fy = nearest->y / kPixelSize + h / 2;
    const double r = kFiducialRadius / kPixelSize;
    for (int i = 0; i < kOutlinePoints; ++i) {
        // Points are evenly spaced from the right-hand side of the circle; the first is not
        // repeated at the end.
        const double a = 2 * 3.14159265358979 * i / kOutlinePoints;
        x1[i] = fx + r * std::cos(a);
        y1[i] = fy + r * std::sin(a);
    }
    *x2 = kOutlinePoints;
    return 1;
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

// The callback runs inside this call, before it returns. With no fiducial in view there is no
// callback and the result is still 1, so a caller must not take 1 for a find.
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

// 1 in focus, falling alike on both sides: one kDepthOfField away gives about 0.37, two about
// 0.02. Snap fades its picture by the same formula.
int CIRDialog::GetImageSharpnessValue(double* value) {
    const double defocus = platform::machine::Machine::Instance().CameraDefocus() / kDepthOfField;
    if (value) *value = std::exp(-defocus * defocus);
    return 1;
}

// The order of painting matters: fiducials cover marks, marks cover the plate, the fade acts on
// all three, and the crosshair comes after it.
CameraPicture CIRDialog::Snap() const {
    CameraPicture p;
    p.width = std::max(1, Width());
    p.height = std::max(1, Height());
    p.rgb.resize(3 * static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    platform::machine::Machine& machine = platform::machine::Machine::Instance();
    double cx = 0, cy = 0;
    machine.CameraPosition(cx, cy);
    const double halfW = p.width * kPixelSize / 2, halfH = p.height * kPixelSize / 2;
    const auto toPixel = [&](double dx, double dy, double& px, double& py) {
        px = dx / kPixelSize + p.width / 2.0;
        py = dy / kPixelSize + p.height / 2.0;
    };
    // The plate with a millimetre grid that moves with the stage, so a move is seen.
    for (int y = 0; y < p.height; ++y) {
        const double my = cy + (y - p.height / 2.0) * kPixelSize;
        // A grid line is a band of 0.75 pixel to each side of a whole millimetre. At 1.5 pixels it
        // is wider than the row spacing, so no line slips between two rows as the stage moves.
        const bool gridRow = std::fabs(my - std::round(my)) < kPixelSize * 0.75;
        for (int x = 0; x < p.width; ++x) {
            const double mx = cx + (x - p.width / 2.0) * kPixelSize;
            const bool grid = gridRow || std::fabs(mx - std::round(mx)) < kPixelSize * 0.75;
            PutPixel(p, x, y, grid ? kPlateGrid : kPlate);
        }
    }
    // What the laser marked, a kerf of about 30 micrometres.
    for (const auto& v : machine.MarkedInView(halfW + 0.1, halfH + 0.1, 20000)) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        toPixel(v.x0, v.y0, x0, y0);
        toPixel(v.x1, v.y1, x1, y1);
        PutStroke(p, x0, y0, x1, y1, 0.015 / kPixelSize, kEngraving);
    }
    const double r = kFiducialRadius / kPixelSize;
    // The view is widened by the radius so that a fiducial whose centre lies just outside still
    // shows its edge.
    for (const auto& f : machine.VisibleFiducials(halfW + kFiducialRadius, halfH + kFiducialRadius)) {
        double fx = 0, fy = 0;
        toPixel(f.x, f.y, fx, fy);
        for (int y = static_cast<int>(std::floor(fy - r)); y <= static_cast<int>(std::ceil(fy + r)); ++y)
            for (int x = static_cast<int>(std::floor(fx - r)); x <= static_cast<int>(std::ceil(fx + r)); ++x)
                if ((x - fx) * (x - fx) + (y - fy) * (y - fy) <= r * r) PutPixel(p, x, y, kFiducial);
    }
    // Out of focus, everything fades toward the plate's mean shade.
    const double defocus = machine.CameraDefocus() / kDepthOfField;
    const double sharpness = std::exp(-defocus * defocus);
    // Above 0.999 rounding would undo the fade: the largest distance from the plate shade is 196 -
    // 40 = 156, and a thousandth of that is 0.156 of a shade.
    if (sharpness < 0.999) {
        for (size_t i = 0; i < p.rgb.size(); ++i) {
            // The index modulo 3 picks the colour channel. At sharpness 0.5 a fiducial's red of 40
            // becomes 196 - 156 * 0.5 = 118; the result lies between the two shades and fits a
            // byte.
            const double mean = kPlate[i % 3];
            p.rgb[i] = static_cast<uint8_t>(std::lround(mean + (p.rgb[i] - mean) * sharpness));
        }
    }
    // The crosshair through the image centre stays sharp: the window draws it.
    const int mx = p.width / 2, my = p.height / 2;
    for (int x = 0; x < p.width; ++x) PutPixel(p, x, my, kCrosshair);
    for (int y = 0; y < p.height; ++y) PutPixel(p, mx, y, kCrosshair);
    return p;
}

}  // namespace vistrel
