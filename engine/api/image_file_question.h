#pragma once
// The question gxImageLoad asks when it is given no file name: the engine's image
// open dialog, installed by the dialogs; none answers as cancelled.

#include <string>

/// True when a file was chosen (its path then in `path`); `owner` is the host
/// widget of the asking window, or none.
using GxImageFileQuestion = bool (*)(void* owner, std::u16string& path);
void SetImageFileQuestion(GxImageFileQuestion question);
