#pragma once
// Fixed texts of the operator program's windows that have no string id (captions,
// labels, buttons, list entries, messages), written in simplified Chinese in the code
// and shown in the interface language: the simplified text is the key.

#include <cstddef>

namespace res {

struct TDialogText {
  const char* simplified;
  const char* traditional;
  const char* english;
};

/// The text in the language (1 simplified, 2 traditional Chinese, else English); a
/// text the table lacks is given back as it is.
const char* DialogText(const char* simplified, int language);
/// The text in the interface language.
const char* DialogText(const char* simplified);

/// Every entry of the table, in blocks by window.
const TDialogText* DialogTexts(std::size_t* count);
/// The texts of further windows, grouped by window (each key once; a key of the
/// sorted table found here too carries the same texts).
const TDialogText* WindowTexts(std::size_t* count);

}  // namespace res
