#include "app/devices/laser_phony.h"

#include <algorithm>

#include "app/devices/laser_status.h"
#include "app/motion/scanner.h"

int LASER_PHONY::ProgramCard() {
    XIScanner* card = ConnectedScanner();
    if (!card) return 0;
    // Without a frequency there is no period to give the card; the values stay kept
    // until a frequency arrives.
    if (m_frequency <= 0) return 1;
    const double half = 8000000.0 / m_frequency * 0.5;
    const double pulse = 2.0 * half * m_power / 100.0;
    card->SetLaserTiming(half, pulse, pulse, m_channel, 1);
    return 1;
}

int LASER_PHONY::SetPower(double percent) {
    m_power = static_cast<int>(std::clamp(percent, 0.0, 100.0));
    return ProgramCard();
}

int LASER_PHONY::SetFrequency(int hz) {
    m_frequency = hz;
    return ProgramCard();
}

int LASER_PHONY::GetStatus(TLaserUVStatus* status, int) {
    if (status) {
        status->PRF = m_frequency;
        status->PWF = m_power;
    }
    return 0;
}

int LASER_PHONY::SetChannel(int channel) {
    m_channel = channel;
    return 1;
}
