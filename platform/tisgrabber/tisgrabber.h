#pragma once
// The camera grabber library (tisgrabber_x64), as the engine calls it: plain C
// functions that the engine resolves by name after loading the library from its own
// folder. Texts are 8-bit; a grabber is an opaque handle. The library here is a
// simulation (tisgrabber_sim.cpp) with two cameras that deliver a test picture.

#ifdef __cplusplus
extern "C" {
#endif

typedef void* HGRABBER;

// The entry points by the names the engine resolves, as function pointer types.
typedef int (*IC_InitLibraryFn)(const char* initText);
typedef void (*IC_CloseLibraryFn)(void);
typedef HGRABBER (*IC_CreateGrabberFn)(void);
typedef void (*IC_ReleaseGrabberFn)(HGRABBER* grabber);
typedef int (*IC_OpenVideoCaptureDeviceFn)(HGRABBER grabber, const char* deviceName);
typedef void (*IC_CloseVideoCaptureDeviceFn)(HGRABBER grabber);
typedef int (*IC_OpenDevByUniqueNameFn)(HGRABBER grabber, const char* uniqueName);
typedef int (*IC_OpenDevByDisplayNameFn)(HGRABBER grabber, const char* displayName);
typedef int (*IC_GetDeviceCountFn)(void);
typedef const char* (*IC_GetDeviceFn)(int index);
typedef const char* (*IC_GetDeviceNameFn)(HGRABBER grabber);
typedef const char* (*IC_GetUniqueNamefromListFn)(int index);
typedef int (*IC_GetUniqueNameFn)(HGRABBER grabber, char* buffer, int size);
typedef int (*IC_GetDisplayNameFn)(HGRABBER grabber, char* buffer, int size);
typedef HGRABBER (*IC_ShowDeviceSelectionDialogFn)(HGRABBER grabber);
typedef int (*IC_ShowPropertyDialogFn)(HGRABBER grabber);
typedef int (*IC_StartLiveFn)(HGRABBER grabber, int showWindow);
typedef void (*IC_StopLiveFn)(HGRABBER grabber);
typedef int (*IC_SnapImageFn)(HGRABBER grabber, int timeoutMs);
typedef int (*IC_SaveImageFn)(HGRABBER grabber, const char* path, int fileType, long quality);
typedef int (*IC_GetImageDescriptionFn)(HGRABBER grabber, long* width, long* height, int* bitsPerPixel,
                                        int* colorFormat);
typedef int (*IC_SetFormatFn)(HGRABBER grabber, int colorFormat);
typedef unsigned char* (*IC_GetImagePtrFn)(HGRABBER grabber);

/// Colour format codes of the library.
enum { IC_Y800 = 0, IC_RGB24 = 1, IC_RGB32 = 2, IC_UYVY = 3, IC_Y16 = 4 };

#ifdef __cplusplus
}
#endif
