#pragma once
// Resolution of the library's folder settings (Fonts, language, Templates, Config):
// "." and ".." forms are taken relative to the program folder, other texts as they
// stand; the result must be an existing folder that is not hidden (and, for the
// Config folder, writable).

#include <optional>
#include <string>
#include <string_view>

namespace gx {

/// The resolved folder, or nothing when the text is empty, begins with "." in
/// another form than ".", ".\", "./", "..", "..\" or "../", has no parent to go up
/// to, or does not name a usable folder.
std::optional<std::u16string> ResolveFolder(std::u16string_view text, std::u16string_view programFolder,
                                            bool mustBeWritable);

/// True when the stored path names an existing folder that is not hidden.
bool IsUsableFolder(std::u16string_view path, bool mustBeWritable);

}  // namespace gx
