#pragma once
// The device interfaces of the maker's two-dimensional fly-scan library
// ("QorFlyScan2D.dll", namespace NS_QOR_QFS2): the library drives the stage through a
// controller device that the program supplies (an XIMCC of this namespace) and sets it
// up with a TTestMccPara record. These are the library's declarations as the program
// uses them; the stand-in library of this folder is built on them.

#include <string>

namespace NS_QOR_QFS2 {

/// Told every controller command and its reply (optional).
class IMccObserver {
public:
    virtual ~IMccObserver() = default;
    virtual void OnExchange(const std::string& command, const std::string& reply) = 0;
};

/// The controller's parameter record of the library.
struct TMCCPara {
    virtual ~TMCCPara() = default;
    int kind = 0;
    IMccObserver* observer = nullptr;
    int reserved = 0;
    int axisCtrlMode = 0;
    int unused = 0;  ///< set to 3 by the program, read by nobody
    int motors[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    double countsPerMm[8] = {};
    int bufferLimit = 0;  ///< must lie in 1 .. 255
};

/// The record of a controller reached over the network.
struct TTestMccPara : TMCCPara {
    int spare = 0;
    int port = 0;
    char address[20] = {};
};

/// The root of the library's devices: initialised and opened once.
class CDevice {
public:
    virtual ~CDevice() { m_opened = 0; }
    virtual const char* GetName() { return "DEV"; }
    virtual int Init() = 0;
    virtual int Open() = 0;
    virtual int Close() = 0;
    int IsInited() const { return m_inited; }
    int IsOpened() const { return m_opened; }
    int IsEnabled() const { return m_enabled; }
    void SetEnabled(int on) { m_enabled = on; }
    /// Init (unless inited) then Open (unless opened); 1 when both hold.
    int InitAndOpen();

protected:
    int m_inited = 0;
    int m_opened = 0;
    int m_enabled = 1;
};

/// The stage controller the library drives, in the order of its operations.
class XIMCC : public CDevice {
public:
    virtual int SetPara(const TMCCPara* para) = 0;
    virtual int OpenBuffer() = 0;
    virtual void CloseBuffer() = 0;
    virtual int IsBufferOpen() = 0;
    virtual int GetAxisScaleX() = 0;
    virtual int GetAxisScaleY() = 0;
    virtual int GetAxisScaleZ() = 0;
    virtual int Query(char* reply, int capacity, const char* command) = 0;
    virtual int Send(const char* command) = 0;
    virtual int SendLine(const char* line) = 0;
    virtual int GetProgramRemaining() = 0;
    virtual int IsBufferFull() = 0;
    virtual int IsProgramDone() = 0;
    virtual int GetAxisPosition(int axis, double* mm) = 0;
    virtual int GetPosition1(double* x, double* y, double* z, double* fourth) = 0;
    virtual int GetPosition2(double* x, double* y, double* z, double* eighth) = 0;
    virtual int MoveXY1(double x, double y) = 0;
    virtual int MoveAxis(int axis, double position) = 0;
    virtual int MoveXY2(double x, double y) = 0;
    virtual int JogAxis(int axis, int positive) = 0;
    virtual int MoveAxisRelative(int axis, double distance) = 0;
    virtual void KillMotor(int axis) = 0;
    virtual void AbortAll() = 0;
    virtual void StopAxis(int axis) = 0;
    virtual int QueryVariable(char letter, int number) = 0;
    virtual void SetOrigin1Here(double* x, double* y) = 0;
    virtual void SetOrigin2Here(double* x, double* y) = 0;
    virtual double ToMachineX(double value) = 0;
    virtual double ToMachineY(double value) = 0;
    virtual double ToPlatformX(double value) = 0;
    virtual double ToPlatformY(double value) = 0;
    virtual int SetOrigin1(double x, double y) = 0;
    virtual int SetOrigin2(double x, double y) = 0;
    virtual void GetOrigin1(double* x, double* y) = 0;
    virtual void GetOrigin2(double* x, double* y) = 0;
    virtual int Reserved() { return 0; }
    virtual void StopJog(int axis, int milliseconds) = 0;
    virtual int LoadCorrectionFile(const char* file, int table) = 0;
    virtual int GetAxisScale4() = 0;
    virtual int GetAxisScale5() = 0;
    virtual int GetAxisScale6() = 0;
    virtual int GetAxisScale7() = 0;
    virtual int GetAxisScale8() = 0;
    virtual int ReadGpIn(int port, int* value) = 0;
    virtual int ReadGpOut(int port, int* value) = 0;
    virtual int WriteGpOut(int port, unsigned short value) = 0;
    virtual int ReadExIn(int port, int* value) = 0;
    virtual int WriteExOut(int port, int value) = 0;
    virtual int ReadExOut(int port, int* value) = 0;
    virtual int ReadH24ExIn(int port, int* value) = 0;
    virtual int WriteH24ExOut(int port, int value) = 0;
    virtual int GetGalvoMotorCounts(double* first, double* second) = 0;
};

}  // namespace NS_QOR_QFS2
