#pragma once
// Helpers of the CAM file tests: a capturing log sink and reading texts as files.

#include <cstdlib>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/camfiles/cam_file_request.h"
#include "app/camfiles/job_data.h"
#include "app/shell/core/logger.h"

namespace camfiles_test {

struct LogCapture : ICustomOutputDest {
  std::vector<std::pair<std::string, int>> lines;
  LogCapture() {
    CLogger::DestroyInstance();
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
    CLogger::GetInstance()->SetSink(this);
  }
  ~LogCapture() override { CLogger::DestroyInstance(); }
  void output(const std::string& text, int level) override { lines.emplace_back(text, level); }
  bool Has(const std::string& part, int level = -1) const {
    for (const auto& [text, l] : lines)
      if (text.find(part) != std::string::npos && (level < 0 || l == level)) return true;
    return false;
  }
};

/// A request reading or writing `buffer` as the document's archive.
inline TCamFileRequest ArchiveRequest(std::string& buffer, int kind, const std::string& name = "job") {
  TCamFileRequest r;
  r.strFileName = name;
  r.nFileKind = kind;
  r.bArchive = 1;
  r.pArchive = &buffer;
  return r;
}

/// Every DVDrill of every image layer, in order.
inline std::vector<Handle(DVDrill)> AllDrills(const DVJobData& job) {
  std::vector<Handle(DVDrill)> out;
  for (const Handle(DVImage)& image : job.m_seqImages)
    for (const Handle(DVLayer)& layer : image->m_seqLayers)
      for (const Handle(GxEntity)& e : layer->m_seqDrill) {
        Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
        if (!d.IsNull()) out.push_back(d);
      }
  return out;
}

inline std::string TestData(const std::string& name) {
  const char* root = std::getenv("CV_TESTDATA");
  return std::string(root ? root : CV_TESTDATA) + "/camfiles/" + name;
}

}  // namespace camfiles_test
