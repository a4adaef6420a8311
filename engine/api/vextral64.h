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
// Library start-up and shutdown
// =====================================================================================
/// Initialises the library; 1 when this call did the work, 0 when it was already
/// initialised (the count rises either way). Call it before creating drawings and
/// windows: the string table, the fonts and the plug-ins exist only afterwards.
GX_API int gxInitialize(void);
/// Counts one initialisation down; 1 when this call brought the count to 0, else 0.
/// With save non-zero (and a writable Config folder) the last call writes the
/// configuration files back.
GX_API int gxUninitialize(int save);

// =====================================================================================
// Drawings and their tables
// =====================================================================================
// The drawing exports report in the error code: 1 wrong object, 3 cancelled dialog,
// 4 wrong file name, 5 load error, 6 save error. A window argument is optional.
// Special file names: "<Dialog>" asks with the file dialog, "<Recent>" (load,
// insert) with the recent-files dialog, "<Origin>" (save) is the drawing's own name.
// Record kinds: 1 layers, 2 linetypes, 3 text styles, 4 dimension styles, 5 point
// styles, 6 images, 8 multi-line styles, 9 fillings, 10 blocks, 11 layouts.

GX_API GXHANDLE gxCreateDrawing(void);
GX_API int gxDeleteDrawing(GXHANDLE drawing);
/// Starts a new drawing in place; a file name (without extension: ".vxl" is added)
/// becomes its name, nothing is read or written.
GX_API int gxDrwNew(GXHANDLE drawing, const char16_t* fileName, GXHANDLE window);
/// Replaces the drawing by a file (native, or through an import plug-in by its
/// extension). On failure the drawing is an empty new one.
GX_API int gxDrwLoad(GXHANDLE drawing, const char16_t* fileName, GXHANDLE window);
/// Merges a file's model space and named blocks into the drawing; reload mode 1
/// refills existing blocks of the same name, 2 asks, others keep them.
GX_API int gxDrwInsert(GXHANDLE drawing, const char16_t* fileName, int reloadMode, GXHANDLE window);
/// Writes the drawing; over its own file with backup set the old file is kept
/// under the extension "bak". parent: an engine window, a host window or null.
GX_API int gxDrwSave(GXHANDLE drawing, const char16_t* fileName, int backup, GXHANDLE parent);
/// Replaces the drawing by a native image of `size` bytes in memory.
GX_API int gxDrwLoadMem(GXHANDLE drawing, const void* memory, long long size, GXHANDLE window);
/// Writes the native image into the block and returns its size; with a null block
/// only the size needed; 0 when it does not fit or on failure.
GX_API long long gxDrwSaveMem(GXHANDLE drawing, void* memory, int capacity);
/// Makes the destination an exact copy of the source (with a new identity).
GX_API int gxDrwCopy(GXHANDLE destination, GXHANDLE source);
GX_API int gxDrwLoadCB(void);
GX_API int gxDrwSaveCB(void);

GX_API GXHANDLE gxDrwGetFirstObject(GXHANDLE drawing, int kind);
GX_API GXHANDLE gxDrwGetNextObject(GXHANDLE drawing, GXHANDLE record);
GX_API long long gxDrwCountObjects(GXHANDLE drawing, int kind);
GX_API GXHANDLE gxDrwGetObjectByName(GXHANDLE drawing, int kind, const char16_t* name);
GX_API GXHANDLE gxDrwGetObjectByID(GXHANDLE drawing, int kind, int id);
GX_API GXHANDLE gxDrwGetObjectByIDH(GXHANDLE drawing, int kind, const char16_t* hexId);
GX_API int gxDrwDeleteObject(GXHANDLE drawing, GXHANDLE record);
GX_API int gxDrwDeleteUnused(void);
GX_API int gxDrwSortObjects(GXHANDLE drawing, int kind);
GX_API int gxDrwClearXData(GXHANDLE drawing, int kind);
/// color: a colour text ("red", "1", "255,0,0"...; null or empty: foreground).
GX_API GXHANDLE gxDrwAddLayer(GXHANDLE drawing, const char16_t* name, const char16_t* color, GXHANDLE linetype,
                              int lineweight);
GX_API GXHANDLE gxDrwAddLayer2(GXHANDLE drawing, const char16_t* name, GXHANDLE sourceLayer);
GX_API GXHANDLE gxDrwAddLinetype(GXHANDLE drawing, const char16_t* name, const char16_t* definition);
GX_API GXHANDLE gxDrwAddLinetypeF(GXHANDLE drawing, const char16_t* name, const char16_t* file,
                                  const char16_t* nameInFile);
GX_API GXHANDLE gxDrwAddTextStyle(GXHANDLE drawing, const char16_t* name, const char16_t* font, int trueType);
GX_API GXHANDLE gxDrwAddDimStyle(GXHANDLE drawing, const char16_t* name);
GX_API GXHANDLE gxDrwAddMlineStyle(GXHANDLE drawing, const char16_t* name);
GX_API GXHANDLE gxDrwAddPntStyle(GXHANDLE drawing, const char16_t* name, GXHANDLE block, double blockScale,
                                 GXHANDLE textStyle, double textHeight, double widthFactor);
GX_API GXHANDLE gxDrwAddFilling(GXHANDLE drawing, const char16_t* name);
GX_API GXHANDLE gxDrwAddImage(GXHANDLE drawing, const char16_t* name, const char16_t* file);
GX_API GXHANDLE gxDrwAddImage2(GXHANDLE drawing, const char16_t* name, int width, int height, int bitsPerPixel,
                               const void* pixels, int size);
GX_API GXHANDLE gxDrwAddImage3(GXHANDLE drawing, const char16_t* name, void* bitmap);
GX_API GXHANDLE gxDrwAddImageCam(GXHANDLE drawing, const char16_t* name);
GX_API GXHANDLE gxDrwAddBlock(GXHANDLE drawing, const char16_t* name, double x, double y);
GX_API GXHANDLE gxDrwAddBlockCopy(GXHANDLE drawing, const char16_t* name, GXHANDLE sourceBlock);
GX_API GXHANDLE gxDrwAddBlockPaper(GXHANDLE drawing, const char16_t* layoutName, int paperId, int landscape,
                                   double width, double height);
GX_API GXHANDLE gxDrwAddBlockFile(GXHANDLE drawing, const char16_t* name, const char16_t* file, int reloadMode,
                                  GXHANDLE parent);
GX_API GXHANDLE gxDrwAddBlockFromFile(GXHANDLE drawing, const char16_t* name, const char16_t* file, int reloadMode,
                                      GXHANDLE parent);
GX_API GXHANDLE gxDrwAddBlockFromDrw(GXHANDLE drawing, const char16_t* name, GXHANDLE sourceDrawing,
                                     int reloadMode, GXHANDLE parent);

GX_API GXHANDLE gxDrwGetEntByID(GXHANDLE drawing, int id);
GX_API GXHANDLE gxDrwGetEntByIDH(GXHANDLE drawing, const char16_t* hexId);
GX_API GXHANDLE gxDrwGetEntByKey(GXHANDLE drawing, int key);
GX_API int gxDrwSetLimits(GXHANDLE drawing, double x1, double y1, double x2, double y2);
/// Explodes model-space entities: mode 0 keeps lines and polylines, 2 lines and
/// arcs, 3 lines, arcs and circles; other modes keep only lines.
GX_API int gxDrwExplode(GXHANDLE drawing, int mode);
GX_API int gxDrwPurge(GXHANDLE drawing);
GX_API int gxDrwUpdateBlkRefs(GXHANDLE drawing, GXHANDLE block);
GX_API int gxDrwUpdateWinFonts(GXHANDLE drawing, GXHANDLE textStyle);
/// 0 opens an undo group, 1 closes it, 2 clears the undo list.
GX_API int gxDrwUndoRecord(GXHANDLE drawing, int operation);
GX_API int gxDrwUndo(GXHANDLE drawing, int redo);

GX_API int gxLayerCopyProps(GXHANDLE destinationLayer, GXHANDLE sourceLayer);
/// Deletes the layer's entities from the block, or from every block (no undo).
GX_API int gxLayerClear(GXHANDLE layer, GXHANDLE block);
GX_API int gxFillSetLine(GXHANDLE filling, int line, double spacing, double angle, double offset);
GX_API int gxFillGetLine(GXHANDLE filling, int line, double* spacing, double* angle, double* offset);
GX_API int gxMLStyleAddLine(GXHANDLE style, double offset, const char16_t* color, GXHANDLE linetype);
GX_API int gxMLStyleDelLine(GXHANDLE style, int index);
GX_API int gxMLStyleSortLines(GXHANDLE style);
GX_API int gxCRectsAdd(void);
GX_API int gxCRectsBitmap(void);
GX_API int gxCRectsSave(void);
GX_API int gxCRectsDelete(void);
GX_API int gxCRectsActive(void);
GX_API int gxCRectsGetActive(void);
GX_API int gxCRectsGetWithID(void);
GX_API int gxCRectsGetNext(void);
GX_API int gxCRectsGetFirst(void);
GX_API int gxCRectsDivide(void);
GX_API int gxCRectsClear(void);

// =====================================================================================
// Plug-ins
// =====================================================================================
// A plug-in is a shared library in the engine library's folder whose file name
// begins with "Qor_" and which carries the text "TESSIK_PLUGIN" in its ELF section
// ".gxplugin" (plugins/plugin_marker.h). It exports, as plain C functions, the
// eleven GxPlug_* functions below (types of the plug-in side). Interface types:
// 2 import, 3 export, 4 image loader. Texts of GxPlug_GetIName and
// GxPlug_GetFileExt are UTF-8; all others UTF-16.

/// Progress callback handed to imports and exports: code 2 sets the position to
/// value, code 3 advances one step.
typedef void (*GXPLUGPROGRESS)(int code, int value, GXHANDLE drawing);
typedef int (*GXPLUG_COUNTIFACES)(void);
typedef int (*GXPLUG_GETITYPE)(int index);
/// Fills the name (64 bytes), description (256) and author (64) buffers.
typedef void (*GXPLUG_GETINAME)(int index, char* name, char* description, char* author);
typedef void (*GXPLUG_LOADOPTIONS)(const char16_t* configFolder);
/// Fills the extensions (24 bytes, comma-separated, no dots) and the dialog filter
/// (64 bytes, "Description (*.ext)|*.ext|").
typedef void (*GXPLUG_GETFILEEXT)(int index, char* extensions, char* filter);
/// Reads the file into the drawing through the engine's exports; non-zero on
/// success, else a message in the 320-character buffer.
typedef int (*GXPLUG_IMPORT)(int index, GXHANDLE drawing, const char16_t* path, GXPLUGPROGRESS progress,
                             char16_t* message);
/// Writes the drawing; preview is a BMP file image or null. Non-zero on success,
/// else a message in the 256-character buffer.
typedef int (*GXPLUG_EXPORT)(int index, GXHANDLE drawing, const char16_t* path, const void* preview,
                             int previewSize, GXPLUGPROGRESS progress, char16_t* message);
/// Writes a BMP file image of the file's preview into the block; its size, 0 for none.
typedef int (*GXPLUG_GETPREVIEW)(const char16_t* path, void* block, int capacity);
typedef void (*GXPLUG_DLGOPTIONS)(int index, void* parentWindow, unsigned char configWritable);
typedef int (*GXPLUG_SETOPTION)(const char16_t* key, const char16_t* value, unsigned char save);
/// Writes the option's text into the buffer (256 characters).
typedef void (*GXPLUG_GETOPTION)(const char16_t* key, char16_t* buffer);

/// Sets an option of the plug-in library of that name (without extension, case
/// ignored); the plug-in's answer, 0 when it has no options.
GX_API int gxPlugSetOption(const char16_t* plugin, const char16_t* key, const char16_t* value, int save);
/// Reads an option into the string register; 1 whenever the plug-in exists.
GX_API int gxPlugGetOption2(const char16_t* plugin, const char16_t* key);
/// The option's text (empty when none).
GX_API const char16_t* gxPlugGetOption(const char16_t* plugin, const char16_t* key);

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

// =====================================================================================
// Texts
// =====================================================================================
// Single-line texts drawn with the glyphs of their text style. A new text takes the
// drawing's current text style and that style's height, width factor, oblique angle,
// rotation, alignment and mirroring; the host is told of it (event 132). Angles are
// radians. Null and error code 1 for an invalid block.

/// A text at (x, y).
GX_API GXHANDLE gxBlockAddText(GXHANDLE block, const char16_t* text, double x, double y);
/// A text with alignment 0..8 (11 and 12 refused: null); each value goes through
/// its setter, so a value out of its range keeps the style's.
GX_API GXHANDLE gxBlockAddText2(GXHANDLE block, const char16_t* text, double x, double y, int align, double height,
                                double widthFactor, double rotation, double oblique);
/// A text from point 1 to point 2: align 11 (aligned; value is the width factor) or
/// 12 (fit; value is the height), else null.
GX_API GXHANDLE gxBlockAddText3(GXHANDLE block, const char16_t* text, double x1, double y1, double x2, double y2,
                                int align, double value, double oblique);

#endif
