#pragma once
// The engine's TIN surface kept in the native drawing file: a drawing saved while
// the surface holds points carries its TIN record, and loading that drawing through
// the interface puts the surface back.

namespace gx {

/// Registers the TIN record kind with the drawing file.
void InstallTinDrawingSection();

}  // namespace gx
