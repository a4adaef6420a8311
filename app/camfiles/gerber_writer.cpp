// Writing the job data as one Gerber RS-274X file: flashes of circle, rectangle and
// obround apertures, everything else as paths of a zero-size circle.
#include <cmath>
#include <map>

#include "app/cam/cam_services.h"
#include "app/cam/drill.h"
#include "app/camfiles/aperture.h"
#include "app/camfiles/cam_file_open.h"
#include "app/camfiles/camfiles_log.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/job_data.h"
#include "platform/core/text.h"

namespace {

// Coordinates in the fixed 3.4 format: tenths of micrometres, rounded half away from
// zero. Values beyond what an integer holds are clamped rather than overflowed.
long long Coord(double v) {
  // The cast below drops the fraction, so half a unit is added on the value's own side first:
  // 0.00005 gives 0.5 + 0.5 = 1, and -0.00004 gives -0.4 - 0.5 = -0.9, which becomes 0.
  double t = v > 0 ? v * 1e4 + 0.5 : v * 1e4 - 0.5;
  // Written as a negated comparison so that NaN, which fails every comparison, also ends here and
  // never reaches the cast, where it would be undefined behaviour.
  if (!(t > -9e18)) return -9000000000000000000LL;
  if (!(t < 9e18)) return 9000000000000000000LL;
  return static_cast<long long>(t);
}

bool IsErased(const Handle(DVDrill)& drill) {
  return drill->m_hEntity && CamServices::Engine().PropGetBool(drill->m_hEntity, GXP_ENT_ERASED);
}

// Decides which flashes are written as D03. Other types and a null aperture give false, and Write
// then draws the drill's outline instead.
bool IsFlashKind(const S_APERTURE_PARA* aperture) {
  return aperture && (aperture->nType == ATYPE_CIRCLE || aperture->nType == ATYPE_RECT ||
                      aperture->nType == ATYPE_OBROUND);
}

// Calls fn for each drill that is not erased, in image, layer and entity order; entities that are
// not drills are skipped. Write goes through it twice, so the apertures it defines and the objects
// it draws come from the same set.
template <class Fn>
void ForEachDrill(DVJobData& job, Fn fn) {
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
        Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
        if (!drill.IsNull() && !IsErased(drill)) fn(drill);
      }
    }
  }
}

}  // namespace

// Moves to the first vertex with D02, then draws one D01 per further vertex. The caller must
// already have selected the zero-size aperture. An empty list writes nothing.
void CGerberFile::WriteContour(const Handle(DVDrill)& drill, CVirtualFile& out) {
  const DVVertexList& list = drill->m_seqVertex;
  if (list.IsEmpty()) return;
  const TPoint2d& start = list.First().pt;
  out.WriteString(platform::FormatC("G01X%lldY%lldD02*\r\n", Coord(start.x), Coord(start.y)));
  TPoint2d centre;
  double radius = 0;
  // Two vertices that form a full circle are written as two half arcs by way of the opposite
  // point, so neither arc ends where it starts. From (1,0) about (0,0) the first half runs to
  // (-1,0) with I-10000 and the second returns with I10000.
  if (list.Length() == 2 && GetContourCircle(list, centre, radius)) {
    double i = centre.x - start.x;
    double j = centre.y - start.y;
    // When both centre offsets round to zero there is no arc to express, and only the move above
    // remains.
    if (Coord(i) == 0 && Coord(j) == 0) return;
    const char* g = list.Arc(2).nSense == SENSE_CW ? "G02" : "G03";
    TPoint2d opposite{2 * centre.x - start.x, 2 * centre.y - start.y};
    out.WriteString(platform::FormatC("%sX%lldY%lldI%lldJ%lldD01*\r\n", g, Coord(opposite.x), Coord(opposite.y), Coord(i),
                                      Coord(j)));
    out.WriteString(
        platform::FormatC("%sX%lldY%lldI%lldJ%lldD01*\r\n", g, Coord(start.x), Coord(start.y), Coord(-i), Coord(-j)));
    return;
  }
  // A vertex holds the arc that leads to it, so the centre offset is taken from the point before
  // it.
  for (int k = 2; k <= list.Length(); ++k) {
    const TPoint2d& p = list.Point(k - 1);
    const DVPolyVertex& v = list.Value(k);
    if (v.IsArc()) {
      long long i = Coord(v.arc.fCx - p.x);
      long long j = Coord(v.arc.fCy - p.y);
      // An arc whose centre rounds onto its start point falls through to the straight line below,
      // which still reaches the end point.
      if (i != 0 || j != 0) {
        out.WriteString(platform::FormatC("%sX%lldY%lldI%lldJ%lldD01*\r\n", v.arc.nSense == SENSE_CW ? "G02" : "G03",
                                          Coord(v.pt.x), Coord(v.pt.y), i, j));
        continue;
      }
    }
    out.WriteString(platform::FormatC("G01X%lldY%lldD01*\r\n", Coord(v.pt.x), Coord(v.pt.y)));
  }
}

// Works in two passes over the drills: the first collects the apertures of the flashes so that
// they can be defined ahead of use, the second writes the objects. Returns 0 when the file cannot
// be opened, otherwise the result of finishing it.
int CGerberFile::Write(DVJobData& job, const TCamFileRequest& request) {
  std::unique_ptr<CVirtualFile> file = camfiles::OpenRequestFile(request, true);
  if (!file) return 0;
  CVirtualFile& out = *file;
  out.WriteString("G04 Generate by Drelvo, Mirtel Laser*\r\n");
  // Leading zeros omitted, absolute, 3.4 digits: this has to agree with the factor 1e4 in Coord
  // and with its unpadded integers.
  out.WriteString(platform::FormatC("%%FS%c%cX%d%dY%d%d*%%\r\n", 'L', 'A', 3, 4, 3, 4));
  out.WriteString(platform::FormatC("%%MO%s*%%\r\n", "MM"));

  // Apertures by ascending number, so the output is the same for the same job.
  std::map<int, const S_APERTURE_PARA*> apertures;
  ForEachDrill(job, [&](const Handle(DVDrill)& drill) {
    if (drill->m_bFlash && drill->m_pAperture) apertures.emplace(drill->m_pAperture->nDCode, drill->m_pAperture);
  });
  // Number of the aperture that draws contours, -1 until one is known. A flashed circle of at most
  // 1e-6 diameter serves; otherwise one is added below.
  int zero = -1;
  for (const auto& [number, aperture] : apertures) {
    switch (aperture->nType) {
      case ATYPE_CIRCLE:
        out.WriteString(platform::FormatC("%%ADD%dC,%f*%%\r\n", number, aperture->Modifier(1)));
        if (std::fabs(aperture->Modifier(1)) <= 1e-6) zero = number;
        break;
      case ATYPE_RECT:
        out.WriteString(
            platform::FormatC("%%ADD%dR,%fX%f*%%\r\n", number, aperture->Modifier(1), aperture->Modifier(2)));
        break;
      case ATYPE_OBROUND:
        out.WriteString(
            platform::FormatC("%%ADD%dO,%fX%f*%%\r\n", number, aperture->Modifier(1), aperture->Modifier(2)));
        break;
      // Other types get no definition, since their flashes are drawn as contours, but their
      // numbers still count as taken in the search below.
      default: break;
    }
  }
  if (zero < 0) {
    if (apertures.empty()) {
      zero = USER_APERTURE_DCODE_START;
      out.WriteString(platform::FormatC("%%ADD%dC,0.0*%%\r\n", zero));
    } else {
      // Takes the lowest free number: with 10, 11 and 12 in use the contours get D13.
      for (int n = USER_APERTURE_DCODE_START; n <= 999 && zero < 0; ++n) {
        if (!apertures.count(n)) zero = n;
      }
      if (zero < 0) {
        Log()->WriteLine(CLogger::WARNING,
                         "No valid D code number found. \t\t\t\t\tUse the USER_APERTURE_DCODE_START (10) as default D "
                         "code number!");
        zero = USER_APERTURE_DCODE_START;
      } else {
        out.WriteString(platform::FormatC("%%ADD%dC,0.0*%%\r\n", zero));
      }
    }
  }
  out.WriteString("%LNSolderPasteTop_Ready*%\r\n%LPD*%\r\n");

  // No aperture is selected at first, so the first object writes its G54; after that one is
  // written only when the number changes.
  int selected = -1;
  ForEachDrill(job, [&](const Handle(DVDrill)& drill) {
    if (drill->m_bFlash && IsFlashKind(drill->m_pAperture)) {
      if (drill->m_seqCenterLine.IsEmpty()) {
        Log()->WriteLine(CLogger::ERROR, "Error: Drill without vertexes!");
        // Leaves only this drill out; the loop goes on with the next one.
        return;
      }
      int number = drill->m_pAperture->nDCode;
      if (number != selected) out.WriteString(platform::FormatC("G54D%d*\r\n", number));
      const TPoint2d& p = drill->m_seqCenterLine.First().pt;
      out.WriteString(platform::FormatC("X%lldY%lldD03*\r\n", Coord(p.x), Coord(p.y)));
      selected = number;
      return;
    }
    if (zero != selected) out.WriteString(platform::FormatC("G54D%d*\r\n", zero));
    WriteContour(drill, out);
    selected = zero;
  });
  out.WriteString("M02*");
  return camfiles::FinishWrittenFile(out);
}
