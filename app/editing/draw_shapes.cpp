/*
 * Turns drawing parameters, the selection or camera pixels into contours and puts them into the
 * job. The functions that draw a new job first empty the old one, then build their contours and
 * hand them to one placing step that adds, layers and draws them. Copying the selection is the
 * exception: it keeps the job and records its additions for undo. All access to job, canvas and
 * messages goes through the TJobTools passed in.
 */
#include "app/editing/draw_shapes.h"

#include <cmath>

#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

void AddCircle(DVDrill& drill, double cx, double cy, double r) {
  drill.AddLineVertex({cx + r, cy});
  // The second vertex sits on the first: AddVertex drops straight repeats only.
  drill.AddVertex({cx + r, cy}, TArcData{SENSE_CW, cx, cy});
}

// The fifth point repeats the first to close the outline: 4 by 2 gives (-2,1), (2,1), (2,-1),
// (-2,-1), (-2,1).
void AddRect(DVDrill& drill, double width, double height) {
  const double w = width / 2, h = height / 2;
  for (const TPoint2d& p : {TPoint2d{-w, h}, TPoint2d{w, h}, TPoint2d{w, -h}, TPoint2d{-w, -h}, TPoint2d{-w, h}})
    drill.AddLineVertex(p);
}

void AddLine(DVDrill& drill, double length) {
  drill.AddLineVertex({-length / 2, 0});
  drill.AddLineVertex({length / 2, 0});
}

// Counts 3 by 2 with steps 10 and 5 give (0,0), (10,0), (20,0), (0,5), (10,5), (20,5). The first
// cell is (0,0) whatever the steps; the callers below rely on that.
std::vector<TPoint2d> ArrayCells(int countX, int countY, double stepX, double stepY) {
  std::vector<TPoint2d> cells;
  if (countX < 1 || countY < 1) return cells;
  for (int i = 0; i < countY; ++i)
    for (int j = 0; j < countX; ++j) cells.push_back({j * stepX, i * stepY});
  return cells;
}

namespace {

// A newJob callback replaces the steps below entirely. Otherwise the history is cleared along with
// the job, as its steps belong to the contours just removed.
void StartNewJob(const TJobTools& tools) {
  if (tools.newJob) {
    tools.newJob();
    return;
  }
  if (tools.pJob) {
    tools.pJob->ClearMarkers();
    tools.pJob->Reset();
  }
  if (tools.pEditor) tools.pEditor->ClearHistory();
}

// New contours become the job: image mode, the current image layer, Layer1.
void PlaceNewJob(const TJobTools& tools, const std::vector<Handle(DVDrill)>& drills) {
  if (tools.pJob) {
    tools.pJob->m_nBlockMode = 1;
    tools.pJob->GetCurrentImage()->GetCurrentLayer();
  }
  for (const Handle(DVDrill)& d : drills) {
    tools.AddToImageLayer(d);
    tools.SetProcessLayer(*d, kToolLayer1);
    tools.Draw(*d);
  }
  // Announced and refreshed once, after all contours are in. This runs for an empty list too, so
  // an emptied job is also shown.
  if (tools.jobShown) tools.jobShown();
  tools.Refresh();
}

// Takes over points and arcs but no layer; the callers set that, PlaceNewJob to Layer1 and
// CopySelectionInArray to the layer of the source.
Handle(DVDrill) CopyOutline(const TJobTools& tools, const DVDrill& source) {
  Handle(DVDrill) copy = tools.NewDrill();
  copy->m_seqVertex.Clear();
  for (const DVPolyVertex& v : source.m_seqVertex) copy->AddOutlineVertex(v.pt, v.arc);
  return copy;
}

}  // namespace

std::vector<Handle(DVDrill)> DrawShapeJob(const TJobTools& tools, int shape, const TDrawFields& fields) {
  StartNewJob(tools);
  Handle(DVDrill) d = tools.NewDrill();
  d->m_seqVertex.Clear();
  switch (shape) {
    case DRAW_CIRCLE: AddCircle(*d, 0, 0, fields.radius); break;
    case DRAW_RECT: AddRect(*d, fields.width, fields.height); break;
    // Any shape value other than circle and rectangle draws a line.
    default: AddLine(*d, fields.length); break;
  }
  std::vector<Handle(DVDrill)> drills{d};
  PlaceNewJob(tools, drills);
  return drills;
}

std::vector<Handle(DVDrill)> DrawArrayJob(const TJobTools& tools, const TDrawFields& fields) {
  StartNewJob(tools);
  std::vector<Handle(DVDrill)> drills;
  const std::vector<TPoint2d> cells = ArrayCells(fields.countX, fields.countY, fields.stepX, fields.stepY);
  // The old job is already gone here; the warning explains why the canvas ends up empty.
  if (cells.empty()) {
    tools.Warning(res::SelectLangText(res::InterfaceLanguage(), "阵列数量小于1：未生成轮廓",
                                      "Array counts below 1: no contour is drawn", "陣列數量小於1：未生成輪廓"));
  } else if (fields.shape == DRAW_CIRCLE) {
    for (const TPoint2d& c : cells) {
      Handle(DVDrill) d = new DVDrill(1, 1, 4);
      AddCircle(*d, c.x, c.y, fields.radius);
      drills.push_back(d);
    }
  } else {
    Handle(DVDrill) base = tools.NewDrill();
    base->m_seqVertex.Clear();
    if (fields.shape == DRAW_RECT)
      AddRect(*base, fields.width, fields.height);
    else
      AddLine(*base, fields.length);
    for (const TPoint2d& c : cells) {
      // The base itself serves as the first cell. The test for an empty list matters with steps of
      // 0: three cells then all lie at (0,0), and without it the same contour would be added three
      // times instead of once with two copies.
      if (c.x == 0 && c.y == 0 && drills.empty()) {
        drills.push_back(base);
        continue;
      }
      Handle(DVDrill) d = CopyOutline(tools, *base);
      ShiftDrill(*d, c.x, c.y);
      drills.push_back(d);
    }
  }
  PlaceNewJob(tools, drills);
  return drills;
}

std::vector<Handle(DVDrill)> CopySelectionInArray(const TJobTools& tools, const TDrawFields& fields) {
  std::vector<Handle(DVDrill)> copies;
  const std::vector<TPoint2d> cells = ArrayCells(fields.countX, fields.countY, fields.stepX, fields.stepY);
  const std::vector<Handle(DVDrill)> selected = tools.Selected();
  // Starts at 1 because cell 0 is where the source already lies: one contour in a 2 by 2 array
  // gets three copies. With no cells the loop does not run.
  for (std::size_t k = 1; k < cells.size(); ++k) {
    for (const Handle(DVDrill)& source : selected) {
      if (source.IsNull()) continue;
      Handle(DVDrill) copy = CopyOutline(tools, *source);
      tools.SetProcessLayer(*copy, source->m_nLayerId);
      ShiftDrill(*copy, cells[k].x, cells[k].y);
      tools.AddToImageLayer(copy);
      tools.Draw(*copy);
      copies.push_back(copy);
    }
  }
  // The copies can be taken back as one step.
  if (tools.pEditor && !copies.empty()) tools.pEditor->RecordReplace(copies, {});
  tools.Refresh();
  return copies;
}

// Pixel rows count downwards, so y is flipped before centring. With 1280 by 960 at 200 pixels per
// millimetre, (840, 280) gives x = (840 - 640) / 200 = 1 and y = (680 - 480) / 200 = 1. The scale
// must not be 0.
TPoint2d CameraPixelToJob(double x, double y, const TCameraScale& scale) {
  const double w = scale.imageWidth, h = scale.imageHeight;
  return {(x - w * 0.5) / scale.kcr, ((h - y) - h * 0.5) / scale.kcr};
}

std::vector<TPoint2d> CameraOutline(const double* xs, const double* ys, double count, const TCameraScale& scale,
                                    const TJobTools& tools) {
  std::vector<TPoint2d> points;
  // Written as a negation so that a NaN count is turned away as well.
  if (!(count >= 1) || !xs || !ys) return points;
  // The count is compared as a double before the cast, since casting one beyond the int range is
  // undefined. 4.9 becomes 4; 250 becomes 101, which triggers the warning and is then cut to 100.
  int n = count > kCameraOutlinePoints ? kCameraOutlinePoints + 1 : static_cast<int>(count);
  if (n > kCameraOutlinePoints) {
    tools.Warning(platform::FormatC(res::SelectLangText(res::InterfaceLanguage(), "相机轮廓有%lld个点，只取前%d个",
                                                        "The camera outline holds %lld points; the first %d are used",
                                                        "相機輪廓有%lld個點，只取前%d個"),
                                    static_cast<long long>(count), kCameraOutlinePoints));
    n = kCameraOutlinePoints;
  }
  for (int i = 0; i < n; ++i) points.push_back(CameraPixelToJob(xs[i], ys[i], scale));
  return points;
}

Handle(DVDrill) DrawOutlineJob(const TJobTools& tools, const std::vector<TPoint2d>& points) {
  StartNewJob(tools);
  // Without points the job is still emptied and shown, and the caller gets a null handle.
  if (points.empty()) {
    PlaceNewJob(tools, {});
    return Handle(DVDrill)();
  }
  Handle(DVDrill) d = tools.NewDrill();
  d->m_seqVertex.Clear();
  for (const TPoint2d& p : points) d->m_seqVertex.Append(DVPolyVertex(p));
  // Repeating the first point closes the outline, so four points make five vertices.
  d->m_seqVertex.Append(DVPolyVertex(points.front()));
  PlaceNewJob(tools, {d});
  return d;
}
