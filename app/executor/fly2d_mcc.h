#pragma once
// CFly2DMcc: the controller device the two-dimensional fly-scan library drives the stage
// through. Every operation is a text command of the maker's controller, sent to
// controller card 1 through the controller library; it keeps its own copy of the axis
// table and of the platform origins.

#include <string>

#include "platform/qorflyscan2d/qfs2_device.h"

namespace NS_QOR_QFS2 {

class CFly2DMcc : public XIMCC {
public:
    CFly2DMcc();
    ~CFly2DMcc() override = default;

    const char* GetName() override { return "CFly2DMcc"; }
    int Init() override;
    int Open() override;
    int Close() override { return 1; }
    int SetPara(const TMCCPara* para) override;
    int OpenBuffer() override;
    void CloseBuffer() override;
    int IsBufferOpen() override { return m_bufferOpen; }
    int GetAxisScaleX() override { return m_counts[0]; }
    int GetAxisScaleY() override { return m_counts[1]; }
    int GetAxisScaleZ() override { return m_counts[2]; }
    int Query(char* reply, int capacity, const char* command) override;
    int Send(const char* command) override;
    int SendLine(const char* line) override;
    int GetProgramRemaining() override;
    int IsBufferFull() override { return GetProgramRemaining() >= m_bufferFullLimit ? 1 : 0; }
    int IsProgramDone() override { return GetProgramRemaining() == 0 ? 1 : 0; }
    int GetAxisPosition(int axis, double* mm) override;
    int GetPosition1(double* x, double* y, double* z, double* fourth) override;
    int GetPosition2(double* x, double* y, double* z, double* eighth) override;
    int MoveXY1(double x, double y) override;
    int MoveAxis(int axis, double position) override;
    int MoveXY2(double x, double y) override;
    int JogAxis(int axis, int positive) override;
    int MoveAxisRelative(int axis, double distance) override;
    void KillMotor(int axis) override;
    void AbortAll() override;
    void StopAxis(int axis) override;
    int QueryVariable(char letter, int number) override;
    void SetOrigin1Here(double* x, double* y) override;
    void SetOrigin2Here(double* x, double* y) override;
    double ToMachineX(double value) override { return value + m_origin1X; }
    double ToMachineY(double value) override { return value + m_origin1Y; }
    double ToPlatformX(double value) override { return value - m_origin1X; }
    double ToPlatformY(double value) override { return value - m_origin1Y; }
    int SetOrigin1(double x, double y) override;
    int SetOrigin2(double x, double y) override;
    void GetOrigin1(double* x, double* y) override;
    void GetOrigin2(double* x, double* y) override;
    void StopJog(int axis, int milliseconds) override;
    int LoadCorrectionFile(const char* file, int table) override;
    int GetAxisScale4() override { return m_counts[3]; }
    int GetAxisScale5() override { return m_counts[4]; }
    int GetAxisScale6() override { return m_counts[5]; }
    int GetAxisScale7() override { return m_counts[6]; }
    int GetAxisScale8() override { return m_counts[7]; }
    int ReadGpIn(int port, int* value) override;
    int ReadGpOut(int port, int* value) override;
    int WriteGpOut(int port, unsigned short value) override;
    int ReadExIn(int port, int* value) override;
    int WriteExOut(int port, int value) override;
    int ReadExOut(int port, int* value) override;
    int ReadH24ExIn(int port, int* value) override;
    int WriteH24ExOut(int port, int value) override;
    int GetGalvoMotorCounts(double* first, double* second) override;

    int BufferFullLimit() const { return m_bufferFullLimit; }
    int AxisCtrlMode() const { return m_mode; }
    std::string Address() const { return m_address; }
    int Port() const { return m_port; }

private:
    /// The reply of a command on card 1; false when the library call failed.
    bool Exchange(const std::string& command, std::string& reply, int capacity);
    double ReadNumber(const std::string& command, int capacity);
    /// A motor's position in mm over the axis's scale.
    double MotorMm(int motor, double scale);
    /// The motor's soft limits (counts): set when the lower is negative and the upper positive.
    bool Limits(int motor, double* lower, double* upper);
    double Clamp(int motor, double counts);
    /// The motor of an axis (1..8); in mode 1 axes 5 and 6 stand for motors 1 and 4.
    int MotorOfAxis(int axis) const;
    int AxisOfMotorSlot(int axis) const;

    int m_bufferOpen = 0;
    int m_motors[8] = {1, 2, 3, 4, 5, 6, 7, 0};
    int m_counts[8] = {};
    double m_zScale = 0, m_fourthScale = 0;
    int m_mode = 0;
    int m_bufferFullLimit = 13;
    IMccObserver* m_observer = nullptr;
    double m_origin1X = 0, m_origin1Y = 0, m_origin2X = 0, m_origin2Y = 0;
    int m_spare = 1;
    int m_port = 5000;
    std::string m_address;
};

}  // namespace NS_QOR_QFS2
