#pragma once
// Opening the file of a request: the archive stream or the named file.

#include <memory>

#include "app/camfiles/cam_file_request.h"
#include "app/camfiles/line_file.h"

namespace camfiles {
/// The open file of a request for reading (`write` false) or writing; null when the
/// named file does not open.
std::unique_ptr<CVirtualFile> OpenRequestFile(const TCamFileRequest& request, bool write);
/// Closes a file that was written; 1 when every write reached it.
int FinishWrittenFile(CVirtualFile& file);
}  // namespace camfiles
