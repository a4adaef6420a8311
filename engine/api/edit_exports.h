#pragma once
// Library-wide state of the edit exports: the two lines and seven points of the
// corner rounding, and the connection chains handed to the host.

#include <cstddef>

namespace gx {

/// Forgets the fillet lines (tests).
void ResetFilletState();
/// Number of connection pieces the host holds and has not released.
std::size_t LiveConnectionPieces();

}  // namespace gx
