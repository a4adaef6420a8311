#pragma once
// Who the engine is: the folder of the file that holds it (its program folder, from
// which plug-ins, fonts and configuration are found) and its version text.

#include <string>
#include <string_view>

namespace gx {

/// The folder of the file the engine's code was loaded from: the shared library,
/// or the program that a test links the engine into. Falls back to the running
/// program's folder when the loader does not name the file.
std::u16string EngineModuleFolder();

/// The version of this build as four dot-separated numbers ("1.4.0.0").
std::u16string EngineVersionText();

/// A version text made of up to four numbers separated by dots, padded with zeros
/// to four ("2.1" gives "2.1.0.0"); "?" when the text does not begin with a number
/// or holds more than four parts, a part above 65535 or anything but digits and dots.
std::u16string FourPartVersion(std::string_view text);

}  // namespace gx
