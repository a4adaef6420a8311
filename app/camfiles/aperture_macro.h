#pragma once
// Gerber aperture macros: the primitives of an AM definition, their evaluation for
// one aperture's modifiers and their conversion into closed flash polygons.

#include <string>
#include <vector>

#include "app/cam/poly_vertex.h"

/// Primitive codes of an aperture macro.
enum : int {
  AMPRIMTYPE_CIRCLE = 1,
  AMPRIMTYPE_VECTORLINE = 2,
  AMPRIMTYPE_VECTORLINE20 = 20,
  AMPRIMTYPE_OUTLINE = 4,
  AMPRIMTYPE_POLYGON = 5,
  AMPRIMTYPE_MOIRE = 6,
  AMPRIMTYPE_THERMAL = 7,
  AMPRIMTYPE_VARIABLE = 8,
  AMPRIMTYPE_CENTERLINE = 21,
  AMPRIMTYPE_LOWERLEFTLINE = 22,
};

/// One modifier of a primitive: a number (kind 0) or an expression text (kind 1).
struct S_AM_MODIFER {
  int nKind = 0;
  double fValue = 0.0;
  std::string strExpr;
};

/// One primitive of a macro; a new item is a variable definition (code 8).
struct S_AM_PARA_ITEM {
  int nPrimType = AMPRIMTYPE_VARIABLE;
  std::vector<S_AM_MODIFER> seqAMModifiers;

  /// False for a primitive too small to be seen at the tolerance.
  bool IsValid(double tol) const;
  /// Same code and the same modifiers (numbers within the tolerance).
  bool IsSameAs(const S_AM_PARA_ITEM& other, double tol) const;
  /// Modifier at a 1-based position as a number; 0 when absent or an expression.
  double Mod(int position) const;
};

/// An aperture macro by name; fUnitFactor is the file-to-job factor when it was read,
/// fScale a scale of its shapes (1 as read: the scale factors of a Gerber file scale
/// the apertures where they are used).
struct S_AM_PARA {
  std::string strName;
  std::vector<S_AM_PARA_ITEM> seqItems;
  double fUnitFactor = 1.0;
  double fScale = 1.0;
};

/// A closed flash polygon and the polygons of one flash.
using TFlashPolygon = DVVertexList;
using TFlashPolygons = std::vector<TFlashPolygon>;

/// A macro aperture being flashed: its macro, its modifiers (job units, $1 first)
/// and the origin added to every shape point.
class TApertureFlash {
 public:
  TApertureFlash(const S_AM_PARA* macro, const std::vector<double>& modifiers, double x0 = 0.0, double y0 = 0.0)
      : m_pMacro(macro), m_modifiers(modifiers), m_fX0(x0), m_fY0(y0) {}

  /// Evaluates the macro's expressions against the modifiers; only valid, distinct
  /// primitives are kept, all values in job units. 1 done, 0 failed.
  int EvaluateMacro(std::vector<S_AM_PARA_ITEM>& evaluated, double tol) const;
  /// The closed polygons of the flash, in the macro's order: shapes of exposure on
  /// clockwise, shapes of exposure off (to be taken away from what comes before them)
  /// counter-clockwise. False when the evaluation fails or a primitive kind has no
  /// outline (the polygons made before it stay).
  bool MacroToPolygons(TFlashPolygons& polygons, double tol) const;

 private:
  const S_AM_PARA* m_pMacro;
  std::vector<double> m_modifiers;
  double m_fX0;
  double m_fY0;
};

/// Expression test of a macro modifier token: after an optional leading '-', any of
/// '$', '+', '-', '/', '=', 'X' or 'x'.
bool IsMacroExpressionToken(const std::string& token);
/// True when modifier `position` (from 1) of a primitive is a length; `countOk`
/// tells whether `count` modifiers are right for the primitive.
bool CheckMacroModifier(int primType, int position, int count, bool& countOk);
