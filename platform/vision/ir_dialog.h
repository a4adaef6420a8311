#pragma once
// The vision library's camera and inspection window (Vistrel.dll), simulated: the
// camera looks at the fiducials of the simulated machine (platform/machine). A
// recognition reports the image position of the fiducial nearest the image centre, in
// pixels of kPixelSize mm (the centre is half the window's size), and its angle (0),
// through IIRNotify::OnResult on the caller's thread. Its picture shows what lies under
// the camera: the plate, the fiducials, what the laser marked and the crosshair, faded
// as far as the camera is out of focus.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

class CIRDialog;

/// The product version the library file carries (on Windows its version resource);
/// empty for a file without version information.
std::string ProductVersion();
/// Test hook: a library file that carries no version information.
void SimulateNoVersionInformation(bool none);

/// A picture of the camera: 8-bit RGB triples, rows from the top, pixel (x, y) at
/// rgb[3 * (y * width + x)]. Image positions are those of the recognition results.
struct CameraPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

/// Where the library's window appears. The library draws no windows of its own here:
/// the program that hosts it shows the pictures (platform code stays free of a
/// window toolkit). Without a host, showing the window succeeds and shows nothing.
class ICameraWindowHost {
public:
    virtual ~ICameraWindowHost() = default;
    /// Shows or hides the camera's window, from any thread; false when it cannot.
    virtual bool ShowCamera(CIRDialog& camera, bool show) = 0;
    /// The camera is going away: its window must not ask it for pictures any more.
    virtual void CameraClosed(CIRDialog& camera) = 0;
};

/// Receives each recognition result.
class IIRNotify {
public:
    virtual ~IIRNotify() = default;
    virtual void OnResult(double x, double y, double score) = 0;
};

class CIRDialog {
public:
    /// Millimetres per pixel of the simulated camera.
    static constexpr double kPixelSize = 0.01;

    /// Radius of a fiducial in the picture (mm).
    static constexpr double kFiducialRadius = 0.5;
    /// Out of focus by this much (mm) the picture keeps 1/e of its contrast.
    static constexpr double kDepthOfField = 0.5;

    CIRDialog(void* parent, int left, int top, int right, int bottom, int cameraType, IIRNotify* notify);
    virtual ~CIRDialog();
    CIRDialog(const CIRDialog&) = delete;
    CIRDialog& operator=(const CIRDialog&) = delete;

    /// The window host of the process (null: none); the caller keeps it alive.
    static void SetWindowHost(ICameraWindowHost* host);
    static ICameraWindowHost* WindowHost();

    // The window's own virtual operations, by position.
    virtual void Operation0(int a, int b, int c);   // 0
    virtual int Operation1(int a, int b, int c);    // 1
    virtual int Operation2(int a, int b, int c);    // 2
    virtual void Operation3(int value);             // 3: acknowledges a result the caller used
    virtual int LoadParaFile(const std::string& path, int a, int b);  // 4
    virtual void* Operation5(void* object, int a, int b, int c);      // 5
    virtual int SaveImage(const std::string& path);                   // 6

    int Show(int show, int where);
    int Dock(int side, void* frame, void* pane, int a, int b, int c, int d);
    int StartInspect();
    int StopInspect();
    int AbortInspect();
    int IsInspecting() const { return inspecting_ ? 1 : 0; }
    int DrawArc(double a, double b, double c, double d, double e, double f, int g);
    int DrawLine(double a, double b, double c, double d);
    int RemoveArcAndLine();
    /// The offset (mm) of the image point the operator clicked to centre, once per
    /// click; 0 and zero offsets while no click is pending.
    int GetImageCoordinatesCenterOffset(double* x, double* y);
    /// An operator's click that asks to bring the point at (dx, dy) mm to the centre.
    void ClickToCentre(double dx, double dy);
    /// The outline the camera segments: x1 and y1 take kOutlinePoints pixel positions of
    /// the fiducial nearest the image centre, x2[0] their count; 0 when none is seen.
    int GetSegmentPoint(double* x1, double* y1, double* x2, double* y2);
    static constexpr int kOutlinePoints = 36;
    int SelectCamera(int camera);
    int GetCameraName(int camera, std::string& name);
    int GetCameraCount() const { return 2; }
    int SetIROperationMode(int mode);
    int SetQuickMarkLocMode(int mode);
    /// 1 recognises the current picture: the result goes to the notify interface.
    int SetRecoPictureData(int value);
    /// The picture's contrast, 1 in focus, falling towards 0 out of it.
    int GetImageSharpnessValue(double* value);
    /// What the camera sees now, at the window's size (at least 1 x 1).
    CameraPicture Snap() const;
    /// The window is shown (Show with a non-zero first argument, not hidden since).
    bool Shown() const { return shown_; }

    int Width() const { return right_ - left_; }
    int Height() const { return bottom_ - top_; }
    int CameraType() const { return cameraType_; }
    int SelectedCamera() const { return camera_; }
    const std::string& LoadedParaFile() const { return paraFile_; }
    int Overlays() const { return overlays_; }

private:
    int left_, top_, right_, bottom_;
    int cameraType_;
    IIRNotify* notify_;
    bool inspecting_ = false;
    int camera_ = 0;
    int mode_ = 0;
    int overlays_ = 0;
    std::atomic<bool> shown_{false};
    std::string paraFile_;
    std::atomic<bool> centrePending_{false};  // set by the UI, taken by the button poll
    double centreX_ = 0, centreY_ = 0;
};

}  // namespace vistrel
