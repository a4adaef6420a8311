/*
 * Turns status records into display text: a failed record gives only its error text, and otherwise
 * the fields are laid out in the format of the record's type, with frequencies divided by 1000 for
 * kHz.
 */
#include "app/devices/laser_status.h"

#include "platform/core/text.h"

void TLaserUVStatus::ToString(std::string& text) const {
    if (failed) {
        text = errorText;
        return;
    }
    text = platform::FormatC("DIO:%d, QSW:%d, SHT:%d, EXT:%d\nPRF=%.3fkhz,PWF=%d,\nIS=%.2fA,IA=%.2fA", DIO, QSW, SHT,
                             EXT, PRF / 1000.0, PWF, IS, IA);
}

namespace {

// Shared by the two record types that have an EPRF field; the value is a parameter because the
// base record lacks it. An eprf of 20000 prints as 20.000khz.
std::string WithExternalFrequency(const TLaserUVStatus& s, int eprf) {
    return platform::FormatC("DIO:%d, QSW:%d, SHT:%d, EXT:%d\nPRF=%.3fkhz,EPRF =%.3fkhz,PWF=%d,\nIS=%.2fA,IA=%.2fA",
                             s.DIO, s.QSW, s.SHT, s.EXT, s.PRF / 1000.0, eprf / 1000.0, s.PWF, s.IS, s.IA);
}

}  // namespace

void TLaserUVStatus_Pulseo355::ToString(std::string& text) const {
    text = failed ? errorText : WithExternalFrequency(*this, EPRF);
}

void TLaserStatus_HUARAYSPRUCE::ToString(std::string& text) const {
    text = failed ? errorText : WithExternalFrequency(*this, EPRF);
}

void TLaserStatus_AIODSH355::ToString(std::string& text) const {
    if (failed) {
        text = errorText;
        return;
    }
    text = platform::FormatC("DIO:%d, PC:%d, SHT:%d, AOM:%d\nPRF=%.3fkhz,PWF=%d,\nIS=%.2fA,IA=%.2fA", DIO, QSW, SHT,
                             EXT, PRF / 1000.0, PWF, IS, IA);
}
