#pragma once
// Properties of TIN points (701-730), triangles (731-800) and the TIN model
// (1801-1880, any handle, null too).

namespace gx {

/// Installs the three owners' handlers in the property dispatcher.
void InstallTinProps();
/// The TIN file kind setting (model property 1870): 1 LandXML only, 2 TIN file
/// only, anything else both.
int TinFileKindSetting();

}  // namespace gx
