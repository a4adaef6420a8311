/*
 * Holds one shared table of window hooks, replaced as a whole.
 */
#include "engine/api/window_link.h"

namespace gx {
namespace {
GxWindowLink g_link;
}

const GxWindowLink& WindowLink() { return g_link; }

void SetWindowLink(const GxWindowLink& link) { g_link = link; }

}  // namespace gx
