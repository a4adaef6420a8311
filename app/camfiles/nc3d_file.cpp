/*
 * Reads 3D NC text into contours on layers and writes such contours back as text. Reading parses
 * one line at a time into a record, fills in what the line leaves out from the modal motion code
 * and the last position, and adds a vertex to the open contour. G00 opens a contour, and its
 * rotary angles pick the layer, so the layer has to be settled before the contour is attached. A
 * clean-up then drops repeated points and contours too short to draw. The writer relies on the
 * same modal rules to leave out codes and coordinates that did not change.
 */
#include "app/camfiles/nc3d_file.h"

#include <cmath>

#include "app/cam/cam_services.h"
#include "app/cam/drill.h"
#include "app/camfiles/cam_file_open.h"
#include "app/camfiles/camfiles_log.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/number_text.h"
#include "app/camfiles/prj_interface.h"
#include "platform/core/text.h"

namespace {

// A contour holds at most this many vertices; a longer run continues in a new one.
constexpr int kMaxVertices = 1000;

// Measures the distance in space, not per axis, and a distance of exactly 1e-6 still counts as
// near.
bool Near(const DVPolyVertex3D& a, const DVPolyVertex3D& b) {
  return std::hypot(a.fX - b.fX, a.fY - b.fY, a.fZ - b.fZ) <= 1e-6;
}

}  // namespace

// Resets the record first, so nothing carries over from the line before. Unknown characters are
// skipped one at a time, and when a letter occurs twice the later one wins. "G01 X5 A90" gives
// nKind 1, nNumber 1, and nFlags 1 + 16 = 17.
int ParseNc3DLine(std::string_view text, TNc3DLine& r) {
  r = TNc3DLine{};
  size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos++];
    // A number after a letter is a prefix: blanks before it are passed over.
    if (std::string_view("GMNTXYZIJKAB").find(c) != std::string_view::npos) {
      while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    }
    std::string_view rest = text.substr(pos);
    switch (c) {
      case 'G':
      case 'M':
      case 'N': {
        int v = 0;
        pos += camfiles::ReadIntPrefix(rest, v);
        // Other G and M numbers leave the kind as it was, so "G90 G01 X1" is still a straight
        // move.
        if (c == 'G' && v >= 0 && v <= 3) {
          r.nKind = 1;
          r.nNumber = v;
        } else if (c == 'M' && v == 6) {
          r.nKind = 2;
          r.nNumber = 6;
        } else if (c == 'N') {
          r.nN = v;
        }
        break;
      }
      case 'T':
        pos += camfiles::ReadIntPrefix(rest, r.nT);
        r.nFlags |= 8;
        break;
      case 'X': pos += camfiles::ReadRealPrefix(rest, r.fX); r.nFlags |= 1; break;
      case 'Y': pos += camfiles::ReadRealPrefix(rest, r.fY); r.nFlags |= 2; break;
      case 'Z': pos += camfiles::ReadRealPrefix(rest, r.fZ); r.nFlags |= 4; break;
      case 'I': pos += camfiles::ReadRealPrefix(rest, r.fI); break;
      case 'J': pos += camfiles::ReadRealPrefix(rest, r.fJ); break;
      case 'K': pos += camfiles::ReadRealPrefix(rest, r.fK); break;
      case 'A': pos += camfiles::ReadRealPrefix(rest, r.fA); r.nFlags |= 16; break;
      case 'B': pos += camfiles::ReadRealPrefix(rest, r.fB); r.nFlags |= 32; break;
      default: break;
    }
  }
  return 1;
}

// Needs a reader with pPrjSpec set. The position, the modal code, the tool and the angles live in
// locals across lines, while reader.nLine counts lines for the warning text.
int ReadNc3DFile(TNc3DReader& reader, DVJobData& job, const TCamFileRequest& request) {
  std::unique_ptr<CVirtualFile> file = camfiles::OpenRequestFile(request, false);
  if (!file) return 0;
  job.m_nBlockMode = 1;
  reader.nLine = 0;
  Handle(DVImage) image = job.GetCurrentImage();
  Handle(DVLayer) layer = image->GetCurrentLayer();
  // The starting layer stands for angles 0 and 0, matching the initial lastA and lastB, so a file
  // without rotary moves stays on it.
  layer->m_fRotationA = 0;
  layer->m_fRotationB = 0;
  double px = 0, py = 0, pz = 0;
  Handle(DVDrill3D) contour;
  double curA = 0, curB = 0, lastA = 0, lastB = 0;
  // -1 means that no motion code has been seen; until then a line of bare coordinates makes no
  // vertex, but still moves the position.
  int modal = -1;
  bool toolSeen = false;
  int tool = 0;

  // Opens a contour on whatever layer and tool are current at the call. When creation fails the
  // old contour is already gone, so later G01 to G03 lines find none until another one can be
  // created.
  auto startContour = [&]() {
    contour = reader.pPrjSpec->CreateDrill3D(request.nFileKind);
    if (contour.IsNull()) {
      Log()->WriteLine(CLogger::ERROR, "[ERROR] Create drill fail.\n");
      return false;
    }
    contour->SetLayerType(tool);
    AttachDrill3DToLayer(contour, *layer);
    return true;
  };

  std::string line;
  TNc3DLine rec;
  for (line.clear(); file->ReadLine(line); line.clear()) {
    ++reader.nLine;
    ParseNc3DLine(line, rec);
    int kind = 0;
    int number = -1;
    if (rec.nKind != 0) {
      kind = rec.nKind;
      number = rec.nNumber;
    } else if ((rec.nFlags & 7) && modal >= 0) {
      kind = 1;
      // A lone T changes the tool only after a first M06; before that it has no effect.
      number = modal;
    } else if (rec.nFlags == 8 && toolSeen) {
      kind = 2;
    }
    const double x = (rec.nFlags & 1) ? rec.fX : px;
    const double y = (rec.nFlags & 2) ? rec.fY : py;
    const double z = (rec.nFlags & 4) ? rec.fZ : pz;
    if (kind == 1) {
      modal = number;
      if (number == 0) {
        // Angles are taken from G00 lines only, and an angle the line leaves out keeps its last
        // value.
        if (rec.nFlags & 16) curA = rec.fA;
        if (rec.nFlags & 32) curB = rec.fB;
        if (curA != lastA || curB != lastB) {
          Handle(DVLayer) found;
          // Layers carry the negated angles, so A90 looks for -90. Searching the whole image lets
          // a return to earlier angles reuse their layer, and A0 matches a layer at 0 because -0.0
          // equals 0.
          for (const Handle(DVLayer)& l : image->m_seqLayers) {
            if (l->m_fRotationA == -curA && l->m_fRotationB == -curB) {
              found = l;
              break;
            }
          }
          if (found.IsNull()) {
            found = image->AddLayer();
            found->m_fRotationA = -curA;
            found->m_fRotationB = -curB;
          }
          image->m_hCurrentLayer = found;
          layer = found;
          lastA = curA;
          lastB = curB;
        }
        startContour();
        if (!contour.IsNull()) contour->AddLineVertex(x, y, z);
      } else if (contour.IsNull()) {
        Log()->WriteLine(CLogger::WARNING, "[WARNING] Invalid vertex: Point(%g,%g,%g), at line %d, no G00 found before.\n",
                         x, y, z, reader.nLine);
      } else {
        if (contour->m_seqVertex.Length() >= kMaxVertices) {
          // The last vertex is fetched before startContour replaces the contour, then repeated as
          // the first of the new one so that the path stays joined.
          Handle(DVPolyVertex3D) last = contour->m_seqVertex.Last();
          if (startContour()) {
            contour->AddLineVertex(last->fX, last->fY, last->fZ);
          }
        }
        if (!contour.IsNull()) {
          if (number == 1) {
            contour->AddLineVertex(x, y, z);
          } else {
            // I, J and K are offsets from the previous position, not from the end point: from X5,
            // I2 puts the centre at X7.
            contour->AddVertex(x, y, z, number == 2 ? SENSE_CW : SENSE_CCW, px + rec.fI, py + rec.fJ, pz + rec.fK);
          }
        }
      }
    } else if (kind == 2) {
      toolSeen = true;
      // M06 without a T selects tool 1.
      tool = (rec.nFlags & 8) ? rec.nT : 1;
    }
    // The position advances even when no vertex was made, since later lines may leave out
    // coordinates.
    px = x;
    py = y;
    pz = z;
  }
  file.reset();
  CleanNc3DData(job);
  return 1;
}

// Indices run from 1 and advance only when nothing was removed, because a removal moves the next
// item into the same place.
void CleanNc3DData(DVJobData& job) {
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (int l = 1; l <= image->m_seqLayers.Length();) {
      Handle(DVLayer) layer = image->m_seqLayers.Value(l);
      if (layer->m_seqDrill.IsEmpty()) {
        // Clears the image's current layer first, so that it does not go on naming a layer the
        // image no longer holds.
        if (image->m_hCurrentLayer == layer) image->m_hCurrentLayer.Nullify();
        image->m_seqLayers.Remove(l);
        continue;
      }
      for (int k = 1; k <= layer->m_seqDrill.Length();) {
        Handle(DVDrill3D) drill = Handle(DVDrill3D)::DownCast(layer->m_seqDrill.Value(k));
        if (drill.IsNull()) {
          ++k;
          continue;
        }
        DVVertexList3D& list = drill->m_seqVertex;
        for (int i = 1; i < list.Length();) {
          const Handle(DVPolyVertex3D)& next = list.Value(i + 1);
          // Only straight vertices are dropped; an arc that ends where it starts may be a full
          // circle. The comparison is with the last vertex kept, so a chain of tiny steps survives
          // once it has moved far enough from it.
          if (next->nSense == SENSE_LINE && Near(*list.Value(i), *next)) {
            list.Remove(i + 1);
          } else {
            ++i;
          }
        }
        // A G00 with no move after it leaves a single vertex, and its contour is removed here.
        if (list.Length() < 2) {
          layer->m_seqDrill.Remove(k);
        } else {
          ++k;
        }
      }
      ++l;
    }
  }
}

int WriteNc3DFile(DVJobData& job, const TCamFileRequest& request) {
  std::unique_ptr<CVirtualFile> file = camfiles::OpenRequestFile(request, true);
  if (!file) return 0;
  // Tool lines appear only where the type changes, so contours of type -1 at the start get none.
  int lastType = -1;
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
        Handle(DVDrill3D) drill = Handle(DVDrill3D)::DownCast(entity);
        if (drill.IsNull() || drill->m_seqVertex.IsEmpty()) continue;
        if (drill->m_hEntity && CamServices::Engine().PropGetBool(drill->m_hEntity, GXP_ENT_ERASED)) continue;
        int type = drill->GetLayerType();
        if (type != lastType) {
          file->WriteString(platform::FormatC("M06 T%d\r\n", type));
          lastType = type;
        }
        const DVVertexList3D& list = drill->m_seqVertex;
        const DVPolyVertex3D& first = *list.First();
        file->WriteString(platform::FormatC("G00 X%g Y%g Z%g\r\n", first.fX, first.fY, first.fZ));
        for (int k = 2; k <= list.Length(); ++k) {
          const DVPolyVertex3D& p = *list.Value(k - 1);
          const DVPolyVertex3D& v = *list.Value(k);
          std::string text;
          // The first segment needs its own code because a G00 line precedes it; later ones repeat
          // the code only when the sense changes.
          if (k == 2 || v.nSense != p.nSense) {
            text += v.nSense == SENSE_CW ? "G02 " : v.nSense == SENSE_CCW ? "G03 " : "G01 ";
          }
          if (std::fabs(v.fX - p.fX) > 1e-6) text += platform::FormatC("X%g ", v.fX);
          if (std::fabs(v.fY - p.fY) > 1e-6) text += platform::FormatC("Y%g ", v.fY);
          if (std::fabs(v.fZ - p.fZ) > 1e-6) text += platform::FormatC("Z%g ", v.fZ);
          if (v.nSense != SENSE_LINE) {
            // The centre is written relative to the previous vertex, undoing the addition made
            // while reading.
            text += platform::FormatC("I%g J%g K%g ", v.fCx - p.fX, v.fCy - p.fY, v.fCz - p.fZ);
          }
          file->WriteString(text + "\r\n");
        }
      }
    }
  }
  file->WriteString("M02 \r\n");
  return camfiles::FinishWrittenFile(*file);
}
