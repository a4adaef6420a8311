/*
 * Brings devices up, with repeated calls redoing only the step that failed.
 */
#include "platform/qorflyscan2d/qfs2_device.h"

namespace NS_QOR_QFS2 {

int CDevice::InitAndOpen() {
    if (!m_inited) m_inited = Init() ? 1 : 0;
    if (!m_inited) return 0;
    if (!m_opened) m_opened = Open() ? 1 : 0;
    return m_opened;
}

}  // namespace NS_QOR_QFS2
