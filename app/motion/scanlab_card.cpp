/*
 * Converts millimetres to field bits for the cards and keeps their record, output value and laser
 * timing. Bits rounds and saturates, Clamp limits the result to the field, and ArcEnd applies both
 * to a point turned about a centre from the last position. The derived card supplies the field
 * limits and WritePort.
 */
#include "app/motion/scanlab_card.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCardDegToRad = 3.14159265358979323846 / 180.0;

}  // namespace

int CScanlabCard::SetPara(const TScannerPara* para) {
    const auto* p = dynamic_cast<const THurryScanPara*>(para);
    // The cast gives null for a null pointer or another record type, so a refused record leaves
    // m_para untouched.
    if (!p || p->kind != 0) return 0;
    const std::string keep = m_para.secondText;
    m_para = *p;
    m_para.secondText = keep;
    return 1;
}

void CScanlabCard::WriteOutput(uint32_t value) {
    WritePort(value);
    m_output = value;
}

void CScanlabCard::GetLaserTiming(int* frequency, int* pulse1, int* pulse2) {
    if (frequency) *frequency = static_cast<int>(m_frequency);
    if (pulse1) *pulse1 = static_cast<int>(m_pulse1);
    if (pulse2) *pulse2 = static_cast<int>(m_pulse2);
}

int CScanlabCard::Bits(double mm) const {
    const double v = m_para.bitsPerMm * mm + 0.5;
    // Saturate far outside the field instead of overflowing the integer.
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

bool CScanlabCard::Clamp(int& bits) const {
    if (bits > m_fieldMax) {
        bits = m_fieldMax;
        return true;
    }
    if (bits < m_fieldMin) {
        bits = m_fieldMin;
        return true;
    }
    return false;
}

bool CScanlabCard::IsInField(double mm) {
    const int b = Bits(mm);
    return b >= m_fieldMin && b <= m_fieldMax;
}

bool CScanlabCard::LimitMatrix(double m[4]) {
    bool limited = false;
    for (int i = 0; i < 4; ++i) {
        const double v = std::clamp(m[i], -100.0, 100.0);
        limited = limited || v != m[i];
        m[i] = v;
    }
    return limited;
}

void CScanlabCard::ArcEnd(double cx, double cy, double degrees, int& ex, int& ey) const {
    const double bpm = m_para.bitsPerMm;
    // The last position is kept in bits; a zero scale gives 0 mm instead of a division by zero.
    const double sx = bpm ? m_x / bpm : 0.0, sy = bpm ? m_y / bpm : 0.0;
    const double theta = degrees * kCardDegToRad;
    // Clockwise for a positive angle; the distance to the centre is kept.
    const double dx = sx - cx, dy = sy - cy;
    // From (5, 0) about the origin, 90 degrees gives (0, -5).
    const double x = cx + dx * std::cos(theta) + dy * std::sin(theta);
    const double y = cy - dx * std::sin(theta) + dy * std::cos(theta);
    ex = Bits(x);
    ey = Bits(y);
    Clamp(ex);
    Clamp(ey);
}

bool CScanlabCard::KeepTiming(double halfPeriod, double pulse1, double pulse2, uint16_t timeBase) {
    // Without a period there is no frequency to keep.
    if (halfPeriod <= 0) return false;
    // Time base 1 counts eighths of a µs: a half period of 200 gives 8000000 / 400 = 20000 Hz, and
    // a pulse of 100 is kept as 12.5 µs.
    if (timeBase == 1) {
        m_frequency = 8000000.0 / (2 * halfPeriod);
        m_pulse1 = pulse1 / 8;
        m_pulse2 = pulse2 / 8;
    } else {
        m_frequency = 1000000.0 / (2 * halfPeriod);
        m_pulse1 = pulse1;
        m_pulse2 = pulse2;
    }
    return true;
}
