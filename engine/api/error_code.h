#pragma once

namespace gx {

/// The engine-wide error code that gxGetErrorCode reads.
int ErrorCode();
void SetErrorCode(int code);

}  // namespace gx
