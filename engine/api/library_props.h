#pragma once
// The library's own properties, addressed by a null handle. Puts take the value
// from the register field of the property's type and refuse a value outside its
// range (the old value stays); gets fill that field.

namespace gx {

int PutLibraryProp(int id, int type);
int GetLibraryProp(int id, int type);

/// What the last drawing XData read left for the null-handle ids 3251 and 3252.
int LibraryXDataLength();
void* LibraryXDataBytes();

}  // namespace gx
