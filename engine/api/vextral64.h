// Public interface of the Vextral64 CAD engine: flat functions over opaque handles.
// Text crosses the interface as UTF-16 (char16_t). Every function checks its handles
// and reports failure through its result and the engine error code, which
// gxGetErrorCode reads; no exception leaves the library.
#ifndef VEXTRAL64_H
#define VEXTRAL64_H

// The one export macro: the library is built with hidden visibility, so only what
// carries it is exported.
#define GX_API extern "C" __attribute__((visibility("default")))

/// The engine error code of the last reporting call (0: no error).
GX_API int gxGetErrorCode();

#endif
