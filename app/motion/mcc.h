#pragma once
// The program's abstract motion controller and its parameter record. Axis arguments
// are axis indices (1 X, 2 Y, 3 Z, 4 W, 5 X2, 6 Y2, 7, 8), never motor numbers.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "app/devices/device.h"

/// Told of each command exchange of Query.
class IMccObserver {
public:
    virtual ~IMccObserver() = default;
    virtual void OnExchange(const std::string& command, const std::string& reply) = 0;
};

/// Controller parameter record; the type id must be 2.
struct TMCCPara {
    TMCCPara() = default;
    TMCCPara(const TMCCPara&) = default;
    TMCCPara& operator=(const TMCCPara&) = default;
    virtual ~TMCCPara() = default;

    struct SoftLimit {
        int32_t maximum = 0;
        int32_t minimum = 0;
    };
    struct SoftLimitEnable {
        int32_t maximum = 0;
        int32_t minimum = 0;
    };

    int32_t typeId = 2;
    IMccObserver* observer = nullptr;
    int32_t axisCtrlMode = 0;
    int32_t controllerNumber = 1;
    int32_t motors[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    double scales[8] = {};
    SoftLimit limits[4];               ///< X, Y, Z, W, counts
    SoftLimitEnable limitEnables[4];
    int32_t bufferLimit = 15;          ///< 1..255 to be accepted
    int32_t separatePlatform2 = 0;
    int32_t spare = 0;
    int32_t port = 0;
    char address[20] = {};
};

/// The record the factories fill from the MCC settings.
struct TTestMccPara : TMCCPara {};

/// Soft-limit enables of X, Y, Z, W.
struct TSoftLimitEnables {
    TMCCPara::SoftLimitEnable axes[4];
};

class XIMCC : public CDevice {
public:
    virtual int SetPara(const TMCCPara* para) = 0;
    virtual int SetSoftLimitEnable(const TSoftLimitEnables& enables) = 0;
    virtual int OpenBuffer() = 0;
    virtual void CloseBuffer() = 0;
    int IsBufferOpen() const { return m_bufferOpen; }
    /// Integer scale of an axis index 1..8, counts per mm.
    int GetAxisScale(int axis) const { return (axis >= 1 && axis <= 8) ? m_scales[axis - 1] : 0; }
    int MotorOf(int axis) const { return (axis >= 1 && axis <= 8) ? m_motors[axis - 1] : 0; }
    /// A command and its reply (reply terminated, at most capacity - 1 characters).
    virtual int Query(char* reply, int capacity, const char* command) = 0;
    virtual int Send(const char* command) = 0;
    virtual int SendLine(const char* line) = 0;
    virtual int GetProgramRemaining() = 0;
    virtual int IsBufferFull() = 0;
    virtual int IsProgramDone() = 0;
    virtual int GetAxisPosition(int axis, double* position) = 0;
    virtual int GetPosition1(double* x, double* y, double* third, double* fourth) = 0;
    virtual int GetPosition2(double* x2, double* y2, double* z, double* axis8) = 0;
    virtual int MoveXY1(double x, double y) = 0;
    virtual int MoveAxis(int axis, double position) = 0;
    virtual int MoveXY2(double x, double y) = 0;
    virtual int JogAxis(int axis, int direction) = 0;
    virtual int MoveAxisRelative(int axis, double distance) = 0;
    virtual void KillMotor(int axis) = 0;
    virtual void AbortAll() = 0;
    virtual void StopAxis(int axis) = 0;
    virtual int QueryVariable(char letter, int number) = 0;
    virtual void SetOrigin1Here(double* x, double* y) = 0;
    virtual void SetOrigin2Here(double* x, double* y) = 0;
    virtual void SetOrigin1(double x, double y) = 0;
    virtual void SetOrigin2(double x, double y) = 0;
    virtual void GetOrigin1(double* x, double* y) = 0;
    virtual void GetOrigin2(double* x, double* y) = 0;
    virtual void StopJog(int axis, int waitMs) = 0;
    virtual int ConfigureAxes(TMCCPara para) = 0;
    virtual int ReadGpIn(int* value, int port) = 0;
    virtual int ReadGpOut(int* value, int port) = 0;
    virtual int WriteGpOut(int value, int port) = 0;
    virtual int ReadExIn(int* value, int port) = 0;
    virtual int WriteExOut(int value, int port) = 0;
    virtual int ReadExOut(int* value, int port) = 0;
    virtual int ReadH24ExIn(int* value, int port) = 0;
    virtual int WriteH24ExOut(int value, int port) = 0;

    /// The lock that serialises every call into this controller's library, for callers
    /// that reach the library directly (scan boards); null when there is none.
    virtual std::recursive_timed_mutex* CommandMutex() { return nullptr; }

protected:
    std::atomic<int> m_bufferOpen{0};
    int m_motors[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int m_scales[8] = {};
    double m_scaleZ = 0.0;
    double m_scaleW = 0.0;
};
