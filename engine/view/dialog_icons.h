#pragma once
// Dialog icons of the library (null-handle properties 20 and 21), read from picture
// files with Qt's image readers.

#include <string>

/// Loads the picture, scales it to size x size and keeps it for the life of the
/// process; returns its handle (a QImage*) or null when the file cannot be read.
void* LoadDialogIcon(const std::u16string& path, int size);

/// Makes the interface load dialog icons through LoadDialogIcon.
void RegisterDialogIconLoader();
