#pragma once
// Gerber RS-274X files: the reader into the job data and the writer of its contours.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <Standard_Handle.hxx>

#include "app/camfiles/cam_file_request.h"

class CApertureMergeIndex;
class CVirtualFile;
class DVImage;
class DVLayer;
class DVDrill;
class DVJobData;
class IPrjSpec;
struct S_AM_PARA;
struct S_APERTURE_PARA;

/// One data block of a Gerber text (a block ends at '*').
struct TGerberCmd {
  int nKind = 0;  // 0 only D, X, Y, I, J; 1 G code; 2 M code; 3 another letter came first
  int nCode = 0;
  int nDCode = 0;
  double x = 0, y = 0;
  double i = 0, j = 0;
  int nPolarity = 0;
  // bit 0 X given, bit 1 Y given, bit 2 I, bit 3 J, bit 4 I or J written with '-', bits 5
  // and 6 X and Y are increments from the current point
  int nFlags = 0;
  double fOffsetX = 0, fOffsetY = 0;  // the part of an increment that the offset gave
  double fUnitRatio = 1;  // G70, G71: the new unit's factor over the old one

  bool IsEmpty() const { return nKind == 0 && nFlags == 0 && nDCode == 0; }
};

/// Reads one Gerber file into the job data, or writes the job data as one.
class CGerberFile {
 public:
  explicit CGerberFile(IPrjSpec* prjSpec);
  ~CGerberFile();
  CGerberFile(const CGerberFile&) = delete;
  CGerberFile& operator=(const CGerberFile&) = delete;

  /// 1 when the file was read to its end (or to M02), 0 when it does not open or a
  /// fatal parse error stopped it; what was read before stays in the job. The
  /// constructs read over go to the request's list when it has one.
  int Read(DVJobData& job, const TCamFileRequest& request);
  /// The constructs the last read read over (knockouts, rotations, ...), in order of
  /// first use, each with the first line using it.
  const std::vector<TCamFileConstruct>& ReadOverConstructs() const { return m_vecConstructs; }
  /// 1 when written, 0 when the file cannot be opened or a write failed.
  int Write(DVJobData& job, const TCamFileRequest& request);

  /// Appends the command records of one text; 0 when a parameter failed.
  int ParseLine(std::string_view text, std::vector<TGerberCmd>& records);
  /// Reads one parameter of a '%' block: 1 read, 0 with m_bError clear when only
  /// blanks were left, 0 with m_bError set on a fatal error.
  int ParseParameter(std::string_view text, size_t& taken);

  /// The coordinate number at the start of `text` (up to 25 characters, cut at 'D'),
  /// with the characters it took.
  static double ParseNumberNoD(std::string_view text, size_t& end);

  // Reader state; the defaults are those of a file without parameters.
  IPrjSpec* m_pPrjSpec;
  int m_bMergeApertures = 0;
  std::map<int, int> m_mapDCode;
  char m_cZeroOmit = 'L';
  char m_cNotation = 'A';
  int m_nXInt = 0, m_nXDec = 0, m_nYInt = 0, m_nYDec = 0;
  int m_nNDigits = 0, m_nGDigits = 0, m_nDDigits = 0, m_nMDigits = 0;
  int m_nUnit = 0;  // 0 inch, 1 millimetre
  double m_fOffsetA = 0, m_fOffsetB = 0;
  double m_fScaleA = 1, m_fScaleB = 1;
  DVJobData* m_pJob = nullptr;
  double m_fUnitFactor = 1;
  int m_bMirrorA = 0, m_bMirrorB = 0;
  int m_bError = 0;
  int m_bInParam = 0;
  int m_bInMacro = 0;
  std::string m_strMacroName;
  int m_nLine = 0;
  std::string m_strPending;
  int m_nBlockStartLine = 0, m_nBlockEndLine = 0;
  int m_nFileKind = CAMFILE_GERBER;
  int m_bIncremental = 0;  // coordinates are increments (FS notation I, or G91 until G90)
  int m_bUnitCodeWarned = 0;  // G70 or G71 was said to be deprecated in this file
  // Arcs whose centre lies farther from one end than from the other, the first one's
  // line: read as viewers draw them, said with the first and counted at the end.
  int m_nUnequalArcs = 0, m_nFirstUnequalArcLine = 0;
  // Attributes (%TF, %TA, %TO, %TD) passed over in this file, and the first one's line:
  // said once at the end, as a board carries hundreds of them.
  int m_nAttributes = 0, m_nFirstAttributeLine = 0;
  std::string m_strText;  // the text being parsed, for messages

 private:
  struct TModalState;

  int ReadFile(DVJobData& job, const TCamFileRequest& request);
  /// Files a construct read over at the current line, once per construct, with a
  /// warning that names it.
  void NoteConstruct(const char* code);

  // Parameters (between percent signs).
  int ParseFS(std::string_view t, size_t& p);
  int ParseMO(std::string_view t, size_t& p);
  int ParseOffsetOrScale(std::string_view t, size_t& p, bool scale);
  int ParseMI(std::string_view t, size_t& p);
  int ParseSR(std::string_view t, size_t& p);
  int ParseIR(std::string_view t, size_t& p);
  /// Moves every contour read so far and the current point by (dx, dy), job units.
  void MoveDrawnImage(double dx, double dy);
  /// Turns every contour of each image that an IR rotates, with its pads, about the
  /// origin: the image rotation holds for the whole image, wherever it is set.
  void RotateImages(DVJobData& job);
  /// `record` turned by `turns` quarter turns counter-clockwise, kept with `image`.
  S_APERTURE_PARA* TurnedAperture(S_APERTURE_PARA* record, int turns, DVImage& image);
  /// Repeats the contours of an open step-and-repeat block and closes it.
  void FinishStepRepeat();
  /// Takes the area of each object drawn with clear polarity away from the dark
  /// objects drawn before it, in every image; the clear objects leave the layers.
  void ApplyClearObjects(DVJobData& job, const std::unordered_map<const DVDrill*, const DVDrill*>& parents);
  /// Draws of no length (D01 to the current point) become a dot of their aperture: a
  /// flash there, as Gerber draws them.
  void FlashDotDraws();
  /// Negative images: the image's area (the box of all it draws) becomes one dark
  /// region drawn first, and every object takes the other polarity, so that the
  /// objects clear that area.
  void DarkenNegativeImages(DVJobData& job);
  /// Remembers a contour that a draw of no length left at one point.
  void NoteDotDraw(DVDrill& drill);
  /// Ends the contour being drawn: the next draw starts one of its own.
  void EndCurrentContour();
  int ParseIP(std::string_view t, size_t& p);
  int ParseLP(std::string_view t, size_t& p);
  int ParseName(std::string_view t, size_t& p, bool layer);
  int ParseAD(std::string_view t, size_t& p);
  int ParseAM(std::string_view t, size_t& p);
  int ParseMacroBlocks(std::string_view t, size_t& p);
  /// Skips to after the next '*'; warns with the code when the text ends first.
  void SkipToStar(std::string_view t, size_t& p, const char* code);
  int Fail();
  /// Sets the file unit (0 inch, 1 millimetre) and the factor into the job's unit, for
  /// the numbers read from here on; returns the new factor over the old one.
  double SetUnit(int unit);
  /// Carries out a unit change of `ratio` (SetUnit's) at the current point: the point
  /// keeps its numbers in the file's unit (it is read again in the new one, as viewers
  /// read it) and the track being drawn ends; a region's boundary goes on.
  static void ChangeUnitAt(TModalState& st, double ratio);
  /// The aperture a flash or draw uses: `record` itself, or under a scale factor (SF)
  /// other than 1 or a mirror (MI) a copy scaled and mirrored so, kept with the image.
  S_APERTURE_PARA* DrawnAperture(S_APERTURE_PARA* record);
  /// The arc draw of `cmd` from the current point, when its centre lies farther from
  /// one end than from the other: drawn at the start's radius up to the target's
  /// direction, as viewers draw it. False when the ends agree.
  bool DrawUnequalArc(const TGerberCmd& cmd, TModalState& st, int aperture, int& ok);
  /// What modifier `position` (from 1) of a new aperture is multiplied by when read.
  double StandardModifierFactor(const S_APERTURE_PARA& record, int position) const;

  double ConvertCoordinate(char axis, double v, size_t taken) const;

  // Carrying out the records.
  int Execute(TGerberCmd& cmd, TModalState& state, bool& stop);
  int DoLinear(const TGerberCmd& cmd, int nCurAperDCode, Handle(DVDrill)& drill, double curX, double curY);
  int DoCircular(const TGerberCmd& cmd, int nCurAperDCode, Handle(DVDrill)& drill, double curX, double curY,
                 int clockwise);
  /// Closes the region boundary being drawn (back to its first point) and ends it.
  void CloseRegionContour(Handle(DVDrill)& drill);
  /// Gives an arc draw its signed centre offsets in single-quadrant mode.
  void ResolveArcCentre(TGerberCmd& cmd, const TModalState& st) const;
  Handle(DVDrill) NewContour(const TGerberCmd& cmd, int nCurAperDCode, int flash);
  void SetDrillAperture(const Handle(DVDrill)& drill, int nDCode);
  /// `parents` (when given) receives the contours that outlines added, each with the
  /// contour it was built for.
  void FinishContours(DVJobData& job, const TCamFileRequest& request,
                      std::unordered_map<const DVDrill*, const DVDrill*>* parents = nullptr);

  void WriteContour(const Handle(DVDrill)& drill, CVirtualFile& out);

  std::vector<TCamFileConstruct> m_vecConstructs;
  TModalState* m_pState = nullptr;  // the modal state of the running read
  struct TStepRepeat {
    bool bOpen = false;
    int nX = 1, nY = 1;
    double fI = 0, fJ = 0;  // job units
    std::vector<std::pair<DVLayer*, int>> start;  // contours each layer held at SR
  } m_stepRepeat;
  // Contours and vertices the step-and-repeat blocks of this read have copied so far.
  long long m_nRepeatContours = 0, m_nRepeatVertices = 0;
  std::unordered_set<const DVDrill*> m_setRegions;  // contours drawn as region boundaries
  std::vector<DVDrill*> m_vecDotDraws;  // contours begun by a draw of no length (held by their layers)
  int m_bClearPolarity = 0;  // some object was drawn, or may be, with clear polarity
  struct TLastPolarity {
    const DVLayer* layer = nullptr;  // the layer the last LP set
    int before = 0;                  // its polarity before
    int drills = 0;                  // its contours then
  } m_lastPolarity;
  std::unique_ptr<CApertureMergeIndex> m_pMergeIndex;
  struct TDrawnKey {
    const S_APERTURE_PARA* record;
    double x, y;  // the scale of each axis, negative where mirrored
    bool operator<(const TDrawnKey& o) const {
      return record != o.record ? record < o.record : x != o.x ? x < o.x : y < o.y;
    }
  };
  std::map<TDrawnKey, S_APERTURE_PARA*> m_mapDrawn;  // scaled or mirrored copies, held by their images
  std::map<const DVImage*, int> m_mapImageTurns;     // quarter turns counter-clockwise (IR)
  // Turned copies, held by their images.
  std::map<std::pair<const S_APERTURE_PARA*, int>, S_APERTURE_PARA*> m_mapTurned;
};
