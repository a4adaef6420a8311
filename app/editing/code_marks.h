#pragma once
// Code and text marks: a QR code or Data Matrix and a human-readable text built as engine
// entities in a temporary drawing, exported as polylines and turned into contours; the
// code job that places them as one block; one QRLog row per code made.

#include <functional>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/editing/job_tools.h"

struct TQRCodeParaInfo;

/// The QR log keeps at most this many characters of a code.
inline constexpr int kQRLogCodeLimit = 99;

/// Engine symbologies of the code types.
enum : int { CODE_SYMBOLOGY_QR = 21, CODE_SYMBOLOGY_DATAMATRIX = 23 };

struct TCodeMarkLinks {
  const TQRCodeParaInfo* para = nullptr;
  /// The code job's job data, layers and canvas.
  TJobTools tools;
  /// The current code text (what the code encodes and the text shows).
  std::string codeText = "123456789";
  /// Where the text mark goes.
  double textX = 0;
  double textY = 0;
  /// The contours of the last make operations.
  std::vector<Handle(DVDrill)> codeMarks;
  std::vector<Handle(DVDrill)> textMarks;
  /// Stores one QRLog row (time text, code text); nonzero on success. Empty: no log.
  std::function<int(const std::string& time, const std::string& code)> logRow;
  /// Draws the scanner-field border of a new job and gives its rectangle; empty: the
  /// square from (-40, -40) to (40, 40) and nothing drawn.
  std::function<TBoundRect()> drawFieldBorder;
  /// The process panel's reset, and the view's refresh after the code job is built.
  std::function<void()> resetPanel;
  std::function<void()> jobBuilt;
  /// Waits after the code job is built (the program's 2 s); empty: no wait.
  std::function<void(int ms)> wait;
  int codeJobCount = 0;
};

/// Number of characters of a UTF-8 text.
int Utf8Length(const std::string& text);
/// The code contours of the current code text; one QRLog row. A code longer than the
/// log's 99 characters is refused with a warning (no contours, no row). 1.
int MakeBarcodeMarks(TCodeMarkLinks& links);
/// The text contours of the current code text at the text position. 1.
int MakeTextMarks(TCodeMarkLinks& links);
/// Replaces the job by a one-block code job of the codes and/or texts by MarkMode. 0.
int BuildCodeJob(TCodeMarkLinks& links);
/// Puts contours that a make operation gave (the AOI labels' texts) on the Mark layer of
/// the job's current image: colour 6 when marked, else by layer; each drawn, then the
/// shown block unselected and redrawn.
void PlaceOnMarkLayer(const TCodeMarkLinks& links, const std::vector<Handle(DVDrill)>& drills);
/// What the main frame does with WM_MAKE_CODE_MARKS: lParam 0 codes, 2 texts, 3 the
/// code job; any other does nothing (-1).
int MakeCodeMarksByKind(TCodeMarkLinks& links, int kind);

/// Dialog values shown for stored ones: a frequency in kHz for Hz, a delay in µs for 10 µs.
int FreqShown(int storedHz);
int FreqStored(int shownKhz);
int DelayShown(int stored);
int DelayStored(int shown);
