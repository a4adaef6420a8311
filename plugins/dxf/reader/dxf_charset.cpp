/*
 * Reads a file in fixed chunks and lets uchardet judge them until one gives a decisive answer. A
 * neutral answer moves on to the next chunk, and failures of the file or the detector end in the
 * UTF-8 answer. Smart pointers release the file and the detector on each return path.
 */
#include "plugins/dxf/reader/dxf_charset.h"

#include <uchardet.h>

#include <cstdio>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/text.h"

bool DxfCharsetIsNeutral(std::string_view charset) {
  // Chunks the detector calls plain ASCII or TIS-620 decide nothing: the next chunk is asked.
  return platform::EqualsNoCase(charset, "ASCII") || platform::EqualsNoCase(charset, "TIS-620");
}

int DetectDxfCharset(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return kDxfCharsetUtf8;
  std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(), &uchardet_delete);
  if (!detector) return kDxfCharsetUtf8;
  std::vector<char> chunk(kDxfDetectChunk);
  for (;;) {
    const size_t n = std::fread(chunk.data(), 1, chunk.size(), file.get());
    // Reached at the end of the file with no decisive chunk, and also for an empty file or a read
    // error.
    if (n == 0) return kDxfCharsetUtf8;
    // Clears what the previous chunk left, so each chunk is judged alone.
    uchardet_reset(detector.get());
    if (uchardet_handle_data(detector.get(), chunk.data(), n) != 0) return kDxfCharsetUtf8;
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    const std::string_view charset = name ? name : "";
    if (DxfCharsetIsNeutral(charset)) continue;
    return platform::EqualsNoCase(charset, "UTF-8") || platform::EqualsNoCase(charset, "UTF8") ? kDxfCharsetUtf8
                                                                                                 : kDxfCharsetOther;
  }
}
