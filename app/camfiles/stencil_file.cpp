/*
 * Turns NC motion text into contours on one layer of a new image, and the contours of image layers
 * back into such text. Reading carries a current point and a current contour from line to line:
 * G00 opens a contour, G01 to G03 extend it, and G05 sets the type for the contours opened after
 * it. A clean-up pass then removes repeats and contours that are too short. Both ways of saving
 * share one contour writer, which remembers the last layer type written so that a G05 line appears
 * only on a change.
 */
#include "app/camfiles/stencil_file.h"

#include <cstdio>

#include "app/cam/cam_services.h"
#include "app/cam/drill.h"
#include "app/camfiles/cam_file_open.h"
#include "app/camfiles/camfiles_log.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/prj_interface.h"
#include "platform/core/text.h"

namespace {

// A contour without an engine entity counts as not erased, and the property is not asked for.
bool IsErasedInStencil(const Handle(DVDrill) & drill) {
  return drill->m_hEntity && CamServices::Engine().PropGetBool(drill->m_hEntity, GXP_ENT_ERASED);
}

// Both saves walk the job through here, so contours are written image by image, layer by layer, in
// their order on the layer. Entities that are not DVDrill are passed over.
template <class Fn>
void ForEachImageDrill(DVJobData& job, Fn fn) {
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
        Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
        if (!drill.IsNull() && !IsErasedInStencil(drill)) fn(drill);
      }
    }
  }
}

}  // namespace

int CCNCFileStencil::ParseLine(std::string_view text, TJobLine& record) {
  return camfiles::ParseNcLine(text, "DGIJMTXY", record);
}

int CCNCFileStencil::Load(DVJobData& job, const TCamFileRequest& request) {
  std::unique_ptr<CVirtualFile> file = camfiles::OpenRequestFile(request, false);
  if (!file) return 0;
  job.m_nBlockMode = 1;
  m_nLine = 0;
  job.AddImage();
  Handle(DVLayer) layer = job.GetCurrentImage()->AddLayer();
  TPoint2d prev{0, 0};
  Handle(DVDrill) contour;
  std::string line;
  TJobLine rec;
  for (line.clear(); file->ReadLine(line); line.clear()) {
    ++m_nLine;
    if (!ParseLine(line, rec)) continue;
    // A coordinate missing from the line keeps its last value: after G00X0Y0, G01X10 goes to
    // (10,0).
    const double x = rec.bHasX ? rec.fX : prev.x;
    const double y = rec.bHasY ? rec.fY : prev.y;
    if (rec.nKind == 1) {
      switch (rec.nNumber) {
        case 0:
          contour = m_pPrjSpec->CreateDrill(request.nFileKind, 0);
          // With no contour made, the motions that follow take the warning branch until the next
          // G00.
          if (contour.IsNull()) break;
          contour->AddLineVertex({x, y});
          // The type is copied when the contour opens, so a later G05 changes only the contours
          // opened after it.
          contour->SetLayerType(layer->m_nLayerType);
          AttachDrillToLayer(contour, *layer);
          break;
        case 1:
        case 2:
        case 3:
          if (contour.IsNull()) {
            std::printf("[WARNING] Invalid vertex: Point(%g,%g),at line %d, no G00 found before.\n", x, y, m_nLine);
            std::fflush(stdout);
            break;
          }
          if (rec.nNumber == 1) {
            contour->AddLineVertex({x, y});
          } else {
            TArcData arc;
            arc.nSense = rec.nNumber == 2 ? SENSE_CW : SENSE_CCW;
            arc.fCx = prev.x + rec.fI;
            arc.fCy = prev.y + rec.fJ;
            contour->AddVertex({x, y}, arc);
          }
          break;
        case 5: layer->m_nLayerType = rec.nT; break;
        default: break;
      }
    }
    // Runs for each parsed record, also after a refused vertex, so the next line's missing
    // coordinate comes from the last position read.
    prev = {x, y};
  }
  file.reset();
  CleanImportedContours(job);
  return 1;
}

// Gives the text WriteContour writes, as separate strings and without the G05 line. A contour of
// one vertex gives the start line alone. The list is cleared first, so a failure leaves it empty.
int CCNCFileStencil::Translate(const Handle(DVDrill)& drill, std::vector<std::string>& lines) {
  lines.clear();
  const DVVertexList& list = drill->m_seqVertex;
  if (list.IsEmpty()) {
    Log()->WriteLine(CLogger::ERROR, "[CCNCFileStencil::Translate]invalid drill found!");
    return 0;
  }
  lines.push_back(camfiles::NcStartText(list.First().pt));
  if (list.Length() > 1) {
    lines.push_back("G04D1\r\nM1\r\n");
    // The start text covers vertex 1. Each segment also needs the point before it, because an
    // unchanged coordinate is left out: (0,0) to (10,0) gives "G01X10.0000".
    for (int k = 2; k <= list.Length(); ++k) {
      lines.push_back(
          camfiles::NcSegmentText(list.Point(k - 1), list.Value(k), "[CCNCFileStencil::Save]") +
          "G04D01\r\n");
    }
    lines.push_back("M2\r\n");
  }
  return 1;
}

bool CCNCFileStencil::WriteContour(const Handle(DVDrill)& drill, int& lastType, CVirtualFile& file) {
  int type = drill->GetLayerType();
  if (type != lastType) file.WriteString(platform::FormatC("G05 T%02d\r\nM2\r\n", type));
  lastType = type;
  const DVVertexList& list = drill->m_seqVertex;
  // A change of type is already written and remembered at this point, so the next contour of that
  // type needs no G05 line of its own.
  if (list.IsEmpty()) return false;
  file.WriteString(camfiles::NcStartText(list.First().pt));
  file.WriteString("G04D1\r\nM1\r\n");
  for (int k = 2; k <= list.Length(); ++k) {
    file.WriteString(camfiles::NcSegmentText(list.Point(k - 1), list.Value(k), "[CCNCFileStencil::Save]") +
                     "G04D01\r\n");
  }
  file.WriteString("M2\r\n");
  return true;
}

int CCNCFileStencil::Save(DVJobData& job, const TCamFileRequest& request) {
  if (request.nSplitCount > 0) return SaveSplit(job, request);
  std::unique_ptr<CVirtualFile> file = camfiles::OpenRequestFile(request, true);
  if (!file) return 0;
  file->WriteString("");
  // Meant to differ from any layer type, so that the first contour writes its G05 line.
  int lastType = -1;
  ForEachImageDrill(job, [&](const Handle(DVDrill)& drill) { WriteContour(drill, lastType, *file); });
  file->WriteString("");
  return camfiles::FinishWrittenFile(*file);
}

// A new file is opened only when a contour arrives and the current file is full. With a count of
// 2, five contours give files of 2, 2 and 1, and four give two files without an empty third.
int CCNCFileStencil::SaveSplit(DVJobData& job, const TCamFileRequest& request) {
  const std::string& name = request.strFileName;
  // The extension is the text after the last '.' of the file name itself, not of a
  // folder above it.
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  // For "a.b/job" the dot lies before the slash, so the name has no extension and the second file
  // is "a.b/job_2.stc".
  if (dot != std::string::npos && slash != std::string::npos && dot < slash) dot = std::string::npos;
  std::string base;
  std::string ext;
  if (dot == std::string::npos) {
    base = name;
    ext = "stc";
  } else if (dot == 0) {
    // Reached only by a name such as ".stc" without a folder: the first file keeps that name, the
    // next is "NoName_2.stc".
    base = "NoName";
    ext = name.substr(1);
  } else {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
  std::unique_ptr<CVirtualFile> file = camfiles::OpenRequestFile(request, true);
  if (!file) return 0;
  file->WriteString("");
  int number = 1;
  int inFile = 0;
  int lastType = -1;
  bool ok = true;
  bool failedOpen = false;
  ForEachImageDrill(job, [&](const Handle(DVDrill)& drill) {
    // The walk cannot be stopped from inside, so after a failed open the remaining contours are
    // passed over.
    if (failedOpen) return;
    if (inFile == request.nSplitCount) {
      file->WriteString("");
      // The call stands left of `ok` so that the file is finished even after an earlier one
      // failed.
      ok = camfiles::FinishWrittenFile(*file) && ok;
      ++number;
      auto next = std::make_unique<CStdFile>(platform::FormatC("%s_%d.%s", base.c_str(), number, ext.c_str()),
                                             CStdFile::WRITE);
      if (!next->Open()) {
        failedOpen = true;
        return;
      }
      file = std::move(next);
      file->WriteString("");
      // Forgetting the type makes each file state its own G05, so it can be read without the ones
      // before it.
      lastType = -1;
      inFile = 0;
    }
    // A contour without vertices does not count towards the limit.
    if (WriteContour(drill, lastType, *file)) ++inFile;
  });
  if (failedOpen) return 0;
  file->WriteString("");
  return camfiles::FinishWrittenFile(*file) && ok ? 1 : 0;
}

void CleanImportedContours(DVJobData& job) {
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      // No step in the loop head: a removal brings the next contour to position k, and stepping
      // would pass it over.
      for (int k = 1; k <= layer->m_seqDrill.Length();) {
        Handle(DVDrill) drill = Handle(DVDrill)::DownCast(layer->m_seqDrill.Value(k));
        if (drill.IsNull()) {
          ++k;
          continue;
        }
        TPoint2d centre;
        double radius = 0;
        // Circles are kept as they are, before the vertex count below could remove them.
        if (GetContourCircle(drill->m_seqVertex, centre, radius)) {
          ++k;
          continue;
        }
        DVVertexList& list = drill->m_nDCode > 3 ? drill->m_seqCenterLine : drill->m_seqVertex;
        const bool startCut = drill->m_seqVertex.Length() >= 3 && drill->HasStartCutLine(drill->m_seqVertex) &&
                              drill->m_nLayerId != 1;
        // The count is compared before repeats are removed, so repeated vertices help a contour to
        // stay.
        const int needed = startCut ? 4 : 2;
        if (list.Length() < needed) {
          layer->m_seqDrill.Remove(k);
          continue;
        }
        // After a removal `i` stays, so the next vertex is compared with the same kept point and a
        // run of repeats shrinks to its first. `next` refers into the list and is not used after
        // the removal.
        for (int i = 1; i < list.Length();) {
          const DVPolyVertex& next = list.Value(i + 1);
          // The segment arriving at `next` decides: a gap of 3e-4 is a repeat for an arc but a
          // real step for a line.
          if (IsSamePoint(list.Point(i), next.pt, next.IsArc() ? 5e-4 : 1e-6)) {
            list.Remove(i + 1);
          } else {
            ++i;
          }
        }
        ++k;
      }
    }
  }
}
