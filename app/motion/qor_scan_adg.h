/*
 * Declares a scanner board that keeps one record of state for each of its two heads and offers
 * most list operations in two forms. The plain form acts on the selected head, while the form
 * ending in 2 acts on head 2 whatever the selection. Both forms end in the same private helpers,
 * which take the head as a reference, so a change to a helper affects both heads. The controller
 * comes in through the parameters, and the helpers that send test for it, except the gate helpers,
 * which rely on their callers.
 */
#pragma once
// The maker's scan board with two galvo heads that run separate programmes at the same
// time: head 1 in coordinate system 2 with "gmbuf", head 2 in coordinate system 3 with
// "gmbuf2". Every programme packet and status query is addressed to its head by the
// prefix "@G1<" or "@G2<". No queue, sender thread, tracker, queued mode or field-limit
// bypass: targets are always clipped to the field.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/motion/programme_record.h"
#include "app/motion/scanner.h"

class MCC_QOR_SCANADG : public XIScanner {
public:
    // Upper bound in characters for one packet; a line that would reach it causes a flush first.
    static constexpr int kPacketSize = 4096;
    // While the head's status query returns this number or more, a full packet is held back.
    static constexpr int kListCapacity = 180000;

    MCC_QOR_SCANADG();
    ~MCC_QOR_SCANADG() override;

    const char* GetName() override { return "MCC_QOR_SCAN"; }
    int Open() override;
    // Switches off the laser of the selected head only. Programme records stay open until
    // CloseFile or destruction.
    int Close() override { return LaserOff(); }

    int SetPara(const TScannerPara* para) override;
    int SetMarkPara(const TScanMarkPara& para) override;
    int SetMarkPara2(const TScanMarkPara& para) override;
    int BeginList(int mode) override;
    int BeginList2(int mode) override;
    void EndList() override;
    void EndList2() override;
    int JumpTo(double x, double y) override;
    int JumpTo2(double x, double y) override;
    int MarkTo(double x, double y) override;
    int MarkTo2(double x, double y) override;
    int MarkRapidTo(double x, double y) override;
    int ArcTo(double cx, double cy, double degrees) override;
    int ArcTo2(double cx, double cy, double degrees) override;
    int SetAuxValues(uint32_t a, uint32_t b) override;
    // Stored as given; SelectedHead turns it into 1 or 2.
    void SelectHead(int head) override { m_selected = head; }
    int SendLine(const std::string& text) override;
    int SendLine2(const std::string& text) override;
    void Stop() override;
    void Stop2() override;
    int GetBusy(int* a, int* b, int* c) override;
    int GetBusy2(int* a, int* b, int* c) override;
    double GetTime() override;
    // Reports head 1's count even when head 2 is selected; HeadLineCount gives either.
    int GetLineCount() override { return m_heads[0].lineCount; }
    int GetListCapacity() override { return kListCapacity; }
    int SaveProgram(std::string directive) override;
    void LaserPulse(int durationUs) override;
    int LaserOn() override;
    int LaserOff() override;
    int LaserOn2() override;
    int LaserOff2() override;
    void WriteOutput(uint32_t value) override;
    uint16_t GetOutput() override { return m_output; }
    int ReadInput() override;
    int WriteAnalog(int index, double value) override;
    double ReadAnalog(int index) override;
    double SetLaserTiming(double halfPeriod, double pulse1, double pulse2, int secondLaser, uint16_t timeBase) override;
    void GetLaserTiming(int* frequency, int* pulse1, int* pulse2) override;
    int SetMatrix(double m11, double m12, double m21, double m22, int list) override;
    int SetOffset(double x, double y, int list) override;
    int SetMatrix2(double m11, double m12, double m21, double m22, int list) override;
    int SetOffset2(double x, double y, int list) override;
    bool IsInField(double mm) override;
    void ArcByLines2(double cx, double cy, double sx, double sy, double sweep, double chordHeight) override;

    // Anything but 1 counts as head 2, so Selected can never index outside the array.
    int SelectedHead() const { return m_selected == 1 ? 1 : 2; }
    // The lines still waiting to be sent, with the placeholder length, since the real length is
    // written only into the copy that is sent.
    const std::string& Packet(int head) const { return m_heads[head == 1 ? 0 : 1].packet; }
    int HeadLineCount(int head) const { return m_heads[head == 1 ? 0 : 1].lineCount; }
    /// Folder of the programme files (default: the program folder's "Cnclog").
    void SetProgramFolder(const std::string& folder) { m_programFolder = folder; }
    // Empty until the first NewFile, and kept after the record is closed.
    const std::string& ProgramFilePath(int head) const { return m_heads[head == 1 ? 0 : 1].path; }

private:
    // Everything that must not mix between the two programmes. The delays are held in
    // microseconds, after the factor of ten has been applied to those given in tens.
    struct Head {
        int index = 1;
        int laserOnDelay = 0, laserOffDelay = 0, markDelay = 0, jumpDelay = 0, polygonDelay = 0;  // µs
        double jumpSpeed = 0, markSpeed = 0;
        // Last commanded position, not a measured one. Jump distances and arc starts are computed
        // from it, so each motion helper must update it.
        double x = 0, y = 0;  // bits
        // True when the next mark or arc has to write a laser-on line first; it starts true so
        // that the first mark does so.
        bool laserOff = true;
        std::string packet;
        int lineCount = 0;
        // Null while no record is open, which is how NewFile knows whether to open one.
        std::unique_ptr<platform::FileReplacement> file;
        std::string path;
        const char* prefix = "@G1<";
    };

    Head& Selected() { return m_heads[SelectedHead() - 1]; }
    Head& HeadOf(int head) { return m_heads[head == 1 ? 0 : 1]; }
    void TakeMarkPara(Head& h, const TScanMarkPara& para);
    int Begin(Head& h, int mode);
    void End(Head& h);
    int Jump(Head& h, double x, double y);
    int Mark(Head& h, double x, double y);
    int Arc(Head& h, double cx, double cy, double degrees);
    void Halt(Head& h);
    int Busy(Head& h, int* a, int* b);
    int AppendLine(Head& h, const std::string& text);
    void Flush(Head& h);
    void Line(Head& h, const std::string& text);
    bool Clip(double& bits) const;
    float Mm(double bits) const;
    int SendCorrection(int head);
    int SendTiming(int head, bool programmeForm);
    int GateOn();
    int GateOff();
    void WriteFile(Head& h, const std::string& text);
    int QueryInt(const std::string& command, int capacity);
    // At 1000 bits per mm the limits allow about 32.8 mm either side of the centre, or about 524.3
    // mm with the 20-bit field.
    int FieldMax() const { return m_para.field20Bit ? 524288 : 32767; }
    int FieldMin() const { return m_para.field20Bit ? -524288 : -32768; }

    // A copy of the caller's parameters. The matrix and offset setters change it, so it holds the
    // current correction as well as the initial one.
    TQorScanPara m_para;
    Head m_heads[2];
    int m_selected = 1;
    // Zero turns the shortening of jump delays off. This limit and the minimum below apply to both
    // heads.
    int m_jumpLengthLimit = 0;  // bits
    int m_minJumpDelay = 0;     // µs
    // The level that opens the gate, replaced in Open by the controller's own value.
    int m_gateValue = 1;
    uint16_t m_output = 0;
    double m_analog[2] = {0, 0};
    // Head 1 is timed from the first set with m_pulse1, head 2 from the second set with m_pulse22.
    double m_frequency = 50000, m_pulse1 = 0, m_pulse2 = 0;       // first set
    double m_frequency2 = 50000, m_pulse21 = 0, m_pulse22 = 0;    // second set
    // Shared by both heads: the later begin or halt of either one overwrites the value.
    uint64_t m_beginTick = 0, m_stopTick = 0;
    std::string m_programFolder;
};
