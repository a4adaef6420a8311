/*
 * Sorts the contours of a reel job into sections along the material, then writes the job, its
 * companion data and a DXF template into the job folder. OrientReelJob has to come before the
 * split, because it turns nothing in block mode. PrepareReelJob splits the job, then either places
 * whole blocks by one fixed section length or hands over to PrepareReelJobBySectionTable, which
 * places single contours by summed table lengths. Section k, counted from 0, is tied to module k +
 * 2, and on the fixed-length path also to layer k + 8. SaveCompanion stores the section settings
 * that LoadReelCompanionSettings later brings back.
 */
#include "app/shell/job_reel_prep.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/editing/split_into_blocks.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/job_block_split.h"
#include "app/shell/job_locate_modules.h"
#include "app/shell/job_selection.h"
#include "app/shell/job_transform.h"
#include "app/shell/prompt_service.h"
#include "app/vision/mark_locator.h"
#include "engine/api/vextral64.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"

namespace {

// A hole belongs to a mark circle when its box lies inside the circle's box to this.
constexpr double kInsideCircleTolerance = 1e-6;
// The first-section mark window reaches this far beyond the section length.
constexpr double kMarkWindowMargin = 5.0;

// Removes the last n characters (not bytes) of a UTF-8 text.
std::string DropLastCharacters(const std::string& text, int n) {
  std::size_t end = text.size();
  // Each turn steps back over one byte and then over continuation bytes (10xxxxxx) until it stands
  // on a lead byte, so no character is cut in half. A text with fewer than n characters comes out
  // empty.
  while (n-- > 0 && end > 0) {
    --end;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  }
  return text.substr(0, end);
}

bool IsFullCircleContour(const DVDrill& drill) {
  TPoint2d centre;
  double radius = 0;
  return GetContourCircle(drill.m_seqVertex, centre, radius) != 0;
}

// Compares boxes, not outlines: a hole in a corner of the circle's box counts as inside even where
// the round outline does not cover it.
bool InsideCircleBox(const TBoundRect& inner, const TBoundRect& outer) {
  return inner.fMinX >= outer.fMinX - kInsideCircleTolerance && inner.fMaxX <= outer.fMaxX + kInsideCircleTolerance &&
         inner.fMinY >= outer.fMinY - kInsideCircleTolerance && inner.fMaxY <= outer.fMaxY + kInsideCircleTolerance;
}

TPoint2d RectCentre(const TBoundRect& r) { return {(r.fMinX + r.fMaxX) / 2, (r.fMinY + r.fMaxY) / 2}; }

// The usable full-circle Mark contours of the shown block.
std::vector<Handle(DVDrill)> MarkCircles(TJobContext& context) {
  return CanvasDrills(context.ShownBlock(), [](const DVDrill& d) {
    return IsDrillUsable(d) && d.m_nLayerId == JOB_MARK_LAYER && IsFullCircleContour(d);
  });
}

// Fills the module list with one module per section: module k + 2 with colour entry
// k + 2 of the module colour table.
void MakeSectionModules(DVJobData& job, int sections) {
  NCollection_Sequence<shared_ptr_s<DVLocateModule>>& modules = job.m_blockData.m_seqLocateModules;
  modules.Clear();
  // The end is inclusive, so there is one module more than sections: 2 gives modules 2, 3 and 4.
  // The first belongs to the blocks that stay on Layer1.
  for (int k = 0; k <= sections; ++k) {
    shared_ptr_s<DVLocateModule> module(new DVLocateModule());
    module->nNumber = k + 2;
    // Sections past the end of the colour table share its last entry instead of reading beyond it.
    const std::size_t entry = std::min<std::size_t>(static_cast<std::size_t>(k + 2), kModuleColours.size() - 1);
    module->nColor = kModuleColours[entry];
    modules.Append(module);
  }
}

// Replaces the engine entity with a newly drawn one, so callers set the module and colour before
// calling.
void ShowDrillAgain(DVDrill& drill, IAppLayerTable& layers) {
  drill.EraseEngineEntity(1);
  layers.DrawDrill(drill, 0);
}

// The companion's marks ordered for the locating of the first section. False when the
// picked marks cannot be ordered (the companion is then left as it was).
bool OrderCompanionMarks(std::vector<TMark> picked, std::vector<TMark>& companion) {
  auto fallingY = [](std::vector<TMark>& two) {
    // On equal y the second mark goes first.
    if (two.size() == 2 && two[1].y >= two[0].y) std::swap(two[0], two[1]);
  };
  // Only a rising pair is handled here, and it is turned so that the higher mark leads. Companion
  // entries after the first two stay as they are.
  if (picked.size() == 2 && picked[1].y > picked[0].y) {
    if (companion.size() < 2) companion.resize(2);
    companion[0] = picked[1];
    companion[1] = picked[0];
    return true;
  }
  if (picked.size() == 3) {
    // The rightmost mark leads and the other two follow by falling y: (10,10), (50,30), (20,40)
    // become (50,30), (20,40), (10,10). On equal x the mark picked earlier wins.
    std::size_t right = 0;
    for (std::size_t i = 1; i < picked.size(); ++i) {
      if (picked[i].x > picked[right].x) right = i;
    }
    companion.clear();
    companion.push_back(picked[right]);
    picked.erase(picked.begin() + static_cast<std::ptrdiff_t>(right));
    fallingY(picked);
    companion.insert(companion.end(), picked.begin(), picked.end());
    return true;
  }
  // For the remaining pick counts only a companion of four marks is reordered; any other size is
  // left alone and still counts as success.
  if (companion.size() != 4) return true;
  // Split the picked marks into the ones that step right of their predecessor and the
  // rest, then order each pair by y.
  std::vector<TMark> right;
  bool removed = true;
  // Erasing a mark gives the next one a new predecessor, so the scan starts again after each
  // removal. With x values 0, 10, 0, 10 both tens move to the right group and both zeros remain.
  while (removed) {
    removed = false;
    for (std::size_t i = 1; i < picked.size(); ++i) {
      if (picked[i].x > picked[i - 1].x) {
        right.push_back(picked[i]);
        picked.erase(picked.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
        break;
      }
    }
  }
  // The companion has not been touched yet, which is why a failure here leaves it intact.
  if (right.size() < 2 || picked.size() < 2) return false;
  // Right pair by rising y, then the rest by falling y: corners (0,0), (10,0), (0,30), (10,30)
  // come out as (10,0), (10,30), (0,30), (0,0), a path round the rectangle. Further marks in
  // either group are dropped.
  std::vector<TMark> rising(right.begin(), right.begin() + 2);
  if (rising[1].y < rising[0].y) std::swap(rising[0], rising[1]);
  std::vector<TMark> falling(picked.begin(), picked.begin() + 2);
  fallingY(falling);
  companion.clear();
  companion.insert(companion.end(), rising.begin(), rising.end());
  companion.insert(companion.end(), falling.begin(), falling.end());
  return true;
}

void MakeJobFolder() {
  // The error code overload keeps a failed creation from throwing, and a folder that already
  // exists is no error.
  std::error_code ec;
  std::filesystem::create_directories(platform::MapPath(kReelJobFolder), ec);
}

void CopyDxfTemplate(const std::string& title) {
  MakeJobFolder();
  std::error_code ec;
  const std::filesystem::path source = platform::MapPath(kReelDxfTemplate);
  // Without a template the job is still prepared, and a DXF copy from an earlier run stays in
  // place. A failed copy is only logged as a warning.
  if (!std::filesystem::exists(source, ec)) return;
  const std::filesystem::path target = platform::MapPath(ReelJobPath(title, "dxf"));
  platform::TReplaceError error;
  if (!platform::ReplaceFileByCopy(source, target, &error)) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Cannot copy the DXF template to %s: %s",
                                      target.string().c_str(), platform::ReplaceErrorText(error).c_str());
  }
}

// Refreshes the section settings in the companion before writing it. The marks are written as they
// stand, so PrepareReelJob has to store the ordered ones first.
void SaveCompanion(TJobContext& context) {
  MakeJobFolder();
  CJobCompanionData& companion = context.app.Companion();
  const CCoilAutoProc& coil = context.app.Params().CoilAutoProc;
  companion.CapSectionLength = coil.Info.SectionLen1.Get();
  companion.ManySectionCut = coil.Info.ManySectionCut.Get();
  for (std::size_t i = 0; i < companion.SectionValues.size(); ++i) {
    companion.SectionValues[i] = context.state.reelSections[i];
  }
  const std::filesystem::path path = platform::MapPath(ReelJobPath(context.doc.m_strTitle, "dat"));
  if (!companion.Save(path)) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot save the companion data %s", path.string().c_str());
  }
}

void SaveReelJob(TJobContext& context) {
  MakeJobFolder();
  context.doc.OnSaveDocument(ReelJobPath(context.doc.m_strTitle, "cvn"));
}

}  // namespace

std::string ReelJobPath(const std::string& title, const std::string& ending) {
  return std::string(kReelJobFolder) + DropLastCharacters(title, 3) + ending;
}

double BlockLengthStart(const DVBlock& block, int lengthAways, int dataZeroPos) {
  // The block width is the extent along the material in both directions, so the height plays no
  // part even along Y.
  if (lengthAways != 0) return block.m_fCenterY - block.m_fWidth / 2;
  // Here positions count towards negative X and the right edge comes first: a block from -110 to
  // -100 starts at 100.
  if (dataZeroPos == 5) return -(block.m_fCenterX + block.m_fWidth / 2);
  return block.m_fCenterX - block.m_fWidth / 2;
}

int OrientReelJob(TJobContext& context) {
  CParaStore& params = context.app.Params();
  const bool idle = !context.app.IsProcessing();
  if (idle) SelectAllDrills(context);
  TBoundRect box;
  const bool any = context.pEditor && context.pEditor->GetSelectionRect(box);
  // Tested after the selection was remade, so a call that returns 0 may still have changed what is
  // selected.
  if (context.BlockMode()) return 0;
  if (any && context.pEditor) {
    const double width = box.fMaxX - box.fMinX;
    const double height = box.fMaxY - box.fMinY;
    const bool alongX = params.CoilAutoProc.Info.LengthAways.Get() == 0;
    // Turns only when the longer side lies across the material; a square box stays as it is.
    if ((alongX && height > width) || (!alongX && width > height)) {
      CJobLock lock(context);
      context.pEditor->ClearRedo();
      context.pEditor->Rotate(90, true);
    }
  }
  // The origin is set from the selection, so that is rebuilt after the turn. While the application
  // is processing, the existing selection is used instead.
  if (idle) SelectAllDrills(context);
  const int corner = CornerOfDataZeroPos(params.GlobalPara.Info.DataZeroPos.Get());
  // A negative corner means that DataZeroPos names no corner, and the origin stays where it is.
  if (corner >= 0) SetOriginAtSelection(context, corner);
  return 1;
}

bool AssignSectionLayer(const DVBlock& block, DVDrill& drill, double e, int layer, double sectionLength) {
  const double w = block.m_fWidth;
  // Both bounds carry the width because e does, so the test is really on the block start. With
  // length 100 and width 10, layer 9 takes e from 110 up to but not including 210, which is a
  // start from 100 up to 200.
  if (!(sectionLength * (layer - 8) + w <= e && e < sectionLength * (layer - 7) + w)) return false;
  if (!IsDrillVisible(drill)) return false;
  if (drill.m_nLayerId == JOB_MARK_LAYER || drill.m_nLayerId != JOB_LAYER1) return false;
  drill.SetLayer(layer);
  drill.m_nColor = ResetColour(drill);
  drill.ApplyEngineStyle();
  return true;
}

int PrepareReelJob(TJobContext& context) {
  CParaStore& params = context.app.Params();
  const auto& coil = params.CoilAutoProc.Info;
  // Comes before the choice of path because both preparations walk the contours of the blocks.
  SplitJobIntoBlocks(context);
  if (coil.LengCutType.Get() != 0) {
    PrepareReelJobBySectionTable(context);
    return 0;
  }
  const double L = coil.SectionLen1.Get();
  const int N = coil.ManySectionCut.Get();
  const int lengthAways = coil.LengthAways.Get();
  const int zeroPos = params.GlobalPara.Info.DataZeroPos.Get();
  DVJobData& job = context.doc.m_jobData;
  CAppLayerTable& layers = context.app.LayerTable();

  // Marks of the first section.
  std::vector<TMark> picked;
  {
    CJobLock lock(context);
    const double window = L + kMarkWindowMargin + coil.MarkThreeOffset.Get();
    GxEngineHandle block = context.ShownBlock();
    for (const Handle(DVDrill)& mark : MarkCircles(context)) {
      const TPoint2d c = RectCentre(mark->GetOutsideRect(0));
      // Only the far end is limited. For position 5 the window is mirrored to negative X and the
      // length direction is not consulted.
      const bool taken = zeroPos == 5 ? c.x > -window : (lengthAways == 0 ? c.x < window : c.y < window);
      if (!taken) continue;
      gxBlockSelectEnt(block, mark->m_hEntity, 1);
      picked.push_back({c.x, c.y, "默认", 1});
    }
    if (GxEngineHandle w = context.Window()) gxWndRedraw(w);
  }
  if (context.pLocator) context.pLocator->SelectCompanionMarks();

  CJobLock lock(context);
  // Holes at the marks are cut R times: R - 1 copies of each.
  const int repeat = coil.CreateRepeatCount.Get();
  // The copies are made before the sections are assigned, so that they move to the section layer
  // together with their originals. A count of 1 or less adds nothing.
  if (repeat > 1) {
    const bool keepLayer = params.Settings.Info.LayerMapMode.Get() == 2;
    for (const Handle(DVDrill)& circle : MarkCircles(context)) {
      const TBoundRect circleBox = circle->GetOutsideRect(0);
      for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) {
        if (!block) continue;
        // Iterates over a copy of the list, because attaching the new holes changes the block
        // while the loop runs.
        const DVContourList holes = block->m_seqDrill;
        for (const Handle(GxEntity)& object : holes) {
          Handle(DVDrill) hole = Handle(DVDrill)::DownCast(object);
          if (hole.IsNull() || !InsideCircleBox(hole->GetOutsideRect(0), circleBox)) continue;
          for (int copyIndex = 1; copyIndex < repeat; ++copyIndex) {
            Handle(DVDrill) copy = context.app.CreateDrill2(0, 0);
            if (!keepLayer) copy->SetLayer(context.app.CurrentImportLayer());
            // Set last, so the copy ends on the layer of its hole whatever the import layer was.
            copy->SetLayer(hole->m_nLayerId);
            for (const DVPolyVertex& v : hole->m_seqVertex) copy->AddOutlineVertex(v.pt, v.arc);
            copy->m_bMarked = hole->m_bMarked;
            copy->m_nColor = ResetColour(*copy);
            AttachDrillToBlock(copy, *block);
            layers.DrawDrill(*copy, 0);
          }
        }
      }
    }
  }

  // Every block on the layer of the section it starts in.
  for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) {
    if (!block) continue;
    const double e = BlockLengthStart(*block, lengthAways, zeroPos) + block->m_fWidth;
    for (const Handle(GxEntity)& object : block->m_seqDrill) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
      if (drill.IsNull()) continue;
      // Starts at 9 because blocks of the first section simply keep Layer1 (8). With N = 2 layers
      // 9 and 10 are tried, and a block starting beyond the last section also stays on 8.
      for (int a = 9; a <= 8 + N; ++a) {
        if (AssignSectionLayer(*block, *drill, e, a, L)) break;
      }
      // Done after the section search, so a contour coming from Layer12 ends on Layer1 wherever
      // its block starts.
      if (drill->m_nLayerId == JOB_LAYER12) {
        drill->SetLayer(JOB_LAYER1);
        drill->m_nColor = ResetColour(*drill);
        drill->ApplyEngineStyle();
      }
    }
  }

  MakeSectionModules(job, N);
  ForEachBlockDrill(job, [&layers](const Handle(DVDrill)& drill) {
    if (!IsDrillUsable(*drill)) return;
    // Layers 8 to 8 + N map to 2 to N + 2, exactly the numbers MakeSectionModules gave out. The
    // two ranges have to change together.
    drill->m_nLocateModule = drill->m_nLayerId - 6;
    drill->m_nColor = drill->m_nLayerId - 6;
    ShowDrillAgain(*drill, layers);
  });
  UnselectAndRedraw(context.Window(), context.ModelSpace());

  // The job file is written before the marks are ordered, so it exists even when the ordering
  // fails and the companion and DXF steps are skipped.
  SaveReelJob(context);
  if (zeroPos == 4) {
    // Works on a copy that is stored back only on success. The failure path still returns 1, since
    // 0 is kept for the hand-over to the section table.
    std::vector<TMark> marks = context.app.Companion().Marks.Get();
    if (!OrderCompanionMarks(picked, marks)) {
      const std::string text = res::SelectLangText(
          res::InterfaceLanguage(), "第一段每侧需要两个定位孔，才能排列定位孔的顺序",
          "The first section needs two marks on each side to order the companion marks",
          "第一段每側需要兩個定位孔，才能排列定位孔的順序");
      CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
      context.prompts.Message(text, IPromptService::IconWarning);
      return 1;
    }
    context.app.Companion().Marks = marks;
  }
  SaveCompanion(context);
  CopyDxfTemplate(context.doc.m_strTitle);
  return 1;
}

// Places each contour by its own position rather than by its block, and changes only module and
// colour; the process layer stays.
void PrepareReelJobBySectionTable(TJobContext& context) {
  CParaStore& params = context.app.Params();
  const int N = params.CoilAutoProc.Info.ManySectionCut.Get();
  const int lengthAways = params.CoilAutoProc.Info.LengthAways.Get();
  const int zeroPos = params.GlobalPara.Info.DataZeroPos.Get();
  DVJobData& job = context.doc.m_jobData;
  CAppLayerTable& layers = context.app.LayerTable();
  {
    CJobLock lock(context);
    MakeSectionModules(job, N);
    // Section k spans [b(k - 1), b(k)) with b(-1) = 0 and b(k) the sum of the first
    // k + 1 table entries.
    std::vector<double> bounds;
    double sum = 0;
    // Stops at the end of the table even when N asks for more sections, so contours past the last
    // known bound get no module here.
    for (int k = 0; k <= N && static_cast<std::size_t>(k) < context.state.reelSections.size(); ++k) {
      sum += context.state.reelSections[static_cast<std::size_t>(k)];
      bounds.push_back(sum);
    }
    ForEachBlockDrill(job, [&](const Handle(DVDrill)& drill) {
      const TBoundRect r = drill->GetOutsideRect(0);
      if (r.IsEmpty()) return;
      double e = 0;
      if (lengthAways != 0) {
        e = (r.fMinY + r.fMaxY) / 2;
        // For these positions the Y centre is taken by its distance from zero, so contours below
        // the origin still fall into a section.
        if (zeroPos == 1 || zeroPos == 2) e = std::fabs(e);
      } else {
        e = zeroPos == 5 ? -r.fMinX : r.fMinX;
      }
      double lower = 0;
      for (std::size_t k = 0; k < bounds.size(); ++k) {
        // With lengths 50 and 100 the bounds are 50 and 150: a contour at 99 fails the first range
        // and gets module 3. One at 199, or one with a negative position, keeps its old module and
        // colour.
        if (lower <= e && e < bounds[k]) {
          drill->m_nLocateModule = static_cast<int>(k) + 2;
          drill->m_nColor = static_cast<int>(k) + 2;
          ShowDrillAgain(*drill, layers);
          return;
        }
        lower = bounds[k];
      }
    });
    if (GxEngineHandle w = context.Window()) gxWndRedraw(w);
  }
  CopyDxfTemplate(context.doc.m_strTitle);
  SaveCompanion(context);
  SaveReelJob(context);
}

void LoadReelCompanionSettings(TJobContext& context) {
  const CJobCompanionData& companion = context.app.Companion();
  std::array<double, 11> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = companion.SectionValues[i].Get();
  const double length = companion.CapSectionLength.Get();
  const int count = companion.ManySectionCut.Get();
  // The hook reports whether the dialog took the values. If not, parameters and section table stay
  // as they were, so all three are assigned only after this call.
  if (!context.Hooks().RefreshReelDialog(length, count, table.data(), static_cast<int>(table.size()))) return;
  CCoilAutoProc& coil = context.app.Params().CoilAutoProc;
  coil.Info.SectionLen1 = length;
  coil.Info.ManySectionCut = count;
  context.state.reelSections = table;
}
