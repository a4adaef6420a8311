#pragma once
// Shared set-up of the CAM file fuzz targets: a quiet logger and a request over the
// fuzzer's bytes as the document's archive.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/camfiles/cam_file_request.h"
#include "app/shell/core/logger.h"

namespace camfiles_fuzz {

inline void QuietLogger() {
  static bool done = false;
  if (done) return;
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  CLogger::GetInstance()->SetMinLevel(5);
  done = true;
}

inline TCamFileRequest Request(std::string& buffer, int kind) {
  TCamFileRequest r;
  r.strFileName = "fuzz";
  r.nFileKind = kind;
  r.bArchive = 1;
  r.pArchive = &buffer;
  return r;
}

}  // namespace camfiles_fuzz
