// Public interface of the Vextral64 CAD engine: flat functions over opaque handles.
// Text crosses the interface as NUL-terminated UTF-16 (char16_t). Every function
// checks its handles and reports failure through its result and the engine error
// code, which gxGetErrorCode reads; no exception leaves the library. A string result
// points into an engine-owned buffer that stays valid until the next call that
// writes the same buffer; copy it before the next call.
//
// The interface is single-threaded: call it from one thread at a time (hold a lock
// around calls from other threads). A call made while another thread is inside the
// interface is refused: it does nothing, returns its failure result (0, null, an
// empty text, -1 for the distance queries), sets error code 10 and notes the refusal
// in the engine's log (gxLogRead); nothing is written to stderr. Host event
// procedures may call back in on their own thread.
//
// Numbers that are coordinates, sizes, distances, tolerances, scales or angles must
// be finite: a call given NaN or an infinity refuses with its failure result and
// error code 11, whatever its family, and changes nothing. No exception leaves the
// library: a call whose memory cannot be had fails with error code 12.
//
// Windows, dialogs and message boxes need the host's QApplication. Without one the
// exports that would show them refuse with error code 1 (message boxes answer as
// if closed) rather than end the process.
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
/// 6: save error), or, set by any call: 10 when it was refused because another
/// thread was inside the interface (10 has no text), 11 when a number or count it
/// was given cannot be used ("Invalid argument"), 12 when its memory could not be
/// had ("Not enough memory"), 13 for a failure the engine did not foresee ("Internal
/// error"; the engine's log says more). Safe to call while another thread is inside.
/// A reporting call that fails on any of its handle arguments ends with code 1,
/// whichever argument it was (a destination, a second block or entity, a layer or
/// style given for a block or drawing); gxDrwUndo and gxDrwUndoRecord, which report
/// nothing else, set 1 for a bad drawing.
GX_API int gxGetErrorCode(void);
/// The stored failure message (at most 254 characters) or the text of the error
/// code; also copied into the property string register.
GX_API const char16_t* gxGetErrorStr(void);
/// The engine's log: lines about refusals and failures that a call's result and
/// error code cannot tell (a call refused for another thread inside, a window refused
/// without a QApplication, a failure stopped at the interface). The engine never
/// writes them to stderr; a host reads them and puts them into its own log. Copies
/// the oldest kept line newer than `after` into `text` (at most size - 1 characters
/// and a NUL; text may be null to skip a line) and returns its number, or 0 when there
/// is none. Read from 0, then from each number returned. The last 256 lines are kept;
/// a line written again in a row keeps its place, ends in "(n times)" and takes a new
/// number. Safe to call while another thread is inside.
GX_API long long gxLogRead(long long after, char16_t* text, int size);

// ---- Properties by handle and numeric id ---------------------------------------------
// A null handle addresses the library-wide settings. Puts return 1 when the value
// was accepted, 0 otherwise (gxPropPutFloat refuses NaN and infinities for every
// id); gets return 0 (or an empty text) on failure, never a
// value left from an earlier call.
//
// Entity property 5040, the user value (a 64-bit number for the host: an int put
// or get is its low 32 bits sign-extended, a text is its lower-case hexadecimal
// form, empty for 0), lives only as long as the entity in memory: the drawing file
// does not keep it, so a drawing saved and loaded again, or copied with gxDrwCopy,
// has 0 there. A value that must survive the file belongs in the entity's XData.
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
/// Replaces the drawing by a native image of `size` bytes in memory. The size
/// bounds the read: an image that claims more than `size` bytes fails (error code
/// 5, an empty drawing) instead of reading past the block; a size of 0 or less
/// fails the same way.
GX_API int gxDrwLoadMem(GXHANDLE drawing, const void* memory, long long size, GXHANDLE window);
/// Writes the native image into the block and returns its size; with a null block
/// only the size needed; 0 when it does not fit or on failure.
GX_API long long gxDrwSaveMem(GXHANDLE drawing, void* memory, int capacity);
/// Makes the destination an exact copy of the source (with a new identity); 0 with
/// error code 1 when either is not a drawing.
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
/// An attribute definition of the block: the tag is stored upper-cased with blanks
/// turned into "_"; null when a definition of the block already carries the tag
/// (compared as given) or the alignment is not 0..8, 11 or 12. No undo.
GX_API GXHANDLE gxBlockAddAttDef(GXHANDLE block, int flags, const char16_t* tag, const char16_t* prompt,
                                 const char16_t* value, double x, double y, int align, double height,
                                 double widthFactor, double rotation, double oblique);
/// A text set along a circle round (cx, cy): clockwise (non-zero) it reads over the
/// top, else along the bottom; `angle` is where it starts, has its middle or ends
/// (align 0, 1, 2). The drawing's current text style gives the style, height and
/// width factor; each given value then goes through its setter (radius above 1e-6,
/// height 0 or more, width factor 0 or 0.05-20), so a refused one keeps the style's.
/// The host is told of it (event 132).
GX_API GXHANDLE gxBlockAddArcText(GXHANDLE block, const char16_t* text, double cx, double cy, double radius,
                                  double angle, int clockwise, double height, double widthFactor, int align);
/// A text drawn by the view with the outline font of the current text style, with
/// that style's height, width factor, rotation and alignment. No event; undo is
/// recorded. A negative height (at least -50) makes a screen label of that many pixels.
GX_API GXHANDLE gxBlockAddTextWin(GXHANDLE block, const char16_t* text, double x, double y);
/// The same with alignment 0..8 (the point of the text box at (x, y)), height, width
/// factor (taken only when 0 or 0.05-20) and rotation (normalised).
GX_API GXHANDLE gxBlockAddTextWin2(GXHANDLE block, const char16_t* text, double x, double y, int align,
                                   double height, double widthFactor, double rotation);
/// A multi-line text with inline format codes at (x, y): the current text style
/// and its defaults, then the wrap width (0 or more; 0 does not wrap), alignment
/// 0..8 (where (x, y) lies on the text block), rotation (normalised), height (0 or
/// more; 0 the style's) and width factor (0 or 0.05-20) each through its setter, so
/// a refused value keeps the style's. At most 7900 characters are kept. The host is
/// told of it; null and error code 1 for a bad block.
GX_API GXHANDLE gxBlockAddMText(GXHANDLE block, const char16_t* text, double x, double y, double wrapWidth,
                                int align, double rotation, double height, double widthFactor);
/// A linear dimension with the current dimension style measuring (x1, y1)-(x2, y2)
/// along `angle`, its text at (dx, dy) on the dimension line; a non-empty text is
/// the user text ("<>" stands for the measurement). The host is told of it; null
/// and error code 1 for a bad block.
GX_API GXHANDLE gxBlockAddDimLin(GXHANDLE block, double x1, double y1, double x2, double y2, double dx, double dy,
                                 double angle, const char16_t* text);
/// A horizontal linear dimension with its line at height dy, text in the middle.
GX_API GXHANDLE gxBlockAddDimHor(GXHANDLE block, double x1, double y1, double x2, double y2, double dy,
                                 const char16_t* text);
/// A vertical linear dimension with its line at dx, text in the middle.
GX_API GXHANDLE gxBlockAddDimVer(GXHANDLE block, double x1, double y1, double x2, double y2, double dx,
                                 const char16_t* text);
/// An aligned dimension measuring (x1, y1)-(x2, y2), its text at (dx, dy).
GX_API GXHANDLE gxBlockAddDimAli(GXHANDLE block, double x1, double y1, double x2, double y2, double dx, double dy,
                                 const char16_t* text);
/// An aligned dimension whose line lies `offset` to the left of the direction from
/// point 1 to point 2, text in the middle.
GX_API GXHANDLE gxBlockAddDimAli2(GXHANDLE block, double x1, double y1, double x2, double y2, double offset,
                                  const char16_t* text);
/// A three-point angular dimension: the vertex (cx, cy), a point on each side,
/// the arc point (ax, ay) choosing the measured side and the arc's radius, and the
/// text position along the arc (0 start, 0.5 middle, 1 end; beyond -10..10 it
/// stays 0.5).
GX_API GXHANDLE gxBlockAddDimAng(GXHANDLE block, double cx, double cy, double x1, double y1, double x2, double y2,
                                 double ax, double ay, double textPos, const char16_t* text);
/// A four-point angular dimension between two lines: the first line's end (x1, y1)
/// and start (x2, y2), the second line's end (x3, y3) and start (x4, y4); the
/// vertex is where the lines cross.
GX_API GXHANDLE gxBlockAddDimAng2(GXHANDLE block, double x1, double y1, double x2, double y2, double x3, double y3,
                                  double x4, double y4, double ax, double ay, double textPos, const char16_t* text);
/// A radial dimension of the circle about (cx, cy) through (px, py); the text at
/// (tx, ty) turns the radius point onto the ray towards it.
GX_API GXHANDLE gxBlockAddDimRad(GXHANDLE block, double cx, double cy, double px, double py, double tx, double ty,
                                 const char16_t* text);
/// A radial dimension of the given radius in the direction `angle`, its text
/// |textDist| from the centre on the same ray.
GX_API GXHANDLE gxBlockAddDimRad2(GXHANDLE block, double cx, double cy, double radius, double angle,
                                  double textDist, const char16_t* text);
/// A diametric dimension, as gxBlockAddDimRad.
GX_API GXHANDLE gxBlockAddDimDia(GXHANDLE block, double cx, double cy, double px, double py, double tx, double ty,
                                 const char16_t* text);
/// A diametric dimension, as gxBlockAddDimRad2; a negative text distance puts the
/// text on the opposite ray.
GX_API GXHANDLE gxBlockAddDimDia2(GXHANDLE block, double cx, double cy, double radius, double angle,
                                  double textDist, const char16_t* text);
/// An ordinate dimension showing the x (xDatum not 0) or y coordinate of (x, y),
/// its leader ending at (dx, dy).
GX_API GXHANDLE gxBlockAddDimOrd(GXHANDLE block, double x, double y, double dx, double dy, int xDatum,
                                 const char16_t* text);
/// A leader from the arrow at (ax, ay) to a multi-line text centred on (tx, ty),
/// with a landing of the given length (0 or more) beside the text. Options: bit 0
/// a vertical landing, bit 1 attached at the text's corner; attachment 0 centre,
/// 1 left, 2 right aligned lines. At most 2045 characters are kept. The host is
/// told of it; null and error code 1 for a bad block.
GX_API GXHANDLE gxBlockAddLeader(GXHANDLE block, const char16_t* text, double tx, double ty, double landing,
                                 double ax, double ay, int options, int attachment);

// =====================================================================================
// Grids and quadrilaterals
// =====================================================================================
// Host-owned mapping objects. Their exports answer 0 (or null) for a bad handle and
// leave the error code alone. Grid properties 1882-1889 are read with gxPropGet*.

/// A new grid, not set.
GX_API GXHANDLE gxGridCreate(void);
GX_API int gxGridDelete(GXHANDLE grid);
/// Lays out columns x rows cells (1..256 each) over the rectangle; the grid is left
/// not set (0) for a size that is not positive or a count outside 1..256.
GX_API int gxGridSet(GXHANDLE grid, double x, double y, double width, double height, int columns, int rows);
/// Column 0 or more: moves that destination node (call gxGridUpdate after). Column
/// -1: radial test distortion; -2: destination nodes from the node file, else the
/// radial distortion.
GX_API int gxGridSetDest(GXHANDLE grid, int column, int row, double x, double y);
/// Rebuilds every cell from its destination nodes.
GX_API int gxGridUpdate(GXHANDLE grid);
/// Carries a point of the rectangle (edges included) to its distorted position.
GX_API int gxGridTrans(GXHANDLE grid, double x, double y, double* x2, double* y2);
/// The cell of a point strictly inside the rectangle.
GX_API int gxGridGetCell(GXHANDLE grid, double x, double y, int* column, int* row);
/// which 0: the regular node, otherwise the destination node.
GX_API int gxGridGetNode(GXHANDLE grid, int which, int column, int row, double* x, double* y);

/// A new quadrilateral (0, 0), (100, 0), (100, 100), (0, 100).
GX_API GXHANDLE gxQuadCreate(void);
GX_API int gxQuadDelete(GXHANDLE quad);
/// Refused (0, corners kept) unless the corners make a convex quadrilateral whose
/// sides are all longer than the geometry tolerance.
GX_API int gxQuadSet(GXHANDLE quad, double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                     double y4);
GX_API int gxQuadTransUVtoXY(GXHANDLE quad, double u, double v, double* x, double* y);
GX_API int gxQuadTransXYtoUV(GXHANDLE quad, double x, double y, double* u, double* v);
/// 1 for a point inside or on the boundary.
GX_API int gxQuadContains(GXHANDLE quad, double x, double y);

// =====================================================================================
// View window
// =====================================================================================
// An engine window lives inside one of the host's widgets (pass the QWidget* as the
// parent). Every gxWnd*, gxCoord*, gxGrip* and gxPrint* export checks its window
// (marker and a live view) and leaves error code 0 or 1; a bad window gives 0 or null.
// Window properties 301-499 are read and set with gxPropGet* and gxPropPut*.

/// Creation flags: 0x1 horizontal and 0x2 vertical scroll bar, 0x4 border, 0x100
/// layout tab strip, 0x200 rulers. The window starts at (5, 5), 320 x 240 pixels.
/// A parent that is no widget of the host gives a window that every export refuses.
/// Without the host's QApplication: null, error code 1 and a message saying so.
GX_API GXHANDLE gxCreateWindow(GXHANDLE parentWidget, int flags);
GX_API int gxDeleteWindow(GXHANDLE window);
/// Places the window (its rulers and tab strip included) in the parent.
GX_API int gxWndResize(GXHANDLE window, int x, int y, int width, int height);
/// Repaints the window; from another thread the repaint is queued to the window's
/// own thread (hold the drawing lock around the call).
GX_API int gxWndRedraw(GXHANDLE window);
GX_API int gxWndSetFocus(GXHANDLE window);
/// Shows a block, or a drawing's active layout or model space. Anything else leaves
/// the window empty with error code 1 (result 1).
GX_API int gxWndSetBlock(GXHANDLE window, GXHANDLE blockOrDrawing);
/// The world extents (scroll range and zoom-out limit); no redraw.
GX_API int gxWndSetExtents(GXHANDLE window, double x1, double y1, double x2, double y2);
GX_API int gxWndZoomRect(GXHANDLE window, double x1, double y1, double x2, double y2);
/// Factor 2 shows half the width; a factor of 0 or less is ignored.
GX_API int gxWndZoomScale(GXHANDLE window, double factor);
GX_API int gxWndZoomMove(GXHANDLE window, double dx, double dy);
/// Centres the view on the point; a scale within the zoom limits becomes the new
/// drawing units per pixel.
GX_API int gxWndZoomPos(GXHANDLE window, double x, double y, double scale);
/// Runs a window command: 1 save, 2 save as, 5 new, 6 open, 7 recent, 8 insert,
/// 401-410 view commands (403 zoom to extents), 1003 cancel, and the window's own
/// commands by id.
GX_API int gxWndExeCommand(GXHANDLE window, int id, int argument);
/// 1 when the host may close the window; 0 after cancelling a running command or
/// leaving block editing.
GX_API int gxWndOnClose(GXHANDLE window);
GX_API int gxWndSetProps(GXHANDLE window, GXHANDLE propertyPane);
GX_API int gxWndSetCmdwin(GXHANDLE window, GXHANDLE commandPane);
GX_API int gxWndSetBasePoint(GXHANDLE window, int on, double x, double y);
/// The topmost entity under a pixel (both negative: the last cursor position).
GX_API GXHANDLE gxWndGetEntByPoint(GXHANDLE window, int px, int py);
/// The topmost entity in the square of that half size about the point.
GX_API GXHANDLE gxWndGetEntByPoint2(GXHANDLE window, double x, double y, double halfSize);
/// Fills the pick result list with the entities under a pixel; their number. A
/// negative maximum takes all, 0 takes none (and empties the list).
GX_API int gxWndGetEntsByPoint(GXHANDLE window, int px, int py, int maximum);
/// The same for a rectangle (window or crossing selection).
GX_API int gxWndGetEntsByRect(GXHANDLE window, double x1, double y1, double x2, double y2, int crossing,
                              int maximum);
/// An entry of the pick result list; index -1 frees the list.
GX_API GXHANDLE gxWndGetEntity(int index);
GX_API GXHANDLE gxWndGetEntByID(GXHANDLE window, int id);
GX_API GXHANDLE gxWndGetEntByIDH(GXHANDLE window, const char16_t* hexId);
GX_API GXHANDLE gxWndGetEntByKey(GXHANDLE window, int key);
GX_API int gxWndGetCursorCoord(GXHANDLE window, int* px, int* py, double* x, double* y);
/// Pixel to drawing units.
GX_API int gxCoordWndToDrw(GXHANDLE window, int px, int py, double* x, double* y);
GX_API int gxWndCoordToDrw(GXHANDLE window, int px, int py, double* x, double* y);
/// Drawing units to pixel, each coordinate rounded by adding 0.5 and cutting
/// toward zero.
GX_API int gxCoordDrwToWnd(GXHANDLE window, double x, double y, int* px, int* py);
GX_API int gxWndCoordFromDrw(GXHANDLE window, double x, double y, int* px, int* py);
GX_API int gxWndTabClear(GXHANDLE window);
/// Refused without a tab strip or for a key already used.
GX_API int gxWndTabAdd(GXHANDLE window, int key, const char16_t* caption, const char16_t* secondText,
                       GXHANDLE user);
GX_API int gxWndTabSelect(GXHANDLE window, int key);
GX_API int gxWndPaperEnable(GXHANDLE window, int on);
/// A paper of the paper table (100 marks a custom size and answers 0).
GX_API int gxWndPaperSetSize(GXHANDLE window, int paperId, int landscape);
GX_API int gxWndPaperSetSize2(GXHANDLE window, double width, double height);
GX_API int gxWndPaperSetPos(GXHANDLE window, double x, double y);
GX_API int gxWndMagnifier(GXHANDLE window, int on, int width, int height, int zoomStep, int fourth);
/// A text of at most 63 characters drawn over the view at a pixel; alignment 1-8
/// (bottom, baseline, top; centre and right), others bottom left. Empty removes it.
GX_API int gxWndHoverText(GXHANDLE window, const char16_t* text, int x, int y, int alignment);
/// A message box over the window; the button pressed.
GX_API int gxWndMessage(GXHANDLE window, const char16_t* text, int type);
GX_API int gxWndEmulator(void);
GX_API int gxGbrLoad(void);
GX_API int gxGbrClose(void);

/// Host grips drawn by the window (kinds 0-6); kinds 2 and 6 point from (x2, y2).
GX_API int gxGripAdd(GXHANDLE window, void* owner, int key, int kind, double x, double y, double angle, double x2,
                     double y2);
GX_API int gxGripSet(GXHANDLE window, void* owner, int key, double x, double y, double angle, double x2, double y2);
GX_API int gxGripClear(GXHANDLE window);
/// Shows a grid in the window (mode 2 its moved nodes, other positive modes the
/// regular ones); a null grid detaches it.
GX_API int gxGridSetView(GXHANDLE grid, int mode, GXHANDLE window, int color1, int color2);

// =====================================================================================
// Printing
// =====================================================================================
// On the engine's printer; without one every print export answers 0.

/// The printer set-up dialog over an engine window or a host widget.
GX_API int gxPrintSetup(GXHANDLE windowOrWidget);
/// Prints a paper-space layout on its paper.
GX_API int gxPrintLayout(GXHANDLE layout);
/// Prints a rectangle of a block at a scale (paper millimetres per drawing unit),
/// offset from the paper edge by millimetres; the copies come from the block's page
/// setup. Options: bit 0 scales lineweights with the print, bit 1 prints in black.
GX_API int gxPrintBlock(GXHANDLE block, double x, double y, double width, double height, double scale,
                        double offsetX, double offsetY, int options);

// =====================================================================================
// Painting into a window
// =====================================================================================
// Only from the host's procedure of the paint event (102), while the window paints:
// outside a paint every drawing export answers 0. Pens and brushes last one paint.

/// Width 0 draws one pixel with style 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot;
/// a negative width -n is n pixels; other widths follow the line width display.
GX_API GXHANDLE gxPaint_PenCreate(GXHANDLE window, int penId, int color, double width, int style);
GX_API int gxPaint_PenSelect(GXHANDLE window, GXHANDLE pen);
GX_API int gxPaint_PenSelectID(GXHANDLE window, int penId);
/// Hatch 1 backward diagonal, 2 cross, 3 diagonal cross, 4 forward diagonal,
/// 5 horizontal, 6 vertical; otherwise solid with an alpha of 1-254 (else opaque).
GX_API GXHANDLE gxPaint_BrushCreate(GXHANDLE window, int brushId, int color, int hatch, int alpha);
GX_API int gxPaint_BrushSelect(GXHANDLE window, GXHANDLE brush);
GX_API int gxPaint_BrushSelectID(GXHANDLE window, int brushId);
GX_API int gxPaint_DrawLine(GXHANDLE window, double x1, double y1, double x2, double y2);
GX_API int gxPaint_DrawRect2(GXHANDLE window, double x1, double y1, double x2, double y2);
/// A rectangle about its centre; without a positive size the pick box square.
GX_API int gxPaint_DrawRect(GXHANDLE window, double cx, double cy, double width, double height);
GX_API int gxPaint_DrawXline(GXHANDLE window, double x, double y, double angle, int ray);
/// A point mark (display mode and size as the point entity has them).
GX_API int gxPaint_DrawPoint(GXHANDLE window, double x, double y, int mode, double size);
GX_API int gxPaint_DrawPickBox(GXHANDLE window);
/// A text in a prompt box whose bottom-left (below set: top-left) corner is the pixel.
GX_API int gxPaint_DrawCPrompt(GXHANDLE window, int x, int y, int below, const char16_t* text);
GX_API int gxPaint_DrawGrid(GXHANDLE window, GXHANDLE grid, int flag, int color1, int color2);
/// Draws a terrain model; 0 for every handle while the engine holds no terrain models.
GX_API int gxPaint_DrawTIN(GXHANDLE window, GXHANDLE tin);
/// A pixel on the device the paint event handed over; the colour set.
GX_API int gxPaint_SetPixel(GXHANDLE deviceContext, int x, int y, int color);

// =====================================================================================
// Paint images
// =====================================================================================
// Pictures a host keeps for painting; an image handle is valid until it is deleted.

/// A 100 x 100 picture under the host's id.
GX_API GXHANDLE gxPaint_ImageAdd(int id);
GX_API int gxPaint_ImageDelete(GXHANDLE image);
GX_API GXHANDLE gxPaint_ImageGetFirst(void);
GX_API GXHANDLE gxPaint_ImageGetNext(GXHANDLE image);
/// The first image added with the id.
GX_API GXHANDLE gxPaint_ImageGetByID(int id);
/// Reads a picture file (null path: the image's own file name); a failure keeps
/// the old picture.
GX_API int gxPaint_ImageLoad(GXHANDLE image, const char16_t* path);
GX_API int gxPaint_ImageCreate(GXHANDLE image, int width, int height);
GX_API int gxPaint_ImageCopy(GXHANDLE source, GXHANDLE destination);
/// A pixel of a 24-bit picture; y 0 is the bottom row.
GX_API int gxPaint_ImageSetPixel(GXHANDLE image, int x, int y, int red, int green, int blue);
GX_API int gxPaint_ImageResize(GXHANDLE image, int width, int height, int filter);
GX_API int gxPaint_ImageGray(GXHANDLE image);
GX_API int gxPaint_ImageRotate(GXHANDLE image, double angle);
GX_API int gxPaint_ImageFlip(GXHANDLE image, int horizontal, int vertical);
/// The picture with its lower-left corner at (x, y), scale drawing units a pixel;
/// mode 1 makes the colour value transparent, mode 2 blends with the value 1-255.
GX_API int gxPaint_DrawImage(GXHANDLE window, GXHANDLE image, double x, double y, double scale, int mode, int value,
                             GXHANDLE clipBuffer);
/// The same fitted to a width (or, with width 0, a height).
GX_API int gxPaint_DrawImage2(GXHANDLE window, GXHANDLE image, double x, double y, double width, double height,
                              int mode, int value, GXHANDLE clipBuffer);

// =====================================================================================
// Small services
// =====================================================================================

/// The point at a distance and angle (radians) from (x, y).
GX_API void gxGetPolarPoint(double x, double y, double angle, double distance, double* outX, double* outY);
/// Direction (in [0, 2 pi), 0 for equal points) and distance from the first point to
/// the second; either output may be null.
GX_API void gxGetPolarPrm(double x0, double y0, double x1, double y1, double* angle, double* distance);
/// The client size of a host widget, 0 and 0 (result 0) for anything else.
GX_API int gxGetClientSize(GXHANDLE widget, int* width, int* height);
/// The host text list: -1 empties it, 0 goes to the first text, 1 to the next; the
/// text (or "?") is put in the property string register; 1 when a text is there.
GX_API int gxGetStr(int mode);
/// Reads a drawing file's description (then a null-handle get of 3003) and its
/// extended data (null-handle ids 3251 length and 3252 bytes); 0 when the file
/// cannot be read.
GX_API int gxGetDrwXData(const char16_t* fileName);
/// A progress box over a window (engine window, host widget or null for the active
/// one), 150..1000 x 50..500 pixels; 0 when one is open already. A title beginning
/// with "#" names a string-table key.
GX_API int gxProgressCreate(GXHANDLE parent, int width, int height, const char16_t* title);
/// Bounds a and b (either order); equal values count steps instead.
GX_API int gxProgressStart(int a, int b);
/// 0 (and a repaint) for a position outside [lower, upper); else one step to it.
GX_API int gxProgressSetPos(int position);
/// One step; 1 when the box repainted (the shown percentage grew).
GX_API int gxProgressInc(void);
GX_API int gxProgressSetText(const char16_t* text);
GX_API int gxProgressDelete(void);
/// The value dialog over a window (engine window, host widget or null for the
/// active one) at a client point (both negative: centred); its edit field starts
/// with library property 23. 1 with the text in the string register on OK; 0 with
/// error code 1 without the host's QApplication.
GX_API int gxDgGetValue(GXHANDLE parent, int x, int y, const char16_t* title, const char16_t* label);
/// Opens the engine's help file (library property 10, in the program folder) at a
/// topic page, or at its first page for a null or empty topic; 1 when it opened.
GX_API int gxHelp(const char16_t* topic);

// =====================================================================================
// Status bar
// =====================================================================================
// A strip of text cells in a child widget of the host (an engine window's view or a
// host widget); its look is set through properties 501-507.

GX_API GXHANDLE gxCreateStatbar(GXHANDLE parent);
/// Frees the bar with its cells and its window.
GX_API int gxDeleteStatbar(GXHANDLE bar);
/// A cell starting `left` pixels from the bar's left edge (at least 2).
GX_API int gxStatbarCell(GXHANDLE bar, int id, int left);
/// The text of the first cell with the id (0 when none has it); no repaint.
GX_API int gxStatbarText(GXHANDLE bar, int id, const char16_t* text);
/// A height below 6 becomes 23.
GX_API int gxStatbarResize(GXHANDLE bar, int x, int y, int width, int height);
GX_API int gxStatbarRedraw(GXHANDLE bar);

// =====================================================================================
// Command-line window
// =====================================================================================
// The history of command messages above one line with the prompt and the typed text,
// in a child widget of the host. Attach it to a view window with gxWndSetCmdwin; the
// view window fills it. Property 11001 (bool) shows or hides it. The engine keeps the
// object until the program ends; once the host destroyed the parent widget, the
// exports below refuse it with 0.

/// Without a parent widget the object has no window and the exports below refuse it.
/// Without the host's QApplication: null with error code 1.
GX_API GXHANDLE gxCreateCmdwin(GXHANDLE parent, int x, int y, int width, int height);
/// Moves and repaints the window; a hidden window moves nothing and answers 1.
GX_API int gxCmdwinResize(GXHANDLE cmdwin, int x, int y, int width, int height);
/// Resets the prompt to "Command:" and clears the typed text.
GX_API int gxCmdwinUpdate(GXHANDLE cmdwin);

// =====================================================================================
// Blocks: adding entities
// =====================================================================================
// Each add checks the block (null and error code 1 when it is not a block), creates
// the entity with the drawing's current layer, linetype, colour, lineweight and fill
// colour, appends it to the block and returns it; a refused value gives null with
// error code 0 and creates nothing. Angles are radians, sizes drawing units.

/// A point with the drawing's current point style.
GX_API GXHANDLE gxBlockAddPoint(GXHANDLE block, double x, double y);
/// A point with its own display mode and size (no point style).
GX_API GXHANDLE gxBlockAddPoint2(GXHANDLE block, double x, double y, int mode, double size);
/// A point with the current point style at elevation z.
GX_API GXHANDLE gxBlockAddPoint3d(GXHANDLE block, double x, double y, double z);
/// A construction line through the point at the angle; ray non-zero: a ray.
GX_API GXHANDLE gxBlockAddXline(GXHANDLE block, double x, double y, double angle, int ray);
/// A construction line through point 1 towards point 2.
GX_API GXHANDLE gxBlockAddXline2P(GXHANDLE block, double x1, double y1, double x2, double y2, int ray);
GX_API GXHANDLE gxBlockAddLine(GXHANDLE block, double x1, double y1, double x2, double y2);
/// A line from (x, y) of the length in the direction of the angle.
GX_API GXHANDLE gxBlockAddLineDir(GXHANDLE block, double x, double y, double angle, double length);
/// A common tangent of two circles or arcs, from the touching point on the first
/// to the one on the second. Variants 0 and 1 are the outer tangents, 2 and 3 the
/// inner ones (which exist only for circles apart). Null when there is none; with
/// error code 1 when an entity is not a circle or arc, 11 for another variant.
GX_API GXHANDLE gxBlockAddLineTan(GXHANDLE block, GXHANDLE entity1, GXHANDLE entity2, int variant);
/// A new polyline in the block (null and error code 1 for an invalid block). With
/// fewer than two pending vertices it is empty and being built: add vertices with
/// gxPlineAddVer and finish it with gxPlineEnd. Otherwise it takes the pending
/// vertices. Filled only when closed too. The pending list is emptied in every case.
/// Fit type 123123 adds one polyline per isoline of the TIN surface, its level as
/// property 5051, and returns null (pending vertices stay).
GX_API GXHANDLE gxBlockAddPolyline(GXHANDLE block, int fitType, int closed, int filled);
/// A closed regular polygon (3..100 sides, radius > 0; else left empty), still
/// being built; inscribed 0 makes the radius that of the inner circle.
GX_API GXHANDLE gxBlockAddRPolygon(GXHANDLE block, int sides, double cx, double cy, double radius, double startAngle,
                                   int inscribed, int filled);
/// A fit-spline polyline through the pending vertices (at least two, else null).
GX_API GXHANDLE gxBlockAddSpline(GXHANDLE block, int closed, int filled);
/// A circle; null unless the radius is above 0.
GX_API GXHANDLE gxBlockAddCircle(GXHANDLE block, double cx, double cy, double radius, int filled);
/// An arc with a signed sweep (counter-clockwise positive); null unless the radius
/// is above 0 and |sweep| above 0.0001. Whole turns beyond 2 pi are dropped.
GX_API GXHANDLE gxBlockAddArc(GXHANDLE block, double cx, double cy, double radius, double startAngle,
                              double sweep);
/// The arc through three points in that order; null when they lie on one line.
GX_API GXHANDLE gxBlockAddArc3P(GXHANDLE block, double x1, double y1, double x2, double y2, double x3, double y3);
/// An ellipse (sweep 0) or elliptical arc; the radii are taken only when both are
/// above 0.
GX_API GXHANDLE gxBlockAddEllipse(GXHANDLE block, double cx, double cy, double radius1, double radius2,
                                  double rotation, double startAngle, double sweep);
/// A copy of an entity of any block, with its common properties and extended data.
GX_API GXHANDLE gxBlockAddClone(GXHANDLE block, GXHANDLE entity);
/// Replaces an ellipse whose radii agree within a thousandth by a circle (kind 1)
/// or an arc (kind 2) and erases it; null and kind 0 otherwise.
GX_API GXHANDLE gxBlockRepEllipse(GXHANDLE block, GXHANDLE ellipse, int* kind);

// =====================================================================================
// Blocks: iteration, selection and editing
// =====================================================================================
// Every export checks its block handle (error code 1 and the failure result when it
// is not a block). Iterators skip erased entities unless library setting 30 is on.

GX_API GXHANDLE gxBlockGetFirstEnt(GXHANDLE block);
/// The entity after the given one (following the entity's own links).
GX_API GXHANDLE gxBlockGetNextEnt(GXHANDLE block, GXHANDLE entity);
GX_API GXHANDLE gxBlockGetPrevEnt(GXHANDLE block, GXHANDLE entity);
GX_API GXHANDLE gxBlockGetLastEnt(GXHANDLE block);
/// The entity with the object id (erased ones too).
GX_API GXHANDLE gxBlockGetEntByID(GXHANDLE block, int id);
/// The same with the id as hexadecimal text.
GX_API GXHANDLE gxBlockGetEntByIDH(GXHANDLE block, const char16_t* id);
/// The first entity that is not erased with the user key.
GX_API GXHANDLE gxBlockGetEntByKey(GXHANDLE block, int key);
/// Null entity: select (non-zero) every shown entity, or empty the selection.
/// Otherwise adds or removes the entity; 0 when it is not an entity or is locked.
GX_API int gxBlockSelectEnt(GXHANDLE block, GXHANDLE entity, int select);
/// Empties the selection; 1.
GX_API int gxBlockUnselect(GXHANDLE block);
/// The first selected entity; starts the selection walk.
GX_API GXHANDLE gxBlockGetFirstSel(GXHANDLE block);
/// The next selected entity of the walk; null at its end, without a walk, or when
/// the selection changed since the walk started.
GX_API GXHANDLE gxBlockGetNextSel(GXHANDLE block);
// Edits of the selected entities; each gives 1 for a valid block. Locked entities
// are left out. copy non-zero transforms copies; selectCopies selects them instead.
GX_API int gxBlockSelErase(GXHANDLE block);
GX_API int gxBlockSelMove(GXHANDLE block, double dx, double dy, int copy, int selectCopies);
GX_API int gxBlockSelScale(GXHANDLE block, double baseX, double baseY, double factor, int copy, int selectCopies);
GX_API int gxBlockSelRotate(GXHANDLE block, double baseX, double baseY, double angle, int copy, int selectCopies);
GX_API int gxBlockSelMirror(GXHANDLE block, double x1, double y1, double x2, double y2, int copy,
                            int selectCopies);
GX_API int gxBlockSelExplode(GXHANDLE block);
/// Splits each selected line, polyline, circle and arc into 2..1000 equal parts.
GX_API int gxBlockSelSplit(GXHANDLE block, int parts);
/// Joins selected lines, arcs and polylines meeting end to end within the tolerance
/// into one polyline (returned; null when none). Pieces smaller than half the
/// tolerance are erased first.
GX_API GXHANDLE gxBlockSelJoin(GXHANDLE block, double tolerance);
/// Moves each selected entity so that a side or the centre of its box lies on x or
/// y: 1 left, 2 right, 3 top, 4 bottom, 5 centre, 6 centre x, 7 centre y.
GX_API int gxBlockSelAlign(GXHANDLE block, int mode, double x, double y);
/// A named block of copies of the selected entities with the base point. An
/// existing name is refused unless replace is set. Mode 1 puts a reference to it in
/// place of the entities (returns the reference), mode 2 erases them, other modes
/// only unselect them (both return the block).
GX_API GXHANDLE gxBlockSelBlock(GXHANDLE block, const char16_t* name, double baseX, double baseY, int mode,
                                int replace);
/// Copies every entity of the source layer onto the destination layer; the number
/// of copies (0 for the same layer or a handle that is not a layer).
GX_API int gxBlockCopyLayer(GXHANDLE block, GXHANDLE sourceLayer, GXHANDLE destinationLayer);
// Whole-block transforms of every entity that is not erased (no undo, no events);
// update non-zero recomputes the block extents.
GX_API int gxBlockMove(GXHANDLE block, double dx, double dy, int update);
GX_API int gxBlockRotate(GXHANDLE block, double baseX, double baseY, double angle, int update);
GX_API int gxBlockScale(GXHANDLE block, double baseX, double baseY, double factor, int update);
GX_API int gxBlockMirror(GXHANDLE block, double x1, double y1, double x2, double y2, int update);
/// Removes the erased entities for good; their handles become invalid.
GX_API int gxBlockPurge(GXHANDLE block);
/// Deletes every entity of the block, or only those on the layer.
GX_API int gxBlockClear(GXHANDLE block, GXHANDLE layer);
/// Recomputes the entity (with recompute) and grows the block extents by it; with a
/// null entity recomputes the whole block (error code 1, result still 1).
GX_API int gxBlockUpdate(GXHANDLE block, int recompute, GXHANDLE entity);
/// byLayers 0: orders the entities by their sort keys (stable); otherwise by the
/// layer table's order, with a progress box when a parent window is given.
GX_API int gxBlockSortEnts(GXHANDLE block, int byLayers, GXHANDLE parentWindow);
/// One id/key pair per entity of the block (at least as many pairs as entities).
typedef struct GxSortPair {
  long long id;
  unsigned long long key;
} GxSortPair;
/// Gives the entities the keys of their pairs, then orders them by key.
GX_API int gxBlockSortEnts2(GXHANDLE block, const GxSortPair* pairs);
/// Paper of a layout: id 100 unlimited, a custom size when width and height are both
/// above 0.99 mm, else a known paper id; 0 for other blocks.
GX_API int gxBlockSetPaperSize(GXHANDLE block, int paperId, int landscape, double width, double height);
/// The block's saved view from its centre and size.
GX_API int gxBlockSetViewRect(GXHANDLE block, double cx, double cy, double width, double height);
/// The block's saved view from two corners.
GX_API int gxBlockSetViewRect2(GXHANDLE block, double x1, double y1, double x2, double y2);

// =====================================================================================
// Blocks: comparison, rasterisation and ordering
// =====================================================================================

/// A difference picture: one bit per pixel, the top row first, bit 7 of a byte its
/// leftmost pixel, rows of ((width + 31) / 32) * 4 bytes; a set bit marks a
/// difference. Freed only by gxBlockCompareResultRelease.
typedef struct GxCompareResult {
  int type;
  int width;
  int height;
  int widthBytes;
  unsigned short planes;
  unsigned short bitsPixel;
  void* bits;
} GxCompareResult;
/// 1 when the two blocks draw the same picture at the pixel size (differences one
/// pixel thin are ignored). With a result pointer the difference picture is handed
/// over. 0 on a difference or a failure; gxGetErrorStr names the failure, and a
/// failure leaves a non-zero error code (1 for either block invalid, 11 for a pixel
/// size not above 0, 13 when the pictures cannot be drawn); 0 with code 0 means the
/// blocks differ.
GX_API int gxBlockCompare(GXHANDLE blockA, GXHANDLE blockB, GxCompareResult** result, double pixelSize);
/// Frees a difference picture; null is accepted.
GX_API void gxBlockCompareResultRelease(GxCompareResult* result);
/// Writes the rectangle (all zero: the block's extents plus 1 percent) as an image
/// file of the path's type, width x height pixels (one of them may be 0).
GX_API int gxBlockRasterize(GXHANDLE block, const char16_t* path, double x1, double y1, double x2, double y2,
                            int width, int height);
/// The same as a 24-bit device-independent bitmap without file header; returns its
/// size and, with memory given, writes it there (0 on failure).
GX_API int gxBlockRasterizeMem(GXHANDLE block, void* memory, double x1, double y1, double x2, double y2, int width,
                               int height);
/// A 1-bit image file of all shown entities at the pixel size.
GX_API int gxBlockRasterize2(GXHANDLE block, const char16_t* path, double pixelSize);
/// Total travel between the box centres of the layer's entities in list order (the
/// current layer for null); with a window an information box shows it.
GX_API double gxBlockGetJumpsLen(GXHANDLE block, GXHANDLE layer, GXHANDLE window);
/// Leaves the block as it is; 1 when the layer (or the current one) is a record.
GX_API int gxBlockSortTSP(GXHANDLE block, GXHANDLE layer);
/// Regroups the entities by the layer table's order, keeping their order per layer.
GX_API int gxBlockOrderByLayers(GXHANDLE block, GXHANDLE parentWindow);
/// Erases lines, circles and arcs lying on another of the same kind and layer
/// within the tolerance.
GX_API int gxBlockDelOverLines(GXHANDLE block, double tolerance);
/// Joins touching lines, arcs and open polylines layer by layer into polylines
/// (ends paired within the tolerance, but never 1.0 or more apart).
GX_API int gxBlockJoinAllEx(GXHANDLE block, double tolerance);
/// As gxBlockSelJoin over every entity of the block that is not erased.
GX_API GXHANDLE gxBlockJoinAll(GXHANDLE block, double tolerance);

// =====================================================================================
// Entities
// =====================================================================================
// Every export checks its entity handle (error code 1 and 0, null or -1 when it is
// not an entity); an operation the entity's kind does not support gives 0 with
// error code 0.

/// Erases (non-zero) or restores the entity.
GX_API int gxEntErase(GXHANDLE entity, int erase);
GX_API int gxEntMove(GXHANDLE entity, double dx, double dy);
GX_API int gxEntScale(GXHANDLE entity, double x0, double y0, double factor);
GX_API int gxEntRotate(GXHANDLE entity, double x0, double y0, double angle);
GX_API int gxEntMirror(GXHANDLE entity, double x1, double y1, double x2, double y2);
/// Moves the entity so that a side or the centre of its box lies on x or y: 1 left,
/// 2 top, 3 right, 4 bottom, 5 centre, 6 centre x, 7 centre y.
GX_API int gxEntAlign(GXHANDLE entity, int mode, double x, double y);
/// Recomputes the entity after property changes.
GX_API int gxEntUpdate(GXHANDLE entity);
/// Replaces the entity by its simpler parts in its block; select adds them to the
/// selection, erase erases the entity.
GX_API int gxEntExplode(GXHANDLE entity, int select, int erase);
/// Splits a line, polyline, circle or arc into equal parts placed after it; the
/// first part, or null unless exactly `parts` parts resulted.
GX_API GXHANDLE gxEntSplit(GXHANDLE entity, int parts, int unused, int erase);
/// An offset copy at the distance (positive: right of a line's direction).
GX_API int gxEntOffset(GXHANDLE entity, double distance);
/// Turns the direction of a line, polyline, arc or circle.
GX_API int gxEntReverse(GXHANDLE entity);
/// Draw order: last in the block (on top), first, right after or right before other.
GX_API int gxEntToTop(GXHANDLE entity);
GX_API int gxEntToBottom(GXHANDLE entity);
GX_API int gxEntToAbove(GXHANDLE entity, GXHANDLE other);
GX_API int gxEntToUnder(GXHANDLE entity, GXHANDLE other);
/// The point of a grip (offset handles placed as the view draws them).
GX_API int gxEntGetGrip(GXHANDLE entity, int index, double* x, double* y);
/// Moves a grip to the point; the entity's answer.
GX_API int gxEntPutGrip(GXHANDLE entity, int index, double x, double y);
/// Copies layer, linetype, colours, lineweight, fill, thickness, flags and extended
/// data of the source to the target.
GX_API int gxEntCopyBase(GXHANDLE target, GXHANDLE source);
/// Gives the entity a zeroed extended-data block of 1..128000000 bytes.
GX_API int gxEntXData(GXHANDLE entity, int tag1, int tag2, int length);
/// The point at a distance along a line, polyline, circle or arc from its start and
/// the direction there.
GX_API int gxEntGetPoint(GXHANDLE entity, double distance, double* x, double* y, double* angle);
/// Distance from (x, y) to a line, polyline, circle or arc, with the nearest point
/// and the length along the curve to it; -1 for other kinds.
GX_API double gxEntGetDist(GXHANDLE entity, double x, double y, double* nearestX, double* nearestY,
                           double* along);
/// Not provided: always 0.
GX_API int gxEntCrossEnt(void);
GX_API int gxEntContainEnt(void);
/// Replaces the export list by the entity's outlines (flags 1 outlines, 2 filled
/// contours and fill lines); their number.
GX_API int gxExpEntity(GXHANDLE entity, int flags);
/// Vertex count of the next exported polyline (simplified with the tolerance when
/// it is above 0); 0 past the end, after which the next call starts again.
GX_API int gxExpGetPline(double tolerance);
/// 1 and the next vertex of the current polyline, else 0 with x = y = 0.
GX_API int gxExpGetVertex(double* x, double* y);

// =====================================================================================
// Polylines, lines and construction lines
// =====================================================================================
// These exports leave the error code as it is: a handle of the wrong kind only
// gives the failure result. A null polyline addresses the pending vertex list,
// which the next gxBlockAddPolyline or gxBlockAddSpline takes.

/// Appends a vertex (previous vertex null) or inserts one after a live vertex of
/// the same polyline. A null polyline with the value 1 as previous vertex at (0, 0)
/// empties the pending list. Null when refused.
GX_API GXHANDLE gxPlineAddVer(GXHANDLE polyline, GXHANDLE previous, double x, double y);
GX_API GXHANDLE gxPlineAddVer2(GXHANDLE polyline, GXHANDLE previous, double x, double y, double bulge,
                               double startWidth, double endWidth);
/// Appends `count` vertices at the end, given in `xyBulge` as x, y and bulge of each
/// in turn (widths 0), as `count` calls of gxPlineAddVer2 with a null previous vertex
/// would, but in one call and without vertex handles. A null polyline addresses the
/// pending list. Returns the number appended: 0 for a refused handle, a null array
/// or a count below 1; 0 with error code 11, nothing appended, for a value that is
/// not finite or a count the polyline cannot hold (more than 2^31 - 1 vertices in
/// all, or more than the machine's memory takes).
GX_API int gxPlineAddVers(GXHANDLE polyline, int count, const double* xyBulge);
/// Appends a vertex at base + distance (cos, sin)(angle); the base is the given
/// vertex or the last one.
GX_API GXHANDLE gxPlineAddVerDir(GXHANDLE polyline, GXHANDLE base, double angle, double distance);
/// Finishes a polyline being built (announcing it once); 0 for an invalid handle.
GX_API int gxPlineEnd(GXHANDLE polyline);
/// Null vertex: removes every vertex.
GX_API int gxPlineDeleteVer(GXHANDLE polyline, GXHANDLE vertex);
GX_API GXHANDLE gxPlineGetFirstVer(GXHANDLE polyline);
GX_API GXHANDLE gxPlineGetLastVer(GXHANDLE polyline);
GX_API GXHANDLE gxPlineGetNextVer(GXHANDLE polyline, GXHANDLE vertex);
GX_API GXHANDLE gxPlineGetPrevVer(GXHANDLE polyline, GXHANDLE vertex);
/// Vertex number `index` counted from 0.
GX_API GXHANDLE gxPlineGetVer(GXHANDLE polyline, int index);
/// First vertex strictly within the tolerance of (x, y) in x and y.
GX_API GXHANDLE gxPlineGetVerPt(GXHANDLE polyline, double x, double y, double tolerance);
/// Makes the vertex the first of a closed polyline.
GX_API int gxPlineSetStartVer(GXHANDLE polyline, GXHANDLE vertex);
GX_API int gxPlineReverse(GXHANDLE polyline);
/// Replaces the vertices by the points of a point file (at least two).
GX_API int gxPlineFromFile(GXHANDLE polyline, const char16_t* fileName);
/// 1 when the point lies inside the closed outline (or on it), else 0.
GX_API int gxPlineContainPoint(GXHANDLE polyline, double x, double y);
GX_API int gxPlineGetPoint(GXHANDLE polyline, double distance, double* x, double* y, double* angle);
/// Distance from (x, y) to the outline, or -1 for an invalid handle.
GX_API double gxPlineGetDist(GXHANDLE polyline, double x, double y, double* nearestX, double* nearestY,
                             double* along);
/// Closed polylines: (x1, y1) the point at the distance along the outline, (x2, y2)
/// the nearest point where the inward normal there meets the outline again.
/// `unused` is not read.
GX_API int gxPlineGetPointOpp(GXHANDLE polyline, double distance, double* x1, double* y1, double* unused,
                              double* x2, double* y2);
/// Round-vertex polylines: the rounding arc at the vertex (tangent points and bulge).
GX_API int gxPlineGetRoundPrm(GXHANDLE polyline, GXHANDLE vertex, double* x1, double* y1, double* bulge, double* x2,
                              double* y2);
/// Turns a straight three-vertex polyline (tip, head base, tail) into an arrow outline.
GX_API int gxPlineMakeArrow(GXHANDLE polyline, double shaftWidth, double headWidth);
/// Splits the polyline at its self-intersections into new polylines of its block;
/// the first of them (they follow each other in the block), or null.
GX_API GXHANDLE gxPlineSplitBySI(GXHANDLE polyline, int select, int erase);
/// Puts the drawing's curve resolutions back to valid values; always 0.
GX_API int gxPlineGetSeg(GXHANDLE polyline);
/// A point of a line: flags 2 an offset point to the right of the direction from the
/// start (4 the end, 8 the midpoint) by value (times the length with flag 1);
/// otherwise flag 1 the point at the fraction value of the line, else the point at
/// the distance value from the start.
GX_API int gxLineGetPoint(GXHANDLE line, int flags, double value, double* x, double* y);
/// Sets a construction line's direction to that of the vector (dx, dy).
GX_API int gxXlinePutDir(GXHANDLE xline, double dx, double dy);

// =====================================================================================
// Barcodes
// =====================================================================================

/// Adds a barcode to the block, centred at (x, y) in a box of width x height (a size
/// of 1e-5 or less keeps 1.0; 2D symbols are square by their width). Symbology
/// codes: 0 Code 39, 1 Code 93, 6 Code 128, 7 EAN-13, 8 Interleaved 2 of 5, 9 EAN-8,
/// 21 QR code, 22 Micro QR code, 23 Data Matrix, 24 rectangular Data Matrix. Its
/// settings are entity properties 5751-5779. The barcode, or null for an invalid
/// block (error 1) or another code; a text the symbology cannot hold draws a
/// placeholder.
GX_API GXHANDLE gxBlockAddBarcode(GXHANDLE block, int symbology, double x, double y, double width, double height,
                                  const char16_t* text);

/// Places the image record's picture with its lower-left corner at (x, y). Both sizes
/// given: kept as they are unless their ratio is the picture's; one size 0: it
/// follows the picture's shape. Null when neither size is above 0, for a handle that
/// is not a block (error 1) or not an image record of the block's drawing.
GX_API GXHANDLE gxBlockAddImageRef(GXHANDLE block, GXHANDLE image, double x, double y, double width, double height,
                                   int border);
/// The picture at its own pixel size times `scale` (<= 0: 1) at any zoom, aligned
/// by `mode` (0 centre, 1 left-bottom, 2 right-bottom, 3 left-top, 4 right-top).
GX_API GXHANDLE gxBlockAddImageRefUns(GXHANDLE block, GXHANDLE image, double x, double y, double scale, int mode,
                                      int border);
/// A placeholder the host paints through event 141 with `place` as its number;
/// null for place 0 or sizes not above 0.
GX_API GXHANDLE gxBlockAddImagePlace(GXHANDLE block, int place, double x, double y, double width, double height,
                                     int border);
/// Adds an ECW image (121) showing an ECW or JPEG 2000 file over the frame the file
/// gives; null when the block is bad or the file cannot be opened. No undo step.
GX_API GXHANDLE gxBlockAddEcw(GXHANDLE block, const char16_t* file);
/// Resamples the reference's picture to width x height pixels with filter 0..5 at
/// the next update (below 5 either way: back to the record's pixels). 0 for another
/// filter or a handle that is not an image reference (error 1).
GX_API int gxImgRefResize(GXHANDLE ref, int width, int height, int filter);
/// The shown picture's pixel (column, storage row 0 = lowest): the drawing point of
/// its centre and its colour 0x00BBGGRR (grey level while property 5577 is on).
/// 0 with all outputs 0 outside the picture.
GX_API int gxImgRefGetPixel(GXHANDLE ref, int column, int row, double* x, double* y, int* colour);

// =====================================================================================
// Colours
// =====================================================================================
/// Red, green and blue (0-255) of palette entries 1-6 and 8-255 with result 1; 0, 0, 0
/// and result 0 for 7 (the foreground colour) and every other number.
GX_API int gxColorGetPalette(int index, int* red, int* green, int* blue);

// =====================================================================================
// Commands
// =====================================================================================
// A command started in a window (gxWndExeCommand, a typed keyword, a key) runs
// until it ends; the host reaches it through its handle (window property 358 gives
// the running one) and the command properties 2001-2040; every command, built-in
// or host-defined, keeps the parameter it was started with (2002) and the host's
// values 2010-2040 (zero at creation, kept between runs). Host-defined commands
// (ids above 30000) send every step to the host's procedure of event 155. The
// command exports check the command handle only and leave the error code alone.

/// A host-defined command with the id (above 30000) and title key in the window's
/// command list; null for a lower id, an id the window has, or a bad window (error
/// code 1).
GX_API GXHANDLE gxCreateCommand(GXHANDLE window, int id, const char16_t* titleKey);
/// Ends the command after the current message; 1, or 0 for a bad handle.
GX_API int gxCmdExit(GXHANDLE command);
/// A message box over the command's window captioned with the command's title; the
/// button id, or 0 for a bad handle.
GX_API int gxCmdMessage(GXHANDLE command, const char16_t* textKey, int boxType);
/// The text (or language key) shown beside the cursor of the command's window.
GX_API int gxCmdCursorText(GXHANDLE command, const char16_t* textKey);
/// Forgets the last click of the command's window, so the next click always counts.
GX_API int gxCmdResetLastPt(GXHANDLE command);

// =====================================================================================
// Rectangles
// =====================================================================================

/// A rectangle by centre, size and rotation (radians); filled gives it the drawing's
/// current fill colour. Null for a bad block.
GX_API GXHANDLE gxBlockAddRect(GXHANDLE block, double cx, double cy, double width, double height, double angle,
                               int filled);
/// An unrotated rectangle by its lower-left corner and size, with a corner radius
/// (0 for sharp corners).
GX_API GXHANDLE gxBlockAddRect2(GXHANDLE block, double x, double y, double width, double height, double radius,
                                int filled);
/// The rectangle's outline with straight corners: 4 or 8 points into xs, ys (room for
/// 8 each) and the bulge of the segment after each point (quarter arcs at rounded
/// corners). The point count; 0 when the handle is not a rectangle.
GX_API int gxRectGetPolyline(GXHANDLE rect, double* xs, double* ys, double* bulges);

// =====================================================================================
// Colour palette, XData buffer, camera library and fonts
// =====================================================================================
// The palette is the one the views draw palette colours with. Entry 0 (ByBlock) and
// entry 7 (the foreground) are not changed through these functions.

/// Sets palette entry 1-6 or 8-255 to the low bytes of the three values; 0 for
/// other indices.
GX_API int gxColorSetPalette(int index, int red, int green, int blue);
/// Reads a palette text file ("<default>" restores the built-in palette). A null or
/// empty name asks with a file dialog over the owner (an engine window or a host
/// widget); 0 when cancelled or unreadable, and with error code 1 when the dialog
/// cannot be shown for want of the host's QApplication. The file name used goes to
/// the property string register.
GX_API int gxColorLoadPalette(const char16_t* fileName, GXHANDLE owner);
/// Writes the palette as a text file of 256 lines; the file name used goes to the
/// property string register. A null or empty name gives 0 (there is no save dialog).
GX_API int gxColorSavePalette(const char16_t* fileName, GXHANDLE owner);
/// Parses a colour text (a name, "ByLayer", "ByBlock", an index, or "r,g,b"): an
/// RGB text gives is-RGB 1, index 0 and its channels; a palette colour is-RGB 0,
/// its index (256 ByLayer, 0 ByBlock) and the channels of its entry, the library's
/// foreground colour for ByBlock, ByLayer and 7. 0 for text that does not parse.
GX_API int gxColorToVal(const char16_t* text, int* isRgb, int* index, int* red, int* green, int* blue);
/// The palette index of a colour text; an RGB text gives the nearest entry (lowest
/// index on ties), text that does not parse 7.
GX_API int gxColorGetIndex(const char16_t* text);
/// A channel of an RGB text; 0 for a palette colour or text that does not parse.
GX_API int gxColorGetRed(const char16_t* text);
GX_API int gxColorGetGreen(const char16_t* text);
GX_API int gxColorGetBlue(const char16_t* text);
/// 1 when the text is an RGB text "r,g,b".
GX_API int gxColorIsRGB(const char16_t* text);

// The XData buffer: values go in and out one by one through the null-handle
// property ids 10901 (bool), 10902 (int), 10903 (double) and 10907 (text: a 16-bit
// count n+1, the n characters and a 0 character), each advancing the position.
/// A new zeroed 65536-byte engine buffer as the target; null (and no target) when
/// the last one was not cleared.
GX_API void* gxXDataBegin(void);
/// A host buffer of 65536 bytes as the target; 1 unless null.
GX_API int gxXDataSet(void* buffer);
/// Bytes written or read since the buffer was opened.
GX_API int gxXDataEnd(void);
/// Frees the engine buffer; position 0. Always 1.
GX_API int gxXDataClear(void);

/// Loads the camera grabber library from the engine's folder and initialises it
/// with the text (may be null); with showErrors an error box says why it failed.
/// Library properties 80-91 then describe the cameras and the connected one.
GX_API int gxTIS_InitLibrary(const char16_t* initText, int showErrors);
/// Disconnects the camera and unloads the library; 0 when it was not loaded.
GX_API int gxTIS_CloseLibrary(void);
/// Connects a camera by name ("<Dialog>": the library chooses; empty: the first)
/// and takes a first picture. The two values go to the library's connect hook.
GX_API int gxCameraConnect(const char16_t* deviceName, int value1, int value2);
/// Takes a picture from the connected camera.
GX_API int gxCameraShot(void);
/// Disconnects the camera; 0 when the library is not loaded.
GX_API int gxCameraDisconnect(void);

/// The fonts a text style may name (stroke-font files and TrueType families):
/// first entry, and the entry after one (null at the end). Properties 601-606 read
/// an entry (602 its font name).
GX_API GXHANDLE gxFontGetFirst(void);
GX_API GXHANDLE gxFontGetNext(GXHANDLE font);
/// The font name in a stroke-font file's header; empty when it cannot be read. The
/// same buffer serves every call.
GX_API const char16_t* gxFontGetName(const char16_t* path);
/// The character record of a code (0-65535) in a font; null when it has none.
GX_API GXHANDLE gxFontGetChar(GXHANDLE font, int code);
/// Registers a stroke font under a name (an empty name keeps the name in its
/// header) from a memory image of `size` bytes, a file, or one of the engine's own
/// font resources (module null); a name already registered is loaded again in its
/// slot, and with all 15 slots taken slot 0 (the default font) is replaced. The
/// registered font (owned by the engine), or null.
GX_API GXHANDLE gxFontAddBin(const char16_t* name, const void* image, long long size);
GX_API GXHANDLE gxFontAddFile(const char16_t* name, const char16_t* path);
GX_API GXHANDLE gxFontAddRes(const char16_t* name, void* module, int resourceId);

// =====================================================================================
// Painting texts into a window
// =====================================================================================
// Fonts for painting, and texts drawn from the paint event like the other paint
// functions. Texts use the paint text settings (library properties 141-150) and the
// window's paint font, or the default stroke font; a text smaller than 9 pixels on
// screen is drawn as character boxes.

/// A stroke font by name (an unknown name gives the default font), owned by the host
/// until gxPaint_FontClose.
GX_API GXHANDLE gxPaint_FontOpenGX(const char16_t* name);
/// A TrueType font by face name, bold and italic as asked.
GX_API GXHANDLE gxPaint_FontOpenTT(const char16_t* face, int bold, int italic);
/// Closes and frees a font opened above; 0 for any other handle. Select another
/// font in the windows that use it first.
GX_API int gxPaint_FontClose(GXHANDLE font);
/// Makes the font the window's paint font (kept after the paint).
GX_API int gxPaint_FontSelect(GXHANDLE window, GXHANDLE font);
/// A text at (x, y) with the paint text settings; alignment 1-8 places the point
/// on the text's box (1 bottom centre ... 4 middle centre ... 8 top right).
GX_API int gxPaint_DrawText(GXHANDLE window, double x, double y, const char16_t* text);
/// A text from the first point towards the second, stretched to reach it by its
/// height (fit mode 11) or its width factor (12). Always 0.
GX_API int gxPaint_DrawText2(GXHANDLE window, double x1, double y1, double x2, double y2, int fitMode,
                             const char16_t* text);
/// A text along a circle: side 0 outside counter-clockwise, otherwise inside
/// clockwise; alignment 0 starts, 1 centres, 2 ends the text at the start angle.
/// Always 0.
GX_API int gxPaint_DrawArcText(GXHANDLE window, const char16_t* text, double cx, double cy, double radius,
                               double startAngle, int side, double height, double widthFactor, int align);
/// The human-readable line under the last barcode added to a multipolygon, gap
/// heights below it; alignment 0-2 (left, centre, right) except for EAN codes,
/// whose digits go into their groups.
GX_API int gxPaint_DrawTextBC(GXHANDLE window, GXHANDLE unused, double gap, double height, int align,
                              const char16_t* text);
// =====================================================================================
// Spirals
// =====================================================================================

/// An Archimedean spiral about the centre out to the radius after `turns` turns
/// (0 to 100), clockwise when that flag is set, with one outer circle when
/// `outerCircle` is set. Null for a bad block (error code 1).
GX_API GXHANDLE gxBlockAddSpiral(GXHANDLE block, double cx, double cy, double radius, double turns, int clockwise,
                                 int outerCircle);

// =====================================================================================
// Bezier curves
// =====================================================================================

/// An empty Bezier curve; its vertices follow with gxBezierAddVer and it is
/// announced by gxBezierEnd. Null for a bad block (error code 1).
GX_API GXHANDLE gxBlockAddBezier(GXHANDLE block);
/// A vertex without handles, appended (previous null) or after the given vertex of
/// the curve. The new vertex, or null for a bad curve or vertex.
GX_API GXHANDLE gxBezierAddVer(GXHANDLE curve, GXHANDLE previous, double x, double y);
/// Sets a handle of the vertex: `which` 0 the one towards the previous vertex, 1 the
/// one towards the next; its length (0 or less: no handle) and direction (radians).
/// Other values of `which` change nothing. 1, or 0 for a bad curve or vertex.
GX_API int gxBezierSetVerPrm(GXHANDLE curve, GXHANDLE vertex, int which, double length, double angle);
/// Ends a curve built vertex by vertex: announces it once. 1, or 0 for a bad curve.
GX_API int gxBezierEnd(GXHANDLE curve);
// =====================================================================================
// Point buffers, multipolygons and hatch generation
// =====================================================================================
// A point buffer is a host-owned list of points with a bulge, a user value and
// flags per point; a multipolygon a host-owned set of polylines. Both live until the
// host deletes them or the library unloads. None of these exports sets the error
// code: a handle that is no live buffer or multipolygon only gives 0 (or null).
// Angles are radians, counter-clockwise positive; n is the number of segments of a
// full turn (8-512 for circles, 16-512 for arcs and ellipses). Every adding export
// leaves the number of points it appended in library property 131 (0 on failure);
// a list of new points joins the buffer without its first point when that repeats
// the buffer's last point.

GX_API GXHANDLE gxPaint_CreatePtbuf(void);
/// Frees the buffer (also one that gxPaint_ImageGetPtbuf returned).
GX_API int gxPaint_DeletePtbuf(GXHANDLE buffer);
GX_API int gxPaint_PtbufClear(GXHANDLE buffer);
/// 0 when (x, y) equals the last point exactly.
GX_API int gxPaint_PtbufAddPoint(GXHANDLE buffer, double x, double y, double bulge, double userValue, int flags);
GX_API int gxPaint_PtbufAddPoint2(GXHANDLE buffer, double x, double y);
/// The point at the angle and distance from the last point.
GX_API int gxPaint_PtbufAddPointP(GXHANDLE buffer, double angle, double distance);
GX_API int gxPaint_PtbufAddLine(GXHANDLE buffer, double x1, double y1, double x2, double y2);
GX_API int gxPaint_PtbufAddLineP(GXHANDLE buffer, double x, double y, double angle, double length);
GX_API int gxPaint_PtbufAddCircle(GXHANDLE buffer, double cx, double cy, double radius, int n);
/// The circle over a diameter.
GX_API int gxPaint_PtbufAddCircle2(GXHANDLE buffer, double x1, double y1, double x2, double y2, int n);
/// The circle through three points; flag must be 0.
GX_API int gxPaint_PtbufAddCircle3(GXHANDLE buffer, double x1, double y1, double x2, double y2, double x3,
                                   double y3, int flag, int n);
GX_API int gxPaint_PtbufAddArc(GXHANDLE buffer, double cx, double cy, double radius, double start, double sweep,
                               int n);
/// From the first point through the second to the third.
GX_API int gxPaint_PtbufAddArc3p(GXHANDLE buffer, double x1, double y1, double x2, double y2, double x3, double y3,
                                 int n);
/// Start point, start direction, end point.
GX_API int gxPaint_PtbufAddArcSDE(GXHANDLE buffer, double x1, double y1, double direction, double x2, double y2,
                                  int n);
/// Start point, start direction, sweep, radius.
GX_API int gxPaint_PtbufAddArcSDAR(GXHANDLE buffer, double x, double y, double direction, double sweep,
                                   double radius, int n);
/// The shorter arc between two points with a radius (clockwise with flag).
GX_API int gxPaint_PtbufAddArcSER(GXHANDLE buffer, double x1, double y1, double x2, double y2, double radius,
                                  int flag, int n);
/// The arc between two points with an arc length.
GX_API int gxPaint_PtbufAddArcSEL(GXHANDLE buffer, double x1, double y1, double x2, double y2, double length,
                                  int flag, int n);
/// The arc between two points with an included angle.
GX_API int gxPaint_PtbufAddArcSEA(GXHANDLE buffer, double x1, double y1, double x2, double y2, double angle, int n);
/// The arc between two points with a bulge.
GX_API int gxPaint_PtbufAddArcSEB(GXHANDLE buffer, double x1, double y1, double x2, double y2, double bulge, int n);
/// Centre, start point and a point giving the end direction (clockwise with flag).
GX_API int gxPaint_PtbufAddArcCSE(GXHANDLE buffer, double cx, double cy, double sx, double sy, double ex, double ey,
                                  int flag, int n);
/// Centre, start point and sweep.
GX_API int gxPaint_PtbufAddArcCSA(GXHANDLE buffer, double cx, double cy, double sx, double sy, double sweep, int n);
/// Centre, start point and chord length (0: a half circle; the long way or clockwise with flag).
GX_API int gxPaint_PtbufAddArcCSL(GXHANDLE buffer, double cx, double cy, double sx, double sy, double chord,
                                  int flag, int n);
/// Centre, radius, start and end angle (clockwise with flag).
GX_API int gxPaint_PtbufAddArcCRAA(GXHANDLE buffer, double cx, double cy, double radius, double start, double end,
                                   int flag, int n);
/// A sweep of 0 gives the whole ellipse.
GX_API int gxPaint_PtbufAddEllipse(GXHANDLE buffer, double cx, double cy, double rx, double ry, double rotation,
                                   double start, double sweep, int n);
/// The axis-parallel ellipse inscribed in the box of two corners.
GX_API int gxPaint_PtbufAddEllipse2(GXHANDLE buffer, double x1, double y1, double x2, double y2, int n);
/// A rectangle about its centre from its lower-left corner clockwise; a corner radius
/// gives chamfers for n below 16 and rounded corners from 16 up.
GX_API int gxPaint_PtbufAddRect(GXHANDLE buffer, double cx, double cy, double width, double height,
                                double rotation, double radius, int n);
GX_API int gxPaint_PtbufAddRect2(GXHANDLE buffer, double x1, double y1, double x2, double y2, double radius, int n);
/// One side from (x1, y1) to (x2, y2): mode 0 the rectangle lies on its left, 2 on its
/// right, 1 the side is its centre line; any other mode centres it on the first point.
GX_API int gxPaint_PtbufAddRect3(GXHANDLE buffer, double x1, double y1, double x2, double y2, double height,
                                 int mode, double radius, int n);
/// A band along the segment: mode 0 on its left, 2 on its right, else centred.
GX_API int gxPaint_PtbufAddWline(GXHANDLE buffer, double x1, double y1, double x2, double y2, double width,
                                 int mode, int roundCaps, int n);
GX_API int gxPaint_PtbufAddPtbuf(GXHANDLE buffer, GXHANDLE second);
/// Mode 0 first point, 1 next, 2 last, 3 previous; 0 past the end.
GX_API int gxPaint_PtbufGetPoint(GXHANDLE buffer, int mode, double* x, double* y);
/// As gxPaint_PtbufGetPoint with its own cursor; the outputs after y may be null.
GX_API int gxPaint_PtbufGetPoint2(GXHANDLE buffer, int mode, double* x, double* y, double* bulge,
                                  double* userValue, int* flags);
GX_API int gxPaint_PtbufMove(GXHANDLE buffer, double dx, double dy);
GX_API int gxPaint_PtbufRotate(GXHANDLE buffer, double cx, double cy, double angle);
GX_API int gxPaint_PtbufScale(GXHANDLE buffer, double cx, double cy, double sx, double sy);
GX_API int gxPaint_PtbufMirror(GXHANDLE buffer, double x1, double y1, double x2, double y2);
/// The destination becomes a copy of the source.
GX_API int gxPaint_PtbufCopy(GXHANDLE source, GXHANDLE destination);
/// A fitted curve through the source's points (fit types 0, 5, 6, 7, 99, 101, 102)
/// into the destination, or into the source itself when the destination is null.
GX_API int gxPaint_PtbufInterpolate(GXHANDLE source, int closed, GXHANDLE destination, int fitType,
                                    int resolution);

GX_API GXHANDLE gxPaint_CreateMpgon(void);
GX_API int gxPaint_DeleteMpgon(GXHANDLE mpgon);
GX_API int gxPaint_MpgonClear(GXHANDLE mpgon);
/// Adds a copy of the buffer's points as one polyline (library property 132 then
/// clears the buffer).
GX_API int gxPaint_MpgonAddPgon(GXHANDLE mpgon, GXHANDLE buffer);
/// The outlines of a text in a paint font with the paint text settings (library
/// properties 142-148); detail 0 gives one box per character, 1-10 the outlines.
GX_API int gxPaint_MpgonAddText(GXHANDLE mpgon, GXHANDLE font, double x, double y, const char16_t* text,
                                int detail);
/// The bars or modules of a barcode (symbology codes as gxBlockAddBarcode) with the
/// barcode settings of library properties 161-169.
GX_API int gxPaint_MpgonAddBarcode(GXHANDLE mpgon, int type, double x, double y, double width, double height,
                                   const char16_t* text);
GX_API int gxPaint_MpgonMove(GXHANDLE mpgon, double dx, double dy);
GX_API int gxPaint_MpgonRotate(GXHANDLE mpgon, double cx, double cy, double angle);
GX_API int gxPaint_MpgonScale(GXHANDLE mpgon, double cx, double cy, double sx, double sy);
GX_API int gxPaint_MpgonMirror(GXHANDLE mpgon, double x1, double y1, double x2, double y2);
/// The destination's polylines become copies of the source's; 0 when the source is
/// empty (the destination is emptied all the same).
GX_API int gxPaint_MpgonCopy(GXHANDLE source, GXHANDLE destination);
/// Appends to the destination the hatch lines inside the boundary's outlines, spacing
/// apart (above 0) at the angle, kept the line width clear of the outlines; 1 when at
/// least one line was made.
GX_API int gxPaint_HatchGen(GXHANDLE boundary, GXHANDLE destination, double spacing, double angle,
                            double lineWidth);
/// Replaces the polyline's vertices by the buffer's points; its closed flag stays.
GX_API int gxPlineFromPtbuf(GXHANDLE polyline, GXHANDLE buffer);
/// Replaces the polyline's vertices by the multipolygon's contours one after another.
GX_API int gxPlineFromMpgon(GXHANDLE polyline, GXHANDLE mpgon);

// Drawing them while a window paints (0 outside a paint).
/// Library property 132 clears the buffer after drawing.
GX_API int gxPaint_DrawPtbuf(GXHANDLE window, GXHANDLE buffer, int closed);
/// Filled with the selected brush, or as outlines; library property 133 clears the
/// multipolygon after drawing.
GX_API int gxPaint_DrawMpgon(GXHANDLE window, GXHANDLE mpgon, int fill, int stroke);
/// Every polyline as an open line (hatch lines).
GX_API int gxPaint_DrawHatch(GXHANDLE window, GXHANDLE mpgon);
/// A new buffer with the four corners of the image turned by the angle, as shares of
/// the turned picture's size: the clip outline for gxPaint_DrawImage.
GX_API GXHANDLE gxPaint_ImageGetPtbuf(GXHANDLE image, double angle);
// =====================================================================================
// Shapes
// =====================================================================================
// A shape (entity type 160) groups lines, polylines, circles, arcs, ellipses and
// rectangles into one entity handled about its own base point. The shape exports
// leave the error code alone; gxEntTransform checks its entity as the entity
// exports do.

/// Marks the current end of the block's entity list; the next gxBlockAddShape
/// takes what is appended after it. 1, or 0 for a bad block (error code 1).
GX_API int gxBlockBeginShape(GXHANDLE block);
/// Without a mark, an empty shape. With one, a shape of the lines, polylines,
/// circles, arcs, ellipses and rectangles appended since the mark, which leave the
/// block (other kinds stay); null when nothing was appended since the mark. The
/// mark is used up either way.
GX_API GXHANDLE gxBlockAddShape(GXHANDLE block);
/// A shape of copies of the selected lines, polylines, circles, arcs, ellipses and
/// rectangles; erase non-zero erases them and empties the selection. Null, and no
/// shape left behind, when none of them is selected.
GX_API GXHANDLE gxBlockAddShapeSel(GXHANDLE block, int erase);
/// Adds a copy of the entity to the shape (kinds other than the six a shape takes
/// are not copied); erase non-zero then erases the entity in any case. 0 unless the
/// first handle is a shape and the second an entity.
GX_API int gxShapeAddEnt(GXHANDLE shape, GXHANDLE entity, int erase);
/// Finishes a shape: its extents, and its base point at their centre with the
/// direction along +x.
GX_API int gxShapeEnd(GXHANDLE shape);
/// The shape's member entities in order; null at the end or for a handle that is
/// not a shape (or a member that is not one of its members).
GX_API GXHANDLE gxShapeGetFirstEnt(GXHANDLE shape);
GX_API GXHANDLE gxShapeGetLastEnt(GXHANDLE shape);
GX_API GXHANDLE gxShapeGetNextEnt(GXHANDLE shape, GXHANDLE member);
GX_API GXHANDLE gxShapeGetPrevEnt(GXHANDLE shape, GXHANDLE member);
/// Applies a transform list to a shape: its line, polyline and arc members and its
/// base and direction points move, other members stay. `transforms` points to the
/// caller's transform list (GxXformStack of shared/xml/xml_tran.h, as the SVG
/// import builds it). Other entities are left as they are with result 1; 0 for a
/// shape without a list or a handle that is not an entity (error code 1).
GX_API int gxEntTransform(GXHANDLE entity, const void* transforms);
// =====================================================================================
// Intersection, trim, extend, break, fillet and smooth connection
// =====================================================================================
// gxIntersection and the gxEnt exports check their entity handles (error code 1 and
// 0 or null; of two entities only the second one's check sets the code). The
// intersection buffer and the fillet points are library-wide: read them right after
// the call that filled them.

/// One piece of a smooth connection, and the edge records a connection joins:
/// kind 1 a straight segment, 0 a circular arc with its centre and direction
/// (clockwise 1 when it runs clockwise from start to end). The host fills two
/// records (`next` is not read); a result is a chain allocated by the library.
typedef struct GxConnEdge {
  unsigned char kind;
  double x1, y1;  // start
  double x2, y2;  // end
  double cx, cy;  // centre (arcs)
  unsigned char clockwise;
  struct GxConnEdge* next;
} GxConnEdge;

/// Intersects two lines, polylines, circles, arcs, construction lines, ellipses or
/// rectangles into the intersection buffer; mode 1 makes the first entity
/// unbounded, 2 the second. The number of points (0 for other kinds, which leave
/// the buffer as it was).
GX_API int gxIntersection(GXHANDLE entity1, GXHANDLE entity2, int mode);
/// Point `index` of the intersection buffer: 1, or 0 with x = y = 0 past the count.
GX_API int gxInterGetPoint(int index, double* x, double* y);
/// Breaks a line, polyline, circle, arc, ellipse or rectangle at (x, y) when that
/// lies on it within the tolerance; the pieces replace it (one undo step). erase
/// also clears the selection; otherwise select clears it; with select the pieces
/// are then selected. The first piece, or null (an entity that may not be erased
/// is refused).
GX_API GXHANDLE gxEntBreak(GXHANDLE entity, double x, double y, double tolerance, int select, int erase);
/// Moves the end (else the start) of a line or polyline onto a boundary line (taken
/// as infinite with `infinite` non-zero) within 100 times its length; the new point
/// is the intersection buffer's only point. 1, or 0 when nothing was reached.
GX_API int gxEntExtend(GXHANDLE entity, GXHANDLE boundary, int infinite);
/// Sets the two lines P1-P2 and P3-P4 whose corner gxFillet rounds; 0 when parallel.
GX_API int gxFilletSetLines(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                            double y4);
/// Rounds the corner with the radius, or (radius <= 0) with the radius whose arc
/// passes at `distance` from the corner, or whose tangents are `tangentLength`
/// long. 0 before gxFilletSetLines or when the arc does not fit.
GX_API int gxFillet(double radius, double distance, double tangentLength);
/// Fillet point 0-6: far end of line 1, tangent point on line 1, middle of the arc,
/// tangent point on line 2, far end of line 2, the corner (5 and 6).
GX_API int gxFilletGetPoint(int index, double* x, double* y);
/// Joins the end of edge 1 to the start of edge 2 tangentially (arc, line, arc, or
/// one line when they lie in line), with `radius` and else `radius2`. The chain of
/// pieces, which the host frees with gxEdgeSmoothConnRelease, or null.
GX_API GxConnEdge* gxEdgeSmoothConn(const GxConnEdge* edge1, const GxConnEdge* edge2, double radius,
                                    double radius2);
/// Frees a chain from gxEdgeSmoothConn (at most 100 pieces). 1, or 0 with error
/// code 1 for a pointer that is not a live chain.
GX_API int gxEdgeSmoothConnRelease(GxConnEdge* chain);
/// The smooth connection of two lines or arcs as a new plain polyline in the
/// first entity's block (arc pieces as bulges), or null.
GX_API GXHANDLE gxEntSmoothConn(GXHANDLE entity1, GXHANDLE entity2, double radius, double radius2);
/// Adds the fillet arc of the radius between two entities of the block (lines,
/// open polylines, circles, arcs) and trims them to it; null when there is none.
GX_API GXHANDLE gxBlockAddFillet(GXHANDLE block, GXHANDLE entity1, GXHANDLE entity2, double radius);

// =====================================================================================
// Multi-lines, road plans and 3D faces
// =====================================================================================
// The adds check their block (error code 1 and null for a bad one); the other
// gxMline and gxRPlan exports leave the error code alone and answer 0 or null for
// a handle of the wrong kind, or a vertex of another entity.

/// An empty multi-line (entity type 127) with the drawing's current multi-line
/// style, scale and justification; the fit type is taken when 0 (lines and arcs),
/// 5, 6 (quadratic, cubic B-spline) or 101 (rounded corners). No undo step.
GX_API GXHANDLE gxBlockAddMline(GXHANDLE block, int fitType, int closed);
/// A 3D face (type 126) of three corners; the fourth equals the third. Bits 0-3 of
/// the edge flags hide edges 1-4 (corner 0 to 1, 1 to 2, 2 to 3 or 0, 3 to 0).
GX_API GXHANDLE gxBlockAddFace(GXHANDLE block, int edgeFlags, double x1, double y1, double z1, double x2, double y2,
                               double z2, double x3, double y3, double z3);
/// A 3D face of four corners.
GX_API GXHANDLE gxBlockAddFace4(GXHANDLE block, int edgeFlags, double x1, double y1, double z1, double x2, double y2,
                                double z2, double x3, double y3, double z3, double x4, double y4, double z4);
/// An empty road plan (type 141); its vertices follow through gxRPlanAddVer. No
/// undo step.
GX_API GXHANDLE gxBlockAddRPlan(GXHANDLE block);
/// Clears the selection, then selects and numbers (user keys 1, 2, ...) the chain
/// of lines and arcs of the block that starts at the entity, each next member
/// touching the last one's start, else its end, within 0.01. Always null.
GX_API GXHANDLE gxBlockAddRPlan2(GXHANDLE block, GXHANDLE entity);

/// Appends a vertex (null previous) or inserts one after the given vertex.
GX_API GXHANDLE gxMlineAddVer(GXHANDLE mline, GXHANDLE previous, double x, double y);
/// Appends a vertex at base + distance (cos angle, sin angle); null base: the last vertex.
GX_API GXHANDLE gxMlineAddVerDir(GXHANDLE mline, GXHANDLE base, double angle, double distance);
/// Deletes the vertex (the only vertex is refused; a closed pair left with one
/// vertex opens). 1 or 0.
GX_API int gxMlineDeleteVer(GXHANDLE mline, GXHANDLE vertex);
GX_API GXHANDLE gxMlineGetFirstVer(GXHANDLE mline);
GX_API GXHANDLE gxMlineGetLastVer(GXHANDLE mline);
GX_API GXHANDLE gxMlineGetNextVer(GXHANDLE mline, GXHANDLE vertex);
GX_API GXHANDLE gxMlineGetPrevVer(GXHANDLE mline, GXHANDLE vertex);
/// Vertex number index counted from 0, or null.
GX_API GXHANDLE gxMlineGetVer(GXHANDLE mline, int index);
/// The first vertex strictly within the tolerance of (x, y) in x and in y.
GX_API GXHANDLE gxMlineGetVerPt(GXHANDLE mline, double x, double y, double tolerance);
/// Reverses the vertex order; arcs (lines-and-arcs fit) and corner radii keep their place.
GX_API int gxMlineReverse(GXHANDLE mline);
/// Remembers the multi-line; always 0.
GX_API int gxMlineGetSeg(GXHANDLE mline);

/// Appends an intersection point without a curve; the stations follow at the next
/// query or redraw.
GX_API GXHANDLE gxRPlanAddVer(GXHANDLE rplan, double x, double y);
/// Deletes the vertex (curves that no longer fit are removed); null deletes every
/// vertex. The only vertex is refused.
GX_API int gxRPlanDeleteVer(GXHANDLE rplan, GXHANDLE vertex);
GX_API GXHANDLE gxRPlanGetFirstVer(GXHANDLE rplan);
GX_API GXHANDLE gxRPlanGetLastVer(GXHANDLE rplan);
GX_API GXHANDLE gxRPlanGetNextVer(GXHANDLE rplan, GXHANDLE vertex);
GX_API GXHANDLE gxRPlanGetPrevVer(GXHANDLE rplan, GXHANDLE vertex);
GX_API GXHANDLE gxRPlanGetVer(GXHANDLE rplan, int index);
/// Moves a road-plan vertex; 0 (and the vertex left where it was) when a curve or
/// a straight would no longer fit.
GX_API int gxRPlanSetPos(GXHANDLE vertex, double x, double y);
/// Gives an inner vertex the curve of radius R with transition lengths L1 and L2
/// (R = 0 removes it); 0 and no change when it does not fit between its straights.
GX_API int gxRPlanSetCurve(GXHANDLE vertex, double radius, double l1, double l2);
/// Point, direction (radians) and side (0 straight, 1 left curve, -1 right curve)
/// at a station; 0 outside the alignment. Each output may be null.
GX_API int gxRPlanGetPoint(GXHANDLE rplan, double station, double* x, double* y, double* direction, int* side);
/// Nearest point of the drawn centre line, its station and the distance to it; 0
/// when the road plan draws no line. Each output may be null.
GX_API int gxRPlanGetDist(GXHANDLE rplan, double x, double y, double* footX, double* footY, double* station,
                          double* distance);
/// Writes one line per vertex, "x, y, R, L1, L2" with three decimals; 0 when the
/// file cannot be created.
GX_API int gxRPlanWriteCSV(GXHANDLE rplan, const char16_t* fileName);

// =====================================================================================
// Property window
// =====================================================================================
// A grid of the selected entities' properties (or, with nothing selected, of the
// drawing, the shown block and the view) in a child widget of the host, with a list
// of the selected entity types on top. Attach it to a view window with gxWndSetProps
// (null detaches it); the view window refreshes it after selection, block, entity
// and view changes. Property 11002 (bool) shows or hides it, 11003 (double, strictly
// between 0.2 and 0.8) is the share of the name column; a put of a share outside that
// range keeps the old one and still returns 1.

/// A new property window in the parent widget (a host widget or an engine window);
/// without one the object has no window and the exports below but gxDeleteProps
/// refuse it.
GX_API GXHANDLE gxCreateProps(GXHANDLE parent);
/// Destroys the window and frees the object: 1, or 0 for a bad handle.
GX_API int gxDeleteProps(GXHANDLE props);
/// Moves and lays out the window (nothing while hidden): 1, or 0 for a bad handle
/// or a window the host has destroyed.
GX_API int gxPropsResize(GXHANDLE props, int x, int y, int width, int height);
/// Reads the rows again from the attached view window's selection (`full` non-zero)
/// or only their values: 1, or 0 as gxPropsResize.
GX_API int gxPropsUpdate(GXHANDLE props, int full);

// ---- Hatches and shape fills ----------------------------------------------------------
// A hatch fills closed loops solid or with the lines of a pattern: families of
// parallel lines given as pattern-line text ("angle, origin x, origin y, shift,
// spacing[, dash, ...]" per line, angles in degrees), read by name from a pattern
// file (a bare file name is looked up in the library's folder, whose hatches.pat
// holds the standard patterns), or built family by family. Its lines are taken out
// through gxExpEntity, one two-point polyline per dash.

/// A hatch with the pattern `nameOrText` of the pattern file (made solid when the
/// file has none), or, with an empty file name, with the pattern-line text itself
/// (a text of at most 2 characters: solid). A scale above 0 and the angle (radians)
/// are taken. The selected polylines, circles, arcs, ellipses and rectangles become
/// its boundary entities: it then follows them when they change. Recorded as added
/// in an open undo group; null with error code 1 for a block that is not one.
GX_API GXHANDLE gxBlockAddHatch(GXHANDLE block, const char16_t* file, const char16_t* nameOrText, double scale,
                                double angle);
/// Fills the first selected shape with polylines through scan-line paths `spacing`
/// apart at `angle`; the new shape holding them, or null (no shape selected, a
/// spacing below 0.001, nothing inside).
GX_API GXHANDLE gxBlockAddHatchShape(GXHANDLE block, double spacing, double angle);
/// The same with a mode: 1 single line parts, 2 polylines through the paths, 3 one
/// two-point polyline per scan-line span.
GX_API GXHANDLE gxBlockAddHatchShape2(GXHANDLE block, double spacing, double angle, int mode);
/// Pattern from a file (by name) or pattern-line text ("SOLID" in any case: solid,
/// scale and angle untouched), then scale (when above 0) and angle, and the hatch's
/// lines are generated anew. Both texts empty keep the pattern. 1, or 0 when the
/// pattern cannot be read.
GX_API int gxHatchSetPattern(GXHANDLE hatch, const char16_t* file, const char16_t* nameOrText, double scale,
                             double angle);
/// Starts a pattern of up to 100 families; the families given so far are dropped.
GX_API int gxHatchPatStart(GXHANDLE hatch);
/// One family: angle in radians, origin, shift along the lines, spacing, and
/// `dashCount` (0..8) of the eight dash values. 0 after 100 families, for a bad
/// dash count or without gxHatchPatStart.
GX_API int gxHatchPatLine(GXHANDLE hatch, double angle, double originX, double originY, double shift, double spacing,
                          int dashCount, double dash1, double dash2, double dash3, double dash4, double dash5,
                          double dash6, double dash7, double dash8);
/// Ends the pattern; with at least one family the hatch is no longer solid. Its
/// lines follow at the hatch's next update.
GX_API int gxHatchPatEnd(GXHANDLE hatch);
/// Starts a new boundary (room for 32000 points and 1000 loops); an associative
/// hatch lets go of its boundary entities.
GX_API int gxHatchBoundStart(GXHANDLE hatch);
/// Appends a point to the current loop; 0 when it repeats the previous point, when
/// 32000 points are there or outside gxHatchBoundStart ... gxHatchBoundEnd.
GX_API int gxHatchBoundPoint(GXHANDLE hatch, double x, double y);
/// A line or arc is queued for the end of the loop (result 0); a circle (64 points)
/// or a rectangle becomes a loop of its own (1). Error code 1 for a handle that is
/// not an entity.
GX_API int gxHatchBoundEntity(GXHANDLE hatch, GXHANDLE entity);
/// Ends the current loop: queued lines and arcs are chained end to end into it
/// (result 1 when they chained); a loop of points gives 0 and is ended all the same.
GX_API int gxHatchBoundEndLoop(GXHANDLE hatch);
/// Finishes the boundary; a loop not ended is not part of the hatch.
GX_API int gxHatchBoundEnd(GXHANDLE hatch);
/// Boundary point `index` over all loops; 0 past the point count.
GX_API int gxHatchGetPoint(GXHANDLE hatch, int index, double* x, double* y);
/// Number of points of loop `index`; 0 past the loop count.
GX_API int gxHatchGetLoopSize(GXHANDLE hatch, int index);
/// Boundary entities of an associative hatch: next 0 the first, next 1 the one
/// after the last returned. Null at the end and for a hatch that is not associative.
GX_API GXHANDLE gxHatchGetEnt(GXHANDLE hatch, int next);
// =====================================================================================
// Arrows, point arrays and camera-view frames
// =====================================================================================

/// A filled-outline arrow from (x1, y1) to its tip at (x2, y2), with the default
/// shaft and spike sizes (fractions of its length). Recorded for undo, not
/// announced. Null for a bad block (error code 1).
GX_API GXHANDLE gxBlockAddArrow(GXHANDLE block, double x1, double y1, double x2, double y2);
/// The frame (left, bottom, width, height) in which the view shows the camera's
/// picture. Null for a bad block (error code 1) or unless both sizes are above 0.
/// Neither recorded for undo nor announced.
GX_API GXHANDLE gxBlockAddCamview(GXHANDLE block, double left, double bottom, double width, double height);
/// A point array whose points (x, y and a value z, three numbers a line) are read
/// from the text file, with a progress box over the parent (an engine window, a
/// host window or null). The array is added even when the file gives no point;
/// then, and when lines were skipped for bad or missing numbers, gxGetErrorStr
/// says so (the error code stays 0). Null for a bad block (error code 1) or a null
/// file name.
GX_API GXHANDLE gxBlockAddPtArray(GXHANDLE block, const char16_t* fileName, GXHANDLE parent);

// =====================================================================================
// Block references and attributes
// =====================================================================================
// A block reference places a named block (model space, a layout or another named
// block) at an insertion point with X and Y scales and a rotation (radians), and may
// repeat it as rows and columns (entity properties 5531-5544). A reference whose
// block would reach the reference's own block, directly or through other
// references, is refused (null). A reference to a block with attribute definitions
// carries one attribute per definition, with the definition's default value.

/// A reference to the block record in the block, uniformly scaled; announced to the
/// host (event 132). Null for a bad handle (error 1), a record of another drawing or
/// a block that would reference itself.
GX_API GXHANDLE gxBlockAddBlockRef(GXHANDLE block, GXHANDLE blockRecord, double x, double y, double scale,
                                   double rotation);
/// The same with only the block's persistent id stored: the reference is bound when
/// the drawing finishes loading (a load through a file, memory or a plug-in), and
/// erased then when no block has that id. Id 0 creates nothing.
GX_API GXHANDLE gxBlockAddBlockRefID(GXHANDLE block, int blockId, double x, double y, double scale,
                                     double rotation);
/// The same with the id as hexadecimal text of 1 to 16 digits.
GX_API GXHANDLE gxBlockAddBlockRefIDH(GXHANDLE block, const char16_t* blockId, double x, double y, double scale,
                                      double rotation);
/// Appends an attribute (tag upper-cased, blanks as "_"); one without a definition
/// in the block goes at the next synchronisation (gxDrwUpdateBlkRefs).
GX_API GXHANDLE gxBlkRefAddAtt(GXHANDLE blockRef, const char16_t* tag, const char16_t* value);
GX_API GXHANDLE gxBlkRefGetFirstAtt(GXHANDLE blockRef);
/// The attribute after `attribute` of the same reference, or null.
GX_API GXHANDLE gxBlkRefGetNextAtt(GXHANDLE blockRef, GXHANDLE attribute);
/// The attribute with the tag (compared ignoring case), or null.
GX_API GXHANDLE gxBlkRefGetAtt(GXHANDLE blockRef, const char16_t* tag);
/// The attribute's value (at most 7999 characters, valid until the next call that
/// returns a text), or "###" for a missing tag or a bad reference.
GX_API const char16_t* gxBlkRefGetAttVal(GXHANDLE blockRef, const char16_t* tag);
/// Sets the value of the attribute with the tag; 0 when there is none or the value
/// is null.
GX_API int gxBlkRefPutAttVal(GXHANDLE blockRef, const char16_t* tag, const char16_t* value);
/// The first reference of the block (to `blockFilter` unless null) whose attribute
/// `tag` holds `value` (any value when empty); with `select` non-zero every such
/// reference is selected.
GX_API GXHANDLE gxBlockGetBlkRefByTag(GXHANDLE block, GXHANDLE blockFilter, const char16_t* tag,
                                      const char16_t* value, int select);

// =====================================================================================
// External references
// =====================================================================================
// An external reference shows another drawing file's model space placed, scaled and
// turned (entity properties 5841-5848). Every file is read once for the whole
// process and shared by the references to it (paths compared ignoring case); a
// file that shows itself, directly or through other files, stays unloaded. A
// drawing loaded with a window reads every external drawing again and reports those
// that fail; windows check the files every 5 seconds and read changed ones again.

/// An external reference of the file in the block; the file is not read here (it
/// is read by gxDrwLoad with a window, or gxXrefReloadAll). Null for a bad block
/// (error 1) or an empty path.
GX_API GXHANDLE gxBlockAddXref(GXHANDLE block, const char16_t* path, double x, double y, double scaleX,
                               double scaleY, double rotation);
/// Reads every external drawing again; the number that failed.
GX_API int gxXrefReloadAll(void);
/// Reads again the external drawings whose files changed; their number.
GX_API int gxXrefReloadChanged(void);
/// The number of external drawings the process holds.
GX_API int gxXrefCount(void);

// =====================================================================================
// Paper-space viewports
// =====================================================================================
// A viewport is a rectangle on a paper layout that shows model space: its centre
// shows the view centre at the view scale (model units per paper unit), the model
// turned by minus the view angle (radians). Entity properties 5703-5717.

/// A viewport on the layout from (left, bottom) sized width x height; a scale not
/// above 0 fits model space's extents (102 percent). Null for a bad handle (error 1)
/// or a block that is not a paper layout.
GX_API GXHANDLE gxBlockAddViewport(GXHANDLE block, double left, double bottom, double width, double height,
                                   double centreX, double centreY, double scale, double angle);
/// The view centre, scale (kept when not above 0) and angle.
GX_API int gxVportSetView(GXHANDLE viewport, double x, double y, double scale, double angle);
/// Layer records of the viewport: 1 removes all, 2 adds the layer's (once, with the
/// layer's state), 3 removes the layer's (0 when there was none), 4 makes the
/// viewport answer every layer property read or written (a layer without a record
/// answers 0) until any other command ends it or the viewport goes. 0 for commands
/// other than 1-5.
GX_API int gxVportLayerCmd(GXHANDLE viewport, int command, GXHANDLE layer);
/// Opens the layer manager of the window's drawing on the viewport's layer records:
/// visibility, colours, linetype and lineweight of a layer with a record are the
/// viewport's own; a double click in the first column adds or removes a record.
/// 1 when the dialog ended with OK; 0 when cancelled, for a bad window handle, or
/// for anything but a live viewport of the window's drawing (error code 1).
GX_API int gxVportLayerDlg(GXHANDLE viewport, GXHANDLE window);
// TIN surface
// =====================================================================================
// The engine holds one triangulated surface (points with elevations, triangles, a
// boundary, isolines) shared by every drawing and window; these functions take no
// model handle. Point, triangle, isoline and vertex handles are checked: a null,
// deleted or foreign one gives the empty result (null, 0, false). Functions that
// take a window remember it as the last window and set error code 0 for a live
// window and 1 otherwise; the others leave the error code alone. File names are
// paths; a null or empty name, or "<Dialog>", asks with a file dialog when a window
// offers one, else fails.

/// A new point (no name, type 0), numbered with the next point number.
GX_API GXHANDLE gxTIN_AddPoint(double x, double y, double z);
/// A new point with a name (1 to 99 characters, else none), a note and a type (0-255).
GX_API GXHANDLE gxTIN_AddPoint2(double x, double y, double z, const char16_t* name, const char16_t* note, int type);
GX_API GXHANDLE gxTIN_GetFirstPoint(void);
GX_API GXHANDLE gxTIN_GetNextPoint(GXHANDLE point);
/// The first point with that number, or null.
GX_API GXHANDLE gxTIN_GetPointI(int number);
/// The point with the smallest |dx| + |dy| (the earlier of equals); null for no point.
GX_API GXHANDLE gxTIN_GetNearPoint(double x, double y);
/// Deletes a point with its triangles (a boundary through it is removed); 1 or 0.
GX_API int gxTIN_DelPoint(GXHANDLE point);
/// Deletes every point within the tolerance (in x and y) of an earlier one; the count.
GX_API int gxTIN_DelDupPoints(double tolerance);
/// Reads points from a text file, "x y z [name]" a line; the number of points added.
GX_API int gxTIN_LoadPoints(const char16_t* fileName, GXHANDLE window);
/// A triangle over three points of the TIN; null for a bad or repeated point.
GX_API GXHANDLE gxTIN_AddTrian(GXHANDLE p1, GXHANDLE p2, GXHANDLE p3);
/// The same by point numbers; null when a number names no point.
GX_API GXHANDLE gxTIN_AddTrianI(int n1, int n2, int n3);
GX_API GXHANDLE gxTIN_GetFirstTrian(void);
GX_API GXHANDLE gxTIN_GetNextTrian(GXHANDLE triangle);
GX_API int gxTIN_DelTrian(GXHANDLE triangle);
/// Deletes the triangles a drawing's polyline entity cuts through; the count (0 for
/// any other handle).
GX_API int gxTIN_DelTriansByPline(GXHANDLE polyline);
/// Triangulates the points inside the boundary (triangles there are replaced); 1 or 0.
GX_API int gxTIN_Triangulate(void);
/// Turns every triangle clockwise; 1.
GX_API int gxTIN_NormTrians(void);
/// Recomputes triangle planes and extents; 1.
GX_API int gxTIN_Update(void);
/// Removes points, triangles, fill bands and the boundary (isolines stay); 1.
GX_API int gxTIN_Clear(void);
/// 1 and the elevation (when z is given) where a triangle holds (x, y) strictly
/// inside; 0 elsewhere, z untouched.
GX_API int gxTIN_GetZ(double x, double y, double* z);
/// Crossings of the segment with the triangle edges, by distance; the count.
GX_API int gxTIN_InterLine(double x1, double y1, double x2, double y2);
/// Crossing `index` of the last gxTIN_InterLine; 0 and zeros outside the count.
GX_API int gxTIN_InterGetPoint(int index, double* x, double* y, double* z);
/// Appends a point to the host's boundary outline; 0 for a bad point or one at the
/// last outline point.
GX_API int gxTIN_BndAddPoint(GXHANDLE point);
/// Makes the outline the boundary; 0 unless it has 3 to 9,999 points and runs
/// clockwise (the TIN is then left without boundary).
GX_API int gxTIN_BndUpdate(void);
/// Empties the outline and removes the boundary; 1.
GX_API int gxTIN_BndClear(void);
/// Boundary point `index`; -1 the last; null past the count or for no boundary.
GX_API GXHANDLE gxTIN_BndGetPoint(int index);
/// Traces the boundary round the points, looking at most `distance` ahead (0: no
/// limit); 1 when it closed.
GX_API int gxTIN_BndAuto(double distance, GXHANDLE window);
/// Moves the boundary points and the points inside; the number moved.
GX_API int gxTIN_BndOffset(double dx, double dy, double dz);
/// Saves the part inside the boundary (".xml": LandXML, else a TIN file); 1 or 0.
GX_API int gxTIN_BndFileSave(const char16_t* fileName, GXHANDLE window);
/// Makes the isolines anew from the triangles; their number.
GX_API int gxTIN_GenIsolines(void);
GX_API GXHANDLE gxTIN_GetFirstIso(void);
GX_API GXHANDLE gxTIN_GetNextIso(GXHANDLE isoline);
/// Elevation of an isoline; 0 for a bad one.
GX_API double gxTIN_IsoGetHeight(GXHANDLE isoline);
GX_API int gxTIN_IsoIsClosed(GXHANDLE isoline);
GX_API int gxTIN_IsoGetNumVers(GXHANDLE isoline);
GX_API GXHANDLE gxTIN_IsoGetFirstVer(GXHANDLE isoline);
/// The vertex after `vertex` on the isoline; null at the end or for a bad handle.
GX_API GXHANDLE gxTIN_IsoGetNextVer(GXHANDLE isoline, GXHANDLE vertex);
/// 1 and the vertex position; 0 and zeros for a bad vertex.
GX_API int gxTIN_IsoGetVerXY(GXHANDLE vertex, double* x, double* y);
/// Places the height labels of an isoline; their number (1 to 3, 0 for a bad one).
GX_API int gxTIN_IsoMakeLabels(GXHANDLE isoline);
/// Label `index` of the last gxTIN_IsoMakeLabels: anchor, angle (radians) and
/// alignment (0 left, 1 centre, 2 right); 0 and zeros outside the count.
GX_API int gxTIN_GetIsoLabel(int index, double* x, double* y, double* angle, int* alignment);
/// Builds the window's colour fill picture with the band step and pixel size; 0 for
/// a bad window, sizes not above 0, or when the engine cannot build fill pictures.
GX_API int gxTIN_GenFill(GXHANDLE window, double bandStep, double pixelSize);
/// Loads a ".tot" survey text (replacing the TIN) or a TIN file (appended); 1 or 0.
GX_API int gxTIN_FileLoad(const char16_t* fileName, GXHANDLE window);
/// Saves the TIN (".xml": LandXML 1.1, else a TIN file); 1 or 0.
GX_API int gxTIN_FileSave(const char16_t* fileName, GXHANDLE window);

// =====================================================================================
// Image records: pixels, palette and whole-picture operations
// =====================================================================================
// The first argument is an image record (gxDrwAddImage...). Pixels are addressed by
// column and stored row (row 0 is the bottom row of a picture stored bottom-up);
// anything out of range, a record without a picture or a picture of another depth
// gives 0 and changes nothing. None of these marks the drawing changed or redraws.

/// Palette entry `index` (below 2, 16 or 256 for 1, 4 and 8-bit pictures) as 0-255.
GX_API int gxImageGetPalColor(GXHANDLE image, int index, int* red, int* green, int* blue);
/// Stores the low byte of each value in palette entry `index`.
GX_API int gxImageSetPalColor(GXHANDLE image, int index, int red, int green, int blue);
/// 8-bit pictures: the pixel's palette index.
GX_API int gxImageGetPixelI(GXHANDLE image, int column, int row, int* value);
GX_API int gxImageSetPixelI(GXHANDLE image, int column, int row, int value);
/// 24-bit pictures: the pixel's colour.
GX_API int gxImageGetPixelRGB(GXHANDLE image, int column, int row, int* red, int* green, int* blue);
GX_API int gxImageSetPixelRGB(GXHANDLE image, int column, int row, int red, int green, int blue);
/// The target's picture becomes a width x height 24-bit resampling (nearest pixel)
/// of the quadrilateral (x1, y1)..(x4, y4) of the source's 24 or 32-bit picture, in
/// source pixels; outside the source is white. 0 for sizes below 2.
GX_API int gxImageCopyQuad(GXHANDLE target, GXHANDLE source, int width, int height, double x1, double y1,
                           double x2, double y2, double x3, double y3, double x4, double y4);
/// 1 grey, 2 mirror left-right, 3 mirror top-bottom, 4 half turn (2-4 need the image
/// library). Always 0.
GX_API int gxImageProc(GXHANDLE image, int operation);
/// The record's picture becomes a copy of an engine picture; 0 for anything else.
GX_API int gxImageLoadDIB(GXHANDLE image, const void* picture);
/// Names the record's file (at most 255 characters) and reads its pixels: BMP always,
/// other formats while the image library is loaded. Without a file the open
/// question answers as cancelled (0, record unchanged).
GX_API int gxImageLoad(GXHANDLE image, const char16_t* file, GXHANDLE window);
/// The record's picture becomes the connected camera's last frame; 0 without one.
GX_API int gxImageLoadCamera(GXHANDLE image);

#endif
