#pragma once
// Stencil NC files (.stc): contours as NC motion text, read into a new image and
// written from every image layer, into one file or split into several.

#include <string>
#include <vector>

#include <Standard_Handle.hxx>

#include "app/camfiles/cam_file_request.h"
#include "app/camfiles/nc_text.h"

class CVirtualFile;
class DVDrill;
class DVJobData;
class IPrjSpec;

class CCNCFileStencil {
 public:
  explicit CCNCFileStencil(IPrjSpec* prjSpec) : m_pPrjSpec(prjSpec) {}
  virtual ~CCNCFileStencil() = default;

  /// 1 after reading, 0 when the file cannot be opened (no image is made then).
  int Load(DVJobData& job, const TCamFileRequest& request);
  /// 1 after writing, 0 when the file cannot be opened or a write failed; a split
  /// count above 0 writes several files (SaveSplit).
  int Save(DVJobData& job, const TCamFileRequest& request);
  /// Files of at most the split count of contours: the request's file, then
  /// base_2.ext, base_3.ext, ... 0 at the first file that cannot be opened.
  int SaveSplit(DVJobData& job, const TCamFileRequest& request);
  /// The stencil lines of one contour (no G05 line); 0 for a contour without vertices.
  virtual int Translate(const Handle(DVDrill)& drill, std::vector<std::string>& lines);
  /// 0 when the line is no record.
  static int ParseLine(std::string_view text, TJobLine& record);

 private:
  /// Writes one contour with its G05 lines when the layer type changes; true when
  /// the contour had vertices.
  bool WriteContour(const Handle(DVDrill)& drill, int& lastType, CVirtualFile& file);

  IPrjSpec* m_pPrjSpec;
  int m_nLine = 0;
};

/// The clean-up after a stencil or DXF read: contours with too few vertices go,
/// repeated vertices are removed.
void CleanImportedContours(DVJobData& job);
