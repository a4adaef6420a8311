#pragma once
// The system's own job file (.cvn, also read from .duz and .gmf): block grid, locate
// modules, free contours and the contours of each block as NC text.

#include <Standard_Handle.hxx>

#include "app/camfiles/cam_file_request.h"

class CVirtualFile;
class DVDrill;
class DVJobData;
class IPrjSpec;

/// Working state of one job-file read.
struct TJobReader {
  IPrjSpec* pPrjSpec = nullptr;
  int nLine = 0;
};

/// Reads a job file into the job data and puts it into block mode; 1 after the whole
/// file was read, 0 when it cannot be opened (the job data is then unchanged).
int ReadJobFile(TJobReader& reader, DVJobData& job, const TCamFileRequest& request);
/// Writes the job data as a job file; 1 when written, 0 when the file cannot be
/// opened or a write failed.
int WriteJobFile(DVJobData& job, const TCamFileRequest& request);
/// The clean-up after reading: contours below two vertices go, repeated vertices too.
void CleanJobData(DVJobData& job);
/// Cleans one contour; false when it was removed from its owner.
bool CleanJobContour(const Handle(DVDrill)& drill);

/// The NC text of one contour of a job file.
class CCNCFileDUZ {
 public:
  /// Writes the contour, with a G05 line when its layer type differs from the last
  /// written one; both layer-type values carry on through the file. False when a
  /// write failed.
  static bool Save(const Handle(DVDrill)& drill, int& currentType, int& lastType, CVirtualFile& file);
};
