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
/// offset from the paper edge by millimetres.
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
/// with library property 23. 1 with the text in the string register on OK.
GX_API int gxDgGetValue(GXHANDLE parent, int x, int y, const char16_t* title, const char16_t* label);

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

#endif
