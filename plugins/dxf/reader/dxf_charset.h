#pragma once
// Whether a DXF file's text is UTF-8, asked of uchardet chunk by chunk before the
// file is read as text.

#include <string>
#include <string_view>

// What DetectDxfCharset answers.
inline constexpr int kDxfCharsetUtf8 = 4;
inline constexpr int kDxfCharsetOther = 0;
// The detector sees the file in chunks of this many bytes.
inline constexpr size_t kDxfDetectChunk = 131076;

/// kDxfCharsetUtf8 when the first chunk of the file that the detector finds to be neither
/// plain ASCII nor TIS-620 is UTF-8, and when there is no such chunk; kDxfCharsetOther
/// for any other character set. A file that cannot be opened answers kDxfCharsetUtf8
/// (the text read then fails on its own).
int DetectDxfCharset(const std::string& path);
/// The same decision for one chunk's detector answer: true to go on with the next chunk.
bool DxfCharsetIsNeutral(std::string_view charset);
