#pragma once
// The view window's operations on the engine's one triangulated surface: each
// checks what it needs, asks its questions, runs the model's operation, reports
// and brings the window up to date. The one-shot ids of the surface and the
// window slots of the surface exports lead here.

#include <string>
#include <string_view>

class GxWindow;

namespace gx::tinops {

void Triangulate(GxWindow& w);
/// Regenerates the isolines under a progress window; the number made. Neither
/// reports nor redraws.
int GenerateIsolines(GxWindow& w);
/// The fill picture's file beside a surface file (extension "bri"); empty when
/// the name takes none.
std::u16string FillFileOf(std::u16string_view tinFile);
/// While a step triangulation runs every key is taken (true); otherwise false.
bool StepKey(GxWindow& w, int vk, bool shift, bool ctrl);
bool AutoBoundary(GxWindow& w, double distance);
void ClearBoundary(GxWindow& w);
void DeletePointsByBoundary(GxWindow& w);
void DeleteTrianglesByBoundary(GxWindow& w);
void DeleteAllTriangles(GxWindow& w, bool silent);
void Clear(GxWindow& w);
int DeleteDuplicatePoints(GxWindow& w);
bool AskDuplicateDelta(GxWindow& w);
void ZoomExtents(GxWindow& w);
void BuildIndex(GxWindow& w);
/// A null or empty name, or "<Dialog>", asks with a file dialog.
int LoadPointsFile(GxWindow& w, const char16_t* name);
bool FileLoad(GxWindow& w, const char16_t* name);
bool FileSave(GxWindow& w, const char16_t* name, bool boundedPart);
bool BoundaryFileSave(GxWindow& w, const char16_t* name);
int IsolinesToDrawing(GxWindow& w);

/// The remembered duplicate-point delta (0.1 at start) and folder, back to their start.
void ResetRemembered();
double RememberedDelta();

/// The text with each printf-style number field ("%d", "%.3f", "%02d") filled with
/// the next value in turn; other text, "%s" among it, stays as it is.
std::u16string FillNumbers(std::u16string_view text, std::initializer_list<double> values);

/// Installs the one-shot bodies of the surface ids, the window slots of the
/// surface exports and the step keys.
void RegisterTinOneShots();

}  // namespace gx::tinops
