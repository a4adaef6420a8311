/*
 * Reads and writes a job as NC text. The reader is a small state machine: a line takes missing
 * coordinates from the line before, G05 and G06 set values for a later G00, G00 starts a contour,
 * and B10 opens the block that receives the contours after it. The writer must therefore put free
 * contours ahead of the blocks. After a read, the clean-up folds repeated points and drops
 * contours that are too short, using the owner links set when they were attached.
 */
#include "app/camfiles/job_file.h"

#include "app/cam/block.h"
#include "app/cam/cam_services.h"
#include "app/cam/drill.h"
#include "app/camfiles/cam_file_open.h"
#include "app/camfiles/camfiles_log.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/nc_text.h"
#include "app/camfiles/prj_interface.h"
#include "platform/core/text.h"

namespace {

constexpr const char* kJobLetters = "BCDGHIJMNTVWXY";

bool IsErasedInJob(const Handle(DVDrill) & drill) {
  return drill->m_hEntity && CamServices::Engine().PropGetBool(drill->m_hEntity, GXP_ENT_ERASED);
}

DVVertexList& InputList(const Handle(DVDrill)& drill) {
  return drill->m_nDCode > 3 ? drill->m_seqCenterLine : drill->m_seqVertex;
}

}  // namespace

namespace {
// The most blocks the splitter makes of one job.
constexpr long long kMaxGridBlocks = 1000000;
}  // namespace

// Opens the file before touching the job, so a failed open changes nothing. Contours, blocks and
// modules are added to those already held; the lists are not emptied here.
int ReadJobFile(TJobReader& reader, DVJobData& job, const TCamFileRequest& request) {
  std::unique_ptr<CVirtualFile> file = camfiles::OpenRequestFile(request, false);
  if (!file) return 0;
  DVBlockData& data = job.m_blockData;
  job.m_nBlockMode = 2;
  data.m_bLocalModule = 0;
  reader.nLine = 0;

  TPoint2d prev{0, 0};
  Handle(DVDrill) contour;
  DVBlock* block = nullptr;
  int layerType = 0;
  int pendingModule = 0;
  std::string line;
  TJobLine rec;
  for (line.clear(); file->ReadLine(line); line.clear()) {
    ++reader.nLine;
    if (!camfiles::ParseNcLine(line, kJobLetters, rec)) continue;
    const double x = rec.bHasX ? rec.fX : prev.x;
    const double y = rec.bHasY ? rec.fY : prev.y;
    switch (rec.nKind) {
      case 1:  // G
        switch (rec.nNumber) {
          case 0:
            contour = reader.pPrjSpec->CreateDrill(request.nFileKind, 0);
            // The empty handle stays in contour, so the G01 to G03 lines that follow warn rather
            // than extend the previous contour, and the pending module waits for the next G00.
            if (contour.IsNull()) break;
            contour->AddLineVertex({x, y});
            contour->SetLayerType(layerType);
            // The module number is used once, while the layer type from G05 stays in force until
            // the next G05.
            contour->m_nLocateModule = pendingModule;
            pendingModule = 0;
            if (block) {
              AttachDrillToBlock(contour, *block);
            } else {
              AttachDrillToLayer(contour, *data.m_hFreeLayer);
            }
            break;
          case 1:
          case 2:
          case 3:
            if (contour.IsNull()) {
              Log()->WriteLine(CLogger::WARNING,
                               "[WARNING] Invalid vertex: Point(%g,%g),at line %d, no G00 found before.\n", x, y,
                               reader.nLine);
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
          case 5: layerType = rec.nT; break;
          case 6: pendingModule = rec.nN; break;
          default: break;
        }
        break;
      case 3:  // H
        if (rec.nNumber == 10) {
          data.m_fBlockWidth = x;
          data.m_fBlockHeight = y;
          // On H10, V counts columns and W rows; on B10 below, V is the row and W the column.
          data.m_nColumns = rec.nV;
          data.m_nRows = rec.nW;
          // The grid sizes the block choice (a button per cell) and the cut order: one
          // beyond the splitter's million blocks is no grid of ours; the blocks stay.
          if (rec.nV < 0 || rec.nW < 0 || static_cast<long long>(rec.nV) * rec.nW > kMaxGridBlocks) {
            Log()->WriteLine(CLogger::WARNING, "Line %d: a grid of %d x %d blocks is beyond the %lld a job may hold; "
                             "read as no grid.", reader.nLine, rec.nV, rec.nW, kMaxGridBlocks);
            // A negative count needs its own test, since -1 x 5 = -5 would pass the limit. The
            // product is taken in long long, because 2000000000 x 2000000000 overflows an int.
            data.m_nColumns = data.m_nRows = 0;
          }
        } else if (rec.nNumber == 11) {
          data.m_seqLocateModules.Append(shared_ptr_s<DVLocateModule>(new DVLocateModule{rec.nN, rec.nC}));
          if (rec.nN != 1) data.m_bLocalModule = 1;
        } else {
          Log()->WriteLine(CLogger::WARNING, "Unrecognized header command:H%02d", rec.nNumber);
        }
        break;
      case 4:  // B
        if (rec.nNumber == 10) {
          shared_ptr_s<DVBlock> made(new DVBlock());
          // The H10 size is a default that a later B11 can replace, so H10 has to come before the
          // block.
          made->m_fWidth = data.m_fBlockWidth;
          made->m_fHeight = data.m_fBlockHeight;
          made->m_fCenterX = x;
          made->m_fCenterY = y;
          made->m_nRow = rec.nV;
          made->m_nColumn = rec.nW;
          data.m_seqBlocks.Append(made);
          block = made.get();
        } else if (rec.nNumber == 11) {
          if (block) {
            block->m_fWidth = x;
            block->m_fHeight = y;
          } else {
            Log()->WriteLine(CLogger::WARNING, "B11 before any B10 at line %d, ignored", reader.nLine);
          }
        } else {
          Log()->WriteLine(CLogger::WARNING, "Unrecognized Block command:B%02d", rec.nNumber);
        }
        break;
      default: break;
    }
    // Runs for G, H and B lines alike, so a point on a B10 line also fills in coordinates left out
    // on the next line.
    prev = {x, y};
  }
  file.reset();
  CleanJobData(job);
  return 1;
}

bool CleanJobContour(const Handle(DVDrill)& drill) {
  DVVertexList& list = InputList(drill);
  if (list.Length() < 2) {
    RemoveDrillFromOwner(drill);
    return false;
  }
  TPoint2d centre;
  double radius = 0;
  // A circle is kept as it was read. An arc that ends where it starts would look like a repeated
  // point to the loop below and lose its closing vertex.
  if (GetContourCircle(drill->m_seqVertex, centre, radius)) return true;
  for (int i = 1; i < list.Length();) {
    const DVPolyVertex& next = list.Value(i + 1);
    // An arc end gets the wider tolerance: a step of 0.0003 along x folds when it is an arc and
    // stays when it is a line.
    double tol = next.IsArc() ? 5e-4 : 1e-6;
    if (IsSamePoint(list.Point(i), next.pt, tol)) {
      // i stays put, so a run folds onto its first point: (0,0), (0,0), (1,0) loses the second
      // entry, then (0,0) is compared with (1,0).
      list.Remove(i + 1);
    } else {
      ++i;
    }
  }
  return true;
}

namespace {
void CleanList(DVContourList& list) {
  for (int k = 1; k <= list.Length();) {
    Handle(DVDrill) drill = Handle(DVDrill)::DownCast(list.Value(k));
    int before = list.Length();
    if (!drill.IsNull()) CleanJobContour(drill);
    if (list.Length() == before) ++k;  // a removed contour's place is taken by the next
  }
}
}  // namespace

void CleanJobData(DVJobData& job) {
  CleanList(job.m_blockData.m_hFreeLayer->m_seqDrill);
  for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) CleanList(block->m_seqDrill);
}

bool CCNCFileDUZ::Save(const Handle(DVDrill)& drill, int& currentType, int& lastType, CVirtualFile& file) {
  if (IsErasedInJob(drill)) return true;
  bool ok = true;
  currentType = drill->GetLayerType();
  if (currentType != lastType) {
    // The write stands left of && so that it is still made after an earlier one failed.
    ok = file.WriteString(platform::FormatC("G05 T%02d\r\n", currentType)) && ok;
    lastType = currentType;
  }
  const DVVertexList& list = drill->m_seqVertex;
  if (list.IsEmpty()) return ok;
  // G06 goes ahead of the start point because the reader applies the module at the next G00.
  ok = file.WriteString(platform::FormatC("G06 N%02d\r\n", drill->m_nLocateModule)) && ok;
  ok = file.WriteString(camfiles::NcStartText(list.First().pt)) && ok;
  for (int k = 2; k <= list.Length(); ++k) {
    std::string text = camfiles::NcSegmentText(list.Point(k - 1), list.Value(k), "[CCNCFileDUZ::Save]");
    // The reader has no case for G04, so this line adds no vertex when the file is read back.
    text += "G04D01\r\n";
    ok = file.WriteString(text) && ok;
  }
  return ok;
}

int WriteJobFile(DVJobData& job, const TCamFileRequest& request) {
  std::unique_ptr<CVirtualFile> file = camfiles::OpenRequestFile(request, true);
  if (!file) return 0;
  const DVBlockData& data = job.m_blockData;
  file->WriteString(platform::FormatC("H10X%.4fY%.4fV%dW%d\r\n", data.m_fBlockWidth, data.m_fBlockHeight,
                                      data.m_nColumns, data.m_nRows));
  for (const shared_ptr_s<DVLocateModule>& module : data.m_seqLocateModules) {
    file->WriteString(platform::FormatC("H11N%02dC%02d\r\n", module->nNumber, module->nColor));
  }
  // -1 makes the first contour write its G05, unless its type is -1 too. The values then run on
  // across the blocks, as the reader does not reset its layer type at B10.
  int currentType = -1;
  int lastType = -1;
  for (const Handle(GxEntity)& entity : data.m_hFreeLayer->m_seqDrill) {
    Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
    if (drill.IsNull()) continue;
    // m_bDUZ works as a repeat count: at 0 the contour is left out, at 1 it is written once.
    for (int n = 0; n < drill->m_bDUZ; ++n) CCNCFileDUZ::Save(drill, currentType, lastType, *file);
  }
  if (job.m_nBlockMode != 2) {
    // A job opened from another kind of file holds its contours in image layers:
    // they are the job's free contours, so saving it as a job file keeps them.
    for (const Handle(DVImage)& image : job.m_seqImages) {
      for (const Handle(DVLayer)& layer : image->m_seqLayers) {
        for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
          Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
          if (!drill.IsNull()) CCNCFileDUZ::Save(drill, currentType, lastType, *file);
        }
      }
    }
  }
  for (const shared_ptr_s<DVBlock>& block : data.m_seqBlocks) {
    file->WriteString(platform::FormatC("B10X%3.4fY%3.4fV%dW%d\r\n", block->m_fCenterX, block->m_fCenterY,
                                        block->m_nRow, block->m_nColumn));
    // B11 changes the block opened last, so it has to follow its own B10.
    file->WriteString(platform::FormatC("B11X%3.4fY%3.4f\r\n", block->m_fWidth, block->m_fHeight));
    for (const Handle(GxEntity)& entity : block->m_seqDrill) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
      if (!drill.IsNull()) CCNCFileDUZ::Save(drill, currentType, lastType, *file);
    }
  }
  file->WriteString("");
  return camfiles::FinishWrittenFile(*file);
}
