/*
 * Calls a device's virtual Init, Open and Close only when the stored flags ask for it, and keeps
 * the answers of Init and Open as the new flags.
 */
#include "app/devices/device.h"

int CDevice::InitAndOpen() {
    if (!m_enabled) return 0;
    if (!m_initialised) {
        m_initialised = Init();
        if (!m_initialised) return 0;
    }
    if (m_opened) return 1;
    m_opened = Open();
    return m_opened;
}

int CDevice::InitOnce() {
    if (!m_enabled) return 0;
    if (!m_initialised) m_initialised = Init();
    return m_initialised;
}

int CDevice::CloseIfOpen() {
    if (!m_opened) return 0;
    Close();
    m_opened = 0;
    return 1;
}
