#pragma once
// What the SCANLAB cards (RTC4 and RTC5) share: their configuration record and the
// state both keep (the record's fields, the last position in bits, the list entry
// count, the laser timing, outputs), with the millimetre-to-bit conversion of a field
// of a given size.

#include <cstdint>
#include <string>

#include "app/motion/scanner.h"

/// Configuration of the SCANLAB cards (kind 0). Delays: laser-on/off in µs, the others
/// in 10 µs. Jump speed in the card's units (bits per ms, as the factory converts it).
struct THurryScanPara : TScannerPara {
    THurryScanPara() : TScannerPara(0) {}
    uint32_t laserMode = 1;
    uint16_t laserOnDelay = 0;
    uint16_t laserOffDelay = 0;
    uint16_t markDelay = 0;
    uint16_t jumpDelay = 0;
    uint16_t jumpLengthLimit = 0;
    uint16_t minJumpDelay = 0;
    uint16_t polygonDelay = 0;
    uint32_t varPolygonDelay = 0;
    uint16_t edgeLevel = 65500;
    double jumpSpeed = 0;
    TScanCorrection head1;
    uint32_t bitsPerMm = 0;
    std::string corFile;
    std::string secondText;  ///< not used by the cards
};

class CScanlabCard : public XIScanner {
public:
    /// Takes a kind-0 record (every field but the second text); 0 for another kind.
    int SetPara(const TScannerPara* para) override;
    int GetLineCount() override { return m_entries; }
    int GetListCapacity() override { return 8000; }
    void WriteOutput(uint32_t value) override;
    uint16_t GetOutput() override { return static_cast<uint16_t>(m_output); }
    void GetLaserTiming(int* frequency, int* pulse1, int* pulse2) override;
    bool IsInField(double mm) override;

    const THurryScanPara& Para() const { return m_para; }
    void LastPosition(int& x, int& y) const {
        x = m_x;
        y = m_y;
    }

protected:
    /// fieldMin..fieldMax: the card's field in bits.
    CScanlabCard(int fieldMin, int fieldMax) : m_fieldMin(fieldMin), m_fieldMax(fieldMax) {}

    /// bits per mm x mm + 0.5, truncated toward zero (so -1.7 bits gives -1).
    int Bits(double mm) const;
    /// Clamps into the field; true when the value had to move.
    bool Clamp(int& bits) const;
    /// Each matrix element limited to -100..100; true when one was.
    static bool LimitMatrix(double m[4]);
    /// The end of an arc from the last position about a centre (mm), turned clockwise
    /// by the angle (degrees), in bits clamped into the field.
    void ArcEnd(double cx, double cy, double degrees, int& ex, int& ey) const;
    /// Keeps the timing of SetLaserTiming; false when the half period gives none.
    bool KeepTiming(double halfPeriod, double pulse1, double pulse2, uint16_t timeBase);
    /// Writes the output port through the card's library.
    virtual void WritePort(uint32_t value) = 0;

    THurryScanPara m_para;
    int m_x = 0, m_y = 0;  // last position, bits
    int m_entries = 0;
    uint32_t m_output = 0;
    double m_analog[2] = {0, 0};
    double m_frequency = 50000.0;
    double m_pulse1 = 0, m_pulse2 = 0;
    const int m_fieldMin;
    const int m_fieldMax;
};
