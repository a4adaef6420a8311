#pragma once
// The maker's single-head scan board driven the reduced way (machines with a robot
// arm): positions are whole bits, always clipped to the field, every packet is sent
// from the caller's thread, and there is no queue, sender thread, polygon-delay
// tracker, programme file or field-limit bypass.

#include <cstdint>
#include <string>

#include "app/motion/scanner.h"

class MCC_QOR_SCANMARM : public XIScanner {
public:
    static constexpr int kPacketSize = 1460;
    static constexpr int kListCapacity = 180000;
    static constexpr const char* kEmptyPacket = "$0006|";

    const char* GetName() override { return "MCC_QOR_SCAN"; }
    int Open() override;
    int Close() override { return LaserOff(); }

    int SetPara(const TScannerPara* para) override;
    int SetMarkPara(const TScanMarkPara& para) override;
    int BeginList(int mode) override;
    void EndList() override;
    int JumpTo(double x, double y) override;
    int MarkTo(double x, double y) override;
    int MarkRapidTo(double x, double y) override;
    int ArcTo(double cx, double cy, double degrees) override;
    int SetAuxValues(uint32_t a, uint32_t b) override;
    int SendLine(const std::string& text) override;
    void Stop() override;
    int GetBusy(int* a, int* b, int* c) override;
    double GetTime() override;
    int GetLineCount() override { return m_lineCount; }
    int GetListCapacity() override { return kListCapacity; }
    void LaserPulse(int durationUs) override;
    int LaserOn() override;
    int LaserOff() override;
    void WriteOutput(uint32_t value) override;
    uint16_t GetOutput() override { return m_output; }
    int ReadInput() override;
    int WriteAnalog(int index, double value) override;
    double ReadAnalog(int index) override;
    double SetLaserTiming(double halfPeriod, double pulse1, double pulse2, int secondLaser, uint16_t timeBase) override;
    void GetLaserTiming(int* frequency, int* pulse1, int* pulse2) override;
    int SetMatrix(double m11, double m12, double m21, double m22, int list) override;
    int SetOffset(double x, double y, int list) override;
    bool IsInField(double mm) override;

    const std::string& Packet() const { return m_packet; }
    void Position(int& x, int& y) const {
        x = m_x;
        y = m_y;
    }

private:
    /// bits per mm x mm, rounded half away from zero (saturating far outside the field).
    long long Bits(double mm) const;
    /// Clips into the field; true when it had to.
    bool Clip(long long& bits) const;
    double Mm(long long bits) const;
    int AppendProgramLine(const std::string& text);
    void Line(const std::string& text) { SendLine(text); }
    int FlushPacket(bool flowControl);
    void SwitchLaserOn();
    int SendPwmTiming(bool programmeForm);
    int SendFieldCorrection();
    int QueryInt(const char* command, int capacity);
    int FieldMax() const { return m_para.field20Bit ? 524288 : 32767; }
    int FieldMin() const { return m_para.field20Bit ? -524288 : -32768; }

    TQorScanPara m_para;
    int m_laserOnDelay = 0, m_laserOffDelay = 0, m_markDelay = 0, m_jumpDelay = 0;  // µs
    int m_minJumpDelay = 0, m_polygonDelay = 0;                                      // µs
    double m_jumpSpeed = 0, m_markSpeed = 0;
    int m_x = 0, m_y = 0;  // bits
    bool m_laserOff = true;
    std::string m_packet = kEmptyPacket;
    int m_lineCount = 0;
    uint16_t m_output = 0;
    double m_analog[2] = {0, 0};
    double m_frequency = 50000, m_pulse1 = 0, m_pulse2 = 0;
    int m_gateValue = 1;
    uint64_t m_beginTick = 0, m_stopTick = 0;
};
