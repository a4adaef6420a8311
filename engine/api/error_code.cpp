#include "engine/api/error_code.h"

#include "engine/api/vextral64.h"

namespace gx {
namespace {
int g_errorCode = 0;  // The engine is single-threaded: callers hold the drawing lock.
}

int ErrorCode() { return g_errorCode; }
void SetErrorCode(int code) { g_errorCode = code; }

}  // namespace gx

GX_API int gxGetErrorCode() { return gx::ErrorCode(); }
