#pragma once
// Gerber aperture records (held in an image's aperture map) and the macro evaluator
// through which the contour model builds macro flash outlines.

#include "app/cam/aperture_para.h"
#include "app/camfiles/aperture_macro.h"

/// First D code of a user aperture; 1 to 3 are operations.
inline constexpr int USER_APERTURE_DCODE_START = 10;

/// Installs the Gerber reader's aperture-macro evaluator for the contour model's
/// flash outlines (once; later calls change nothing).
void InstallGerberMacroEvaluator();
