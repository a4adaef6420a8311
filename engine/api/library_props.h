#pragma once
// The library's own properties, addressed by a null handle. Puts take the value
// from the register field of the property's type and refuse a value outside its
// range (the old value stays); gets fill that field.

#include <string>
#include <string_view>

namespace gx {

int PutLibraryProp(int id, int type);
int GetLibraryProp(int id, int type);

/// Loads a dialog icon of size x size pixels from a picture file and returns its
/// handle, or null when the file cannot be read. The view library supplies it: the
/// interface itself reads no pictures.
using IconLoader = void* (*)(const std::u16string& path, int size);
void RegisterIconLoader(IconLoader loader);

/// Takes the caption (library property 3) into the copy the engine's windows and
/// message boxes use, at load and after every put. The view library supplies it.
using CaptionFollower = void (*)(std::u16string_view caption);
void RegisterCaptionFollower(CaptionFollower follower);

/// What the last drawing XData read left for the null-handle ids 3251 and 3252.
int LibraryXDataLength();
void* LibraryXDataBytes();

}  // namespace gx
