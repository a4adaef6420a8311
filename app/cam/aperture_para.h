#pragma once

#include <string>

#include <NCollection_Sequence.hxx>

#include "app/cam/poly_vertex.h"

struct S_AM_PARA;
struct S_APERTURE_PARA;

/// Aperture kinds of a Gerber aperture definition.
enum : int {
  ATYPE_UNKNOWN = 0,
  ATYPE_CIRCLE = 1,
  ATYPE_RECT = 2,
  ATYPE_OBROUND = 3,
  ATYPE_POLYGON = 4,
  ATYPE_MACRO = 5,
};

/// Signed area of a closed loop, arcs exact: positive counter-clockwise.
double SignedLoopArea(const DVVertexList& loop);

/// Evaluates aperture macros into closed loops around the origin. The Gerber reader
/// installs its evaluator; without one, macro apertures fail to build.
class IApertureMacroEvaluator {
 public:
  virtual ~IApertureMacroEvaluator() = default;
  /// 0 on failure, else nonzero, with the primitive loops in out.
  virtual int EvalMacroLoops(const S_APERTURE_PARA& aperture, DVLoopList& out, double tolerance) = 0;
  /// The macro's name, for messages.
  virtual std::string MacroName(const S_AM_PARA* macro) const = 0;

  static IApertureMacroEvaluator* Get();
  static void Set(IApertureMacroEvaluator* evaluator);
};

/// One aperture definition of a CAM image (one per D code) with its flash outline.
struct S_APERTURE_PARA {
  int nDCode = 0;
  S_AM_PARA* pAMPara = nullptr;  // the macro of a macro aperture, else null; not owned here
  DVLoopList seqFlashPolygons;   // closed clockwise loops about the origin, first loop first
  int nType = ATYPE_UNKNOWN;
  NCollection_Sequence<double> seqModifiers;

  /// Builds the loops from kind and modifiers, once per definition; the hole of a
  /// standard aperture is a further, counter-clockwise loop.
  void BuildFlashOutline();
  /// Appends the hole loop of a standard aperture that has one.
  void AddStandardHole();
  /// Appends a vertex to the first loop, creating it when missing. No repeat check.
  void AddLineVertex(const TPoint2d& p) { AddVertex(p, TArcData{}); }
  void AddVertex(const TPoint2d& p, const TArcData& arc);
  /// The macro's loops through the installed evaluator; 0 without one.
  int EvalMacroLoops(DVLoopList& out, double tolerance) const;

  /// Modifier i (1-based); 0 when there is none. Walks the list rather than indexing it:
  /// an index read moves the sequence's remembered position, and flashes and tracks are
  /// outlined on several threads at once.
  double Modifier(int i) const {
    for (NCollection_Sequence<double>::Iterator it(seqModifiers); it.More() && i >= 1; it.Next())
      if (--i == 0) return it.Value();
    return 0.0;
  }
};
