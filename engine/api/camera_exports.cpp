// The camera exports: loading the camera grabber library and driving its camera.
// Library properties 80-91 read the camera's state.
#include "engine/api/camera_library.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/vextral64.h"

GX_API int gxTIS_InitLibrary(const char16_t* initText, int showErrors) try {
  GX_ENTRY_GUARD();
  return gx::GxCameraLibrary::Get().Load(gx::View(initText), showErrors != 0) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxTIS_CloseLibrary(void) try {
  GX_ENTRY_GUARD();
  return gx::GxCameraLibrary::Get().Close() ? 1 : 0;
} GX_EXPORT_CATCH()

// The two values are the library's connect hook's; the library here takes none.
GX_API int gxCameraConnect(const char16_t* deviceName, int, int) try {
  GX_ENTRY_GUARD();
  return gx::GxCameraLibrary::Get().Connect(gx::View(deviceName)) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxCameraShot(void) try {
  GX_ENTRY_GUARD();
  return gx::GxCameraLibrary::Get().Snap() ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxCameraDisconnect(void) try {
  GX_ENTRY_GUARD();
  gx::GxCameraLibrary& lib = gx::GxCameraLibrary::Get();
  if (!lib.Loaded()) return 0;
  lib.Disconnect();
  return 1;
} GX_EXPORT_CATCH()
