#pragma once
// The request record of the CAM file dispatcher and the file kinds.

#include <string>
#include <vector>

/// File kinds by extension (the document chooses them).
enum : int {
  CAMFILE_NONE = 0,
  CAMFILE_KMS = 1,
  CAMFILE_STENCIL = 2,
  CAMFILE_JOB = 3,
  CAMFILE_MTL = 4,
  CAMFILE_GERBER = 5,
  CAMFILE_GERBERX = 6,
  CAMFILE_DXF = 7,
  CAMFILE_NC3D = 8,
  CAMFILE_LAYERDRILL = 9,
};

/// A construct of a file that the reader reads over, so its contours may differ from
/// the file's image (knockouts, rotations, clear or negative polarity and the like): its
/// code as written in the file, what it is in words, and the first line using it.
struct TCamFileConstruct {
  std::string strCode;
  std::string strMeaning;
  int nFirstLine = 0;
};

/// What to read or write: the file name, its kind, the serialisation stream when
/// the document reads or writes through one, and the options of some kinds.
struct TCamFileRequest {
  std::string strFileName;
  int nFileKind = CAMFILE_NONE;
  int bArchive = 0;                // 1: use `pArchive` instead of opening the file name
  std::string* pArchive = nullptr;  // the archive's bytes (GBK), owned by the caller

  /// Filled by the Gerber and layered-drill readers when set: the constructs they read
  /// over, in order of first use, so the caller can tell the operator.
  std::vector<TCamFileConstruct>* pConstructs = nullptr;

  // Gerber read (kinds 5 and 6).
  int bMergeApertures = 0;
  int bPathOutline = 0;
  // Stencil write (kind 2): above 0 splits the output into files of that many contours.
  int nSplitCount = 0;
  // Layered-drill read (kind 9): a set flag replaces the defaults and the file's header.
  unsigned char bFormatOverride = 0;
  int bMetric = 1;
  char cZeroMode = 'L';
  int nIntDigits = 3;
  int nDecDigits = 3;
};
