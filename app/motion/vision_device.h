/*
 * Declares the interface callers use for recognition and the device that implements it on top of a
 * window. IR_LMI_HEXSIGHT plays two parts: callers drive it as an XIIR, and the window reports
 * back to it as an IIRNotify. The usual order is SetPara, Open, the window operations, then the
 * averaged result, with ResetResults before a new series of measurements. Only the result calls
 * work without a window.
 */
#pragma once
// The image-recognition device: the vision library's camera window, and a ring of the
// last recognition results that callers average.

#include <memory>
#include <mutex>
#include <string>

#include "app/devices/device.h"
#include "platform/vision/ir_dialog.h"

/// Base of the vision parameter records.
struct TIRPara {
    explicit TIRPara(int type) : typeId(type) {}
    // The virtual destructor also makes the record polymorphic, which the dynamic_cast in SetPara
    // depends on.
    virtual ~TIRPara() = default;
    // SetPara accepts only 0 here, the value THexSightPara sets.
    int typeId;
};

// The defaults are usable as they stand, so Open works without an earlier SetPara.
struct THexSightPara : TIRPara {
    THexSightPara() : TIRPara(0) {}
    void* parent = nullptr;
    int left = 0, top = 0;
    // Open adds these to left and top to get the right and bottom edges: left 100 with width 1280
    // gives 1380.
    int width = 1280, height = 960;
    int cameraType = 0;
    // Number of results to average over; Open limits it to 1 through kRingSize.
    int capacity = 10;
    std::string patternDb = "PatternDB.hdb";
    std::string geometryDb = "GeometryDB.hdb";
    std::string imageName = "Image";
    std::string cameraName = "Camera";
};

// The int results of the window operations are 0 when there is no window; otherwise the window's
// own answer is passed on.
class XIIR : public CDevice {
public:
    virtual int SetPara(const TIRPara* para) = 0;
    virtual int Show(int a, int b) = 0;
    virtual int Dock(int side, void* frame, void* pane, int a, int b, int c, int d) = 0;
    virtual int StartInspect() = 0;
    virtual int StopInspect() = 0;
    virtual int AbortInspect() = 0;
    virtual int IsInspecting() = 0;
    virtual int DrawArc(double a, double b, double c, double d, double e, double f, int g) = 0;
    virtual int DrawLine(double a, double b, double c, double d) = 0;
    virtual int RemoveArcAndLine() = 0;
    virtual int GetImageCoordinatesCenterOffset(double* x, double* y) = 0;
    virtual int GetSegmentPoint(double* x1, double* y1, double* x2, double* y2) = 0;
    virtual int SelectCamera(int camera) = 0;
    virtual int GetCameraName(int camera, std::string& name) = 0;
    virtual int GetCameraCount() = 0;
    virtual void ResetResults() = 0;
    /// Average of the results held; 0 and -1 outputs when there are none.
    virtual int GetAverageResult(double* x, double* y, double* third) = 0;
    virtual int GetResultCount() = 0;
    virtual void Forward0(int a, int b, int c) = 0;
    virtual int Forward1(int a, int b, int c) = 0;
    virtual int Forward2(int a, int b, int c) = 0;
    virtual int SetIROperationMode(int mode) = 0;
    virtual int SetQuickMarkLocMode(int mode) = 0;
    virtual int SetRecoPictureData(int value) = 0;
    virtual int GetImageSharpnessValue(double* value) = 0;
    virtual int LoadParaFile(const std::string& path, int a, int b) = 0;
    // Returns the object passed in, or null when there is no window.
    virtual void* Forward5(void* object, int a, int b) = 0;
    virtual void Forward3(int value) = 0;
    virtual int SaveImage(const std::string& path) = 0;
};

class IR_LMI_HEXSIGHT : public XIIR, public vistrel::IIRNotify {
public:
    // Fixed size of the array and upper limit for the capacity, so changing the capacity never
    // reallocates while results arrive.
    static constexpr int kRingSize = 1000;

    IR_LMI_HEXSIGHT() = default;
    ~IR_LMI_HEXSIGHT() override;

    int Init() override { return 1; }
    int Open() override;
    int Close() override;
    int SetPara(const TIRPara* para) override;
    // Gives direct write access without the type check in SetPara. Changes are picked up when Open
    // next creates a window.
    THexSightPara& Para() { return m_para; }

    int Show(int a, int b) override;
    int Dock(int side, void* frame, void* pane, int a, int b, int c, int d) override;
    int StartInspect() override;
    int StopInspect() override;
    int AbortInspect() override;
    int IsInspecting() override;
    int DrawArc(double a, double b, double c, double d, double e, double f, int g) override;
    int DrawLine(double a, double b, double c, double d) override;
    int RemoveArcAndLine() override;
    int GetImageCoordinatesCenterOffset(double* x, double* y) override;
    int GetSegmentPoint(double* x1, double* y1, double* x2, double* y2) override;
    int SelectCamera(int camera) override;
    int GetCameraName(int camera, std::string& name) override;
    int GetCameraCount() override;
    void ResetResults() override;
    int GetAverageResult(double* x, double* y, double* third) override;
    int GetResultCount() override;
    void Forward0(int a, int b, int c) override;
    int Forward1(int a, int b, int c) override;
    int Forward2(int a, int b, int c) override;
    int SetIROperationMode(int mode) override;
    int SetQuickMarkLocMode(int mode) override;
    int SetRecoPictureData(int value) override;
    int GetImageSharpnessValue(double* value) override;
    int LoadParaFile(const std::string& path, int a, int b) override;
    void* Forward5(void* object, int a, int b) override;
    void Forward3(int value) override;
    int SaveImage(const std::string& path) override;

    // Takes the ring lock, so it may run while another thread averages or resets.
    void OnResult(double x, double y, double third) override;
    // The device keeps ownership. The pointer is null before Open and must not be kept past Close.
    vistrel::CIRDialog* Window() { return m_window.get(); }

private:
    // One recognition result, held as it was reported.
    struct Result {
        double x = 0, y = 0, third = 0;
    };

    THexSightPara m_para;
    // Its presence is what counts as open: Open creates it, Close and the destructor release it.
    std::unique_ptr<vistrel::CIRDialog> m_window;
    std::mutex m_ringMutex;  // "HsMutex": results arrive on the library's thread
    // Guarded by m_ringMutex, as are the index and the count below.
    Result m_ring[kRingSize];
    // Slot written last, or -1 when nothing has been written since the last reset.
    int m_newest = -1;
    // Grows up to m_capacity and then stays there while old slots are overwritten.
    int m_count = 0;
    // Slots of the ring in use; 10 applies to results reported before the first Open.
    int m_capacity = 10;
};
