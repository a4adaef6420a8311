#pragma once
// Opening the file of a stream-read import: the checks every such plug-in makes before
// it empties the drawing, so a file that cannot be read leaves the drawing as it was.

#include <cstdio>
#include <memory>
#include <string>

#include "engine/api/vextral64.h"
#include "shared/util/qv_str.h"

using ImportFilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

/// The open file, after the drawing was emptied for it; null with the reason when
/// there is no name, the file cannot be opened or the drawing cannot be emptied.
inline ImportFilePtr OpenImportFile(const char16_t* path, GXHANDLE drawing, std::string* error) {
  ImportFilePtr none(nullptr, &std::fclose);
  if (path == nullptr) {
    if (error) *error = "no file name";
    return none;
  }
  ImportFilePtr file(std::fopen(CQvStr::ToUtf8(path).c_str(), "rb"), &std::fclose);
  if (!file) {
    if (error) *error = "The file cannot be opened.";
    return none;
  }
  if (!gxDrwNew(drawing, path, nullptr)) {
    if (error) *error = "the drawing cannot be emptied";
    return none;
  }
  return file;
}
