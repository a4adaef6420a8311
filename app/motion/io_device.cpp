/*
 * Carries 32-bit IO words to and from port 1 of a motion controller that SetPara must first
 * accept; the pointer is borrowed, so the controller must outlive its use here.
 */
#include "app/motion/io_device.h"

#include <cstring>

#include "app/motion/mcc.h"

int IO_QOR_MCC::SetPara(const TIOPara* para) {
    const auto* p = dynamic_cast<const TQorMccIOPara*>(para);
    // A refusal keeps a controller accepted earlier.
    if (!p || p->typeId != 1 || !p->controller || std::strcmp(p->controller->GetName(), "MCC_TEST_BASIC") != 0) return 0;
    m_mcc = p->controller;
    return 1;
}

uint32_t IO_QOR_MCC::ReadInputs() {
    int word = 0;
    if (!m_mcc || !m_mcc->ReadExIn(&word, 1)) return 0;
    return static_cast<uint32_t>(word);
}

int IO_QOR_MCC::WriteOutputs(uint32_t word) { return m_mcc ? m_mcc->WriteExOut(static_cast<int>(word), 1) : 0; }

uint32_t IO_QOR_MCC::ReadOutputs() {
    int word = 0;
    if (!m_mcc || !m_mcc->ReadExOut(&word, 1)) return 0;
    return static_cast<uint32_t>(word);
}
