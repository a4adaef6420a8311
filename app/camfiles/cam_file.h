#pragma once
// The one entry through which the document reads CAM files into its job data and
// writes them out again, by file kind.

#include "app/camfiles/cam_file_request.h"

class DVJobData;
class IPrjSpec;

/// Reading and writing of job data by file kind.
class ICAMFile {
 public:
  virtual ~ICAMFile() = default;
  /// 1 when the file was read, 0 when not.
  virtual int Read(DVJobData& job, const TCamFileRequest& request) = 0;
  /// 1 when the file was written, 0 when not.
  virtual int Write(DVJobData& job, const TCamFileRequest& request) = 0;
};

/// Picks the reader or writer of the request's kind and returns its result.
class CCAMFile : public ICAMFile {
 public:
  explicit CCAMFile(IPrjSpec* prjSpec) : m_pPrjSpec(prjSpec) {}
  int Read(DVJobData& job, const TCamFileRequest& request) override;
  int Write(DVJobData& job, const TCamFileRequest& request) override;

 private:
  IPrjSpec* m_pPrjSpec;
};
