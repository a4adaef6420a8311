// Public interface of the Vextral64 CAD engine: flat functions over opaque handles.
// Text crosses the interface as NUL-terminated UTF-16 (char16_t). Every function
// checks its handles and reports failure through its result and the engine error
// code, which gxGetErrorCode reads; no exception leaves the library. A string result
// points into an engine-owned buffer that stays valid until the next call that
// writes the same buffer; copy it before the next call.
#ifndef VEXTRAL64_H
#define VEXTRAL64_H

// The header is valid C11 and C++: C hosts get char16_t from <uchar.h>.
#ifdef __cplusplus
#define GX_LINKAGE extern "C"
#else
#include <uchar.h>
#define GX_LINKAGE extern
#endif

// The one export macro: the library is built with hidden visibility, so only what
// carries it is exported.
#define GX_API GX_LINKAGE __attribute__((visibility("default")))

/// An engine object: drawing, window, table record, entity, vertex, event record...
typedef void* GXHANDLE;
/// A host procedure for an engine event; its argument is the event record.
typedef void (*GXEVENTPROC)(GXHANDLE eventRecord);

// ---- Error state -------------------------------------------------------------------
/// The error code of the last reporting call (0: no error, 1: wrong type of object,
/// 2: string tag not found, 3: cancelled, 4: wrong file name, 5: load error,
/// 6: save error).
GX_API int gxGetErrorCode(void);
/// The stored failure message (at most 254 characters) or the text of the error
/// code; also copied into the property string register.
GX_API const char16_t* gxGetErrorStr(void);

// ---- Properties by handle and numeric id ---------------------------------------------
// A null handle addresses the library-wide settings. Puts return 1 when the value
// was accepted, 0 otherwise; gets return 0 (or an empty text) on failure, never a
// value left from an earlier call.
GX_API int gxPropPutStr(GXHANDLE object, int id, const char16_t* text);
GX_API int gxPropPutFloat(GXHANDLE object, int id, double value);
GX_API int gxPropPutHandle(GXHANDLE object, int id, GXHANDLE value);
GX_API int gxPropPutInt(GXHANDLE object, int id, int value);
GX_API int gxPropPutBool(GXHANDLE object, int id, int value);
GX_API const char16_t* gxPropGetStr(GXHANDLE object, int id);
/// Length of the text now in the string register (0 on failure).
GX_API int gxPropGetStr2(GXHANDLE object, int id);
/// One character of the string register; 0 for an index outside 0-7999.
GX_API int gxPropGetChar(int index);
GX_API double gxPropGetFloat(GXHANDLE object, int id);
GX_API GXHANDLE gxPropGetHandle(GXHANDLE object, int id);
GX_API int gxPropGetInt(GXHANDLE object, int id);
GX_API int gxPropGetBool(GXHANDLE object, int id);

// ---- Host events -------------------------------------------------------------------
/// Registers (or with a null procedure removes) the procedure of an event id; the
/// event record, or null for an unknown id.
GX_API GXHANDLE gxEventSetProc(int eventId, GXEVENTPROC proc, int userValue, void* userPtr);
GX_API GXHANDLE gxEventBeginProc(int eventId, GXEVENTPROC proc);
GX_API GXHANDLE gxEventEndProc(int eventId, GXEVENTPROC proc);
/// Switches events on (non-zero) or off; the previous state.
GX_API int gxEventsEnable(int on);
/// The answer of the running event procedure.
GX_API void gxEventReturnCode(int code);

// ---- String table ------------------------------------------------------------------
/// The text of a key, or the key itself when the table has none.
GX_API const char16_t* gxStrGet(const char16_t* key);
/// Replaces the text of an existing key: 1, or 0 with error code 2.
GX_API int gxStrSet(const char16_t* key, const char16_t* text);
/// Appends a key and text; an existing key keeps being found first. 1, or 0 for
/// an empty key.
GX_API int gxStrAdd(const char16_t* key, const char16_t* text);
/// Loads a language file (a bare name is looked for in the language folder).
GX_API int gxStrFileLoad(const char16_t* fileName);
/// Saves the whole table as a language file with a language name.
GX_API int gxStrFileSave(const char16_t* fileName, const char16_t* languageName);

// =====================================================================================
// Recent files
// =====================================================================================
/// Reads a recent-files list file; 1 when it was read whole.
GX_API int gxMru_Load(const char16_t* path);
/// Writes the list to the file last loaded; 1 also for an empty list (nothing written).
GX_API int gxMru_Save(void);
GX_API int gxMru_AddFile(const char16_t* path, int keepThumbnail);
/// Stores a BMP file image as the entry's compressed thumbnail.
GX_API int gxMru_SetImage(const char16_t* path, const void* image, int size);
GX_API int gxMru_HasImage(const char16_t* path);
GX_API int gxMru_SetViewRect(const char16_t* path, double x1, double y1, double x2, double y2);
GX_API int gxMru_GetViewRect(const char16_t* path, double* x1, double* y1, double* x2, double* y2);
/// Appends an extension (1-8 characters, no dot) to the openable ones; null clears.
GX_API int gxMru_EnableFileExt(const char16_t* ext);
/// The recent-files dialog; 1 and the chosen path (at most 255 characters and the
/// terminator: the buffer holds 256) on confirmation.
GX_API int gxMru_Dialog(GXHANDLE parent, int unused, char16_t* path);

#endif
