#pragma once
// Filling a string-table text that holds printf conversions. The text may come
// from a language file or a host, so it is used as a format only when its
// conversions are, in order, those of the key's built-in text, which the caller's
// arguments were written for; otherwise the built-in text is used.

#include <string>
#include <string_view>

namespace gx {

/// The argument-consuming signature of a printf format: one entry per conversion
/// ('*' widths and precisions, length modifier, conversion letter); "%%" takes no
/// argument. False when the format holds "%n", a positional or unknown conversion
/// or an incomplete one: such a text is never used as a format.
bool PrintfSignature(std::string_view format, std::string& signature);

/// True when `candidate` consumes exactly the arguments that `reference` does.
bool SameConversions(std::u16string_view candidate, std::u16string_view reference);

/// The key's current text filled with the arguments (see above); "%s" takes UTF-8
/// text. A key whose built-in text takes no arguments (or that has none) is never
/// formatted: its text is returned as it stands.
std::u16string FormatLangText(std::u16string_view key, ...);

}  // namespace gx
