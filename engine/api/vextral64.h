// Public interface of the Vextral64 CAD engine: flat functions over opaque handles.
// Text crosses the interface as NUL-terminated UTF-16 (char16_t). Every function
// checks its handles and reports failure through its result and the engine error
// code, which gxGetErrorCode reads; no exception leaves the library. A string result
// points into an engine-owned buffer that stays valid until the next call that
// writes the same buffer; copy it before the next call.
#ifndef VEXTRAL64_H
#define VEXTRAL64_H

// The one export macro: the library is built with hidden visibility, so only what
// carries it is exported.
#define GX_API extern "C" __attribute__((visibility("default")))

/// An engine object: drawing, window, table record, entity, vertex, event record...
typedef void* GXHANDLE;
/// A host procedure for an engine event; its argument is the event record.
typedef void (*GXEVENTPROC)(GXHANDLE eventRecord);

// ---- Error state -------------------------------------------------------------------
/// The error code of the last reporting call (0: no error, 1: wrong type of object,
/// 2: string tag not found, 3: cancelled, 4: wrong file name, 5: load error,
/// 6: save error).
GX_API int gxGetErrorCode();
/// The stored failure message (at most 254 characters) or the text of the error
/// code; also copied into the property string register.
GX_API const char16_t* gxGetErrorStr();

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
/// Appends a key and text; an existing key keeps being found first. Always 1.
GX_API int gxStrAdd(const char16_t* key, const char16_t* text);
/// Loads a language file (a bare name is looked for in the language folder).
GX_API int gxStrFileLoad(const char16_t* fileName);
/// Saves the whole table as a language file with a language name.
GX_API int gxStrFileSave(const char16_t* fileName, const char16_t* languageName);

// ==== Grids and quadrilaterals =========================================================
// Host-owned mapping objects. Their exports answer 0 (or null) for a bad handle and
// leave the error code alone. Grid properties 1882-1889 are read with gxPropGet*.

/// A new grid, not set.
GX_API GXHANDLE gxGridCreate();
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
GX_API GXHANDLE gxQuadCreate();
GX_API int gxQuadDelete(GXHANDLE quad);
/// Refused (0, corners kept) unless the corners make a convex quadrilateral whose
/// sides are all longer than the geometry tolerance.
GX_API int gxQuadSet(GXHANDLE quad, double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                     double y4);
GX_API int gxQuadTransUVtoXY(GXHANDLE quad, double u, double v, double* x, double* y);
GX_API int gxQuadTransXYtoUV(GXHANDLE quad, double x, double y, double* u, double* v);
/// 1 for a point inside or on the boundary.
GX_API int gxQuadContains(GXHANDLE quad, double x, double y);

#endif
