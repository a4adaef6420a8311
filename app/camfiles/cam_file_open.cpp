/*
 * Turns a request into an open file, over the caller's archive string or on disk.
 */
#include "app/camfiles/cam_file_open.h"

namespace camfiles {

std::unique_ptr<CVirtualFile> OpenRequestFile(const TCamFileRequest& request, bool write) {
  if (request.bArchive == 1) {
    if (!request.pArchive) return nullptr;
    return std::make_unique<CMemoryFile>(*request.pArchive, request.strFileName);
  }
  auto file = std::make_unique<CStdFile>(request.strFileName, write ? CStdFile::WRITE : CStdFile::READ);
  if (!file->Open()) return nullptr;
  return file;
}

int FinishWrittenFile(CVirtualFile& file) {
  // The failure flag is asked after closing, so a failure recorded during Close counts too.
  int closed = file.Close();
  return closed && !file.WriteFailed() ? 1 : 0;
}

}  // namespace camfiles
