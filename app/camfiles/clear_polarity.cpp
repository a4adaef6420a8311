#include "app/camfiles/clear_polarity.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "app/cam/chord_points.h"
#include "app/cam/drill.h"
#include "app/cam/edge.h"
#include "app/camfiles/job_data.h"

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Clipper works in integers: a nanometre of the job's millimetres.
constexpr double kPolarityScale = 1e6;
// Arcs of the contours a clear object cuts are followed through chords within this.
constexpr double kPolarityChord = 1e-4;
// Coordinates beyond this (millimetres) belong to no board; they stay far inside the
// range of Clipper's integers.
constexpr double kPolarityRange = 1e9;

enum class TKind { DarkArea, DarkLine, ClearArea, ClearNothing };

struct TBox {
  cInt minX = 0, minY = 0, maxX = -1, maxY = -1;
  bool Meets(const TBox& o) const { return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY; }
};

struct TObject {
  DVDrill* parent = nullptr;
  std::vector<DVDrill*> members;  // the parent first
  int order = 0;
  TKind kind = TKind::DarkArea;
  Paths paths;
  TBox box;
  bool valid = true;       // every point finite and in range
  bool normalised = false;  // area paths united: outlines positive, holes negative
  enum { kKeep, kReplace, kRemove } action = kKeep;
  std::vector<DVVertexList> pieces;
};

// Appends the list's points, arcs through chords; false for a point out of range.
bool AppendChorded(const DVVertexList& list, Path& path) {
  auto put = [&path](const TPoint2d& p) {
    if (!(std::fabs(p.x) < kPolarityRange) || !(std::fabs(p.y) < kPolarityRange)) return false;
    const IntPoint q(static_cast<cInt>(std::llround(p.x * kPolarityScale)),
                     static_cast<cInt>(std::llround(p.y * kPolarityScale)));
    if (path.empty() || !(path.back() == q)) path.push_back(q);
    return true;
  };
  return ForEachChordPoint(list, kPolarityChord, put);
}

void Extend(TBox& box, const Path& path) {
  for (const IntPoint& q : path) {
    if (box.maxX < box.minX) {
      box = {q.X, q.Y, q.X, q.Y};
      continue;
    }
    box.minX = std::min(box.minX, q.X);
    box.maxX = std::max(box.maxX, q.X);
    box.minY = std::min(box.minY, q.Y);
    box.maxY = std::max(box.maxY, q.Y);
  }
}

// An area object's loops united by the non-zero rule, so that each object counts once
// however its loops run: a flash's hole runs against its pad, a ring's two outlines
// against each other.
void Normalise(TObject& object) {
  if (object.normalised) return;
  object.normalised = true;
  ClipperLib::Clipper clipper;
  clipper.AddPaths(object.paths, ClipperLib::ptSubject, true);
  Paths united;
  clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  object.paths.swap(united);
}

double TotalArea(const Paths& paths) {
  double area = 0;
  for (const Path& p : paths) area += ClipperLib::Area(p);
  return area;
}

double TotalLength(const Paths& paths) {
  double length = 0;
  for (const Path& p : paths) {
    for (size_t k = 1; k < p.size(); ++k) {
      length += std::hypot(static_cast<double>(p[k].X - p[k - 1].X), static_cast<double>(p[k].Y - p[k - 1].Y));
    }
  }
  return length;
}

TPoint2d ToJob(const IntPoint& q) { return {q.X / kPolarityScale, q.Y / kPolarityScale}; }

// A closed loop of straight vertices, clockwise for an outline, counter-clockwise for
// a hole, closed on its first vertex.
DVVertexList LoopFromPath(const Path& path, bool clockwise) {
  DVVertexList loop;
  const bool ccw = ClipperLib::Orientation(path);
  const size_t n = path.size();
  for (size_t k = 0; k <= n; ++k) {
    const IntPoint& q = (ccw == clockwise) ? path[(n - k % n) % n] : path[k % n];
    loop.Append(DVPolyVertex(ToJob(q)));
  }
  return loop;
}

// Clear areas in a grid of cells over their boxes, to find those a dark object meets.
class CClearGrid {
 public:
  CClearGrid(const std::vector<TObject>& objects, const std::vector<int>& clears) : m_objects(objects) {
    for (int c : clears) {
      const TBox& b = objects[static_cast<size_t>(c)].box;
      if (m_box.maxX < m_box.minX) m_box = b;
      m_box.minX = std::min(m_box.minX, b.minX);
      m_box.minY = std::min(m_box.minY, b.minY);
      m_box.maxX = std::max(m_box.maxX, b.maxX);
      m_box.maxY = std::max(m_box.maxY, b.maxY);
    }
    m_n = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(clears.size())) * 2), 1, 512);
    m_cellW = std::max<double>(1.0, static_cast<double>(m_box.maxX - m_box.minX) / m_n + 1);
    m_cellH = std::max<double>(1.0, static_cast<double>(m_box.maxY - m_box.minY) / m_n + 1);
    m_cells.resize(static_cast<size_t>(m_n) * m_n);
    for (int c : clears) {
      int x0, y0, x1, y1;
      Cells(objects[static_cast<size_t>(c)].box, x0, y0, x1, y1);
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) m_cells[static_cast<size_t>(y) * m_n + x].push_back(c);
      }
    }
    m_seen.assign(objects.size(), -1);
  }

  // The clear objects drawn after `object` whose boxes meet its box, in drawing order.
  void Find(const TObject& object, int index, std::vector<int>& out) {
    out.clear();
    if (m_box.maxX < m_box.minX || !object.box.Meets(m_box)) return;
    int x0, y0, x1, y1;
    Cells(object.box, x0, y0, x1, y1);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        for (int c : m_cells[static_cast<size_t>(y) * m_n + x]) {
          if (m_seen[static_cast<size_t>(c)] == index) continue;
          m_seen[static_cast<size_t>(c)] = index;
          const TObject& clear = m_objects[static_cast<size_t>(c)];
          if (clear.order > object.order && clear.box.Meets(object.box)) out.push_back(c);
        }
      }
    }
    std::sort(out.begin(), out.end());
  }

 private:
  void Cells(const TBox& b, int& x0, int& y0, int& x1, int& y1) const {
    auto cell = [this](cInt v, cInt from, double size) {
      const double k = std::floor(static_cast<double>(v - from) / size);
      return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(m_n - 1)));
    };
    x0 = cell(b.minX, m_box.minX, m_cellW);
    x1 = cell(b.maxX, m_box.minX, m_cellW);
    y0 = cell(b.minY, m_box.minY, m_cellH);
    y1 = cell(b.maxY, m_box.minY, m_cellH);
  }

  const std::vector<TObject>& m_objects;
  TBox m_box;
  int m_n = 1;
  double m_cellW = 1, m_cellH = 1;
  std::vector<std::vector<int>> m_cells;
  std::vector<int> m_seen;
};

// Takes the clear areas away from one dark object; its pieces, or its action kept, on
// return. False when the computation failed.
bool Cut(TObject& dark, std::vector<TObject>& objects, const std::vector<int>& clears) {
  ClipperLib::Clipper clipper;
  const bool line = dark.kind == TKind::DarkLine;
  if (!line) Normalise(dark);
  clipper.AddPaths(dark.paths, ClipperLib::ptSubject, !line);
  for (int c : clears) {
    TObject& clear = objects[static_cast<size_t>(c)];
    Normalise(clear);
    clipper.AddPaths(clear.paths, ClipperLib::ptClip, true);
  }
  ClipperLib::PolyTree tree;
  if (!clipper.Execute(ClipperLib::ctDifference, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero)) return false;
  if (line) {
    Paths open;
    ClipperLib::OpenPathsFromPolyTree(tree, open);
    open.erase(std::remove_if(open.begin(), open.end(), [](const Path& p) { return p.size() < 2; }), open.end());
    const double before = TotalLength(dark.paths), after = TotalLength(open);
    if (open.size() == 1 && std::fabs(before - after) <= 1e-9 * before + 1) return true;  // not touched
    if (open.empty()) {
      dark.action = TObject::kRemove;
      return true;
    }
    dark.action = TObject::kReplace;
    for (const Path& p : open) {
      DVVertexList piece;
      for (const IntPoint& q : p) piece.Append(DVPolyVertex(ToJob(q)));
      dark.pieces.push_back(std::move(piece));
    }
    return true;
  }
  Paths remaining;
  std::vector<bool> hole;
  for (ClipperLib::PolyNode* node = tree.GetFirst(); node; node = node->GetNext()) {
    if (node->IsOpen() || node->Contour.size() < 3) continue;
    remaining.push_back(node->Contour);
    hole.push_back(node->IsHole());
  }
  const double before = std::fabs(TotalArea(dark.paths)), after = std::fabs(TotalArea(remaining));
  // Nanometre squares: a few of them lost along a chord do not make a cut.
  if (std::fabs(before - after) <= 1e-9 * before + 1e3) return true;
  if (remaining.empty()) {
    dark.action = TObject::kRemove;
    return true;
  }
  dark.action = TObject::kReplace;
  // Outlines first, each followed by nothing in particular: the holes come after them.
  for (size_t k = 0; k < remaining.size(); ++k) {
    if (!hole[k]) dark.pieces.push_back(LoopFromPath(remaining[k], true));
  }
  for (size_t k = 0; k < remaining.size(); ++k) {
    if (hole[k]) dark.pieces.push_back(LoopFromPath(remaining[k], false));
  }
  return true;
}

}  // namespace

TPolarityOutcome ApplyClearPolarity(DVImage& image, const TPolarityContext& context) {
  TPolarityOutcome outcome;
  std::vector<TObject> objects;
  std::unordered_map<const DVDrill*, int> objectOf;
  auto isRegion = [&](const DVDrill* d) { return context.regions && context.regions->count(d); };
  auto parentOf = [&](const DVDrill* d) -> const DVDrill* {
    if (!context.parents) return nullptr;
    auto it = context.parents->find(d);
    return it == context.parents->end() ? nullptr : it->second;
  };
  bool anyClear = false;
  for (const Handle(DVLayer)& layer : image.m_seqLayers) {
    for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
      DVDrill* drill = AsDrill(entity);
      if (!drill || drill->m_hEntity) continue;
      if (const DVDrill* parent = parentOf(drill)) {
        auto found = objectOf.find(parent);
        if (found != objectOf.end()) {
          objects[static_cast<size_t>(found->second)].members.push_back(drill);
          objectOf[drill] = found->second;
          continue;
        }
      }
      TObject object;
      object.parent = drill;
      object.members.push_back(drill);
      object.order = static_cast<int>(objects.size());
      // A further loop whose contour is gone is still part of an area.
      const bool area = drill->m_bFlash || drill->m_nDCode > 3 || isRegion(drill) || parentOf(drill);
      if (drill->m_nPolarity == 1) {
        object.kind = area ? TKind::ClearArea : TKind::ClearNothing;
        anyClear = true;
      } else {
        object.kind = area ? TKind::DarkArea : TKind::DarkLine;
      }
      objectOf[drill] = object.order;
      objects.push_back(std::move(object));
    }
  }
  if (!anyClear) return outcome;

  std::vector<int> clears;
  for (size_t k = 0; k < objects.size(); ++k) {
    TObject& object = objects[k];
    if (object.kind == TKind::ClearNothing) continue;
    for (DVDrill* member : object.members) {
      Path path;
      if (!AppendChorded(member->m_seqVertex, path)) {
        object.valid = false;
        break;
      }
      const size_t least = object.kind == TKind::DarkLine ? 2 : 3;
      if (path.size() >= least) object.paths.push_back(std::move(path));
    }
    for (const Path& p : object.paths) Extend(object.box, p);
    if (object.kind != TKind::ClearArea) continue;
    if (!object.valid) ++outcome.nClearFailed;
    else if (!object.paths.empty()) clears.push_back(static_cast<int>(k));
  }

  CClearGrid grid(objects, clears);
  std::vector<int> found;
  for (size_t k = 0; k < objects.size(); ++k) {
    TObject& object = objects[k];
    if (object.kind != TKind::DarkArea && object.kind != TKind::DarkLine) continue;
    if (object.paths.empty()) continue;
    grid.Find(object, static_cast<int>(k), found);
    if (found.empty()) continue;
    bool done = false;
    if (object.valid) {
      try {
        done = Cut(object, objects, found);
      } catch (...) {
        // Clipper throws on coordinates it cannot hold; the object stays whole.
        done = false;
      }
    }
    if (!done) {
      object.action = TObject::kKeep;
      object.pieces.clear();
      ++outcome.nFailed;
      continue;
    }
    if (object.action == TObject::kReplace) ++outcome.nCut;
    if (object.action == TObject::kRemove) ++outcome.nCleared;
  }

  // The layers again, in their order: clear objects and wholly cleared ones leave, a
  // cut object's pieces take its place.
  for (const Handle(DVLayer)& layer : image.m_seqLayers) {
    DVContourList kept;
    for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
      DVDrill* drill = AsDrill(entity);
      auto at = drill ? objectOf.find(drill) : objectOf.end();
      if (at == objectOf.end()) {
        kept.Append(entity);
        continue;
      }
      TObject& object = objects[static_cast<size_t>(at->second)];
      if (object.kind == TKind::ClearArea || object.kind == TKind::ClearNothing) {
        if (drill == object.parent) ++outcome.nClear;
        continue;
      }
      if (object.action == TObject::kKeep) {
        kept.Append(entity);
        continue;
      }
      if (object.action == TObject::kRemove || drill != object.parent) continue;
      for (size_t p = 0; p < object.pieces.size(); ++p) {
        Handle(DVDrill) piece = p == 0 ? Handle(DVDrill)(drill) : context.newContour(*drill);
        if (piece.IsNull()) continue;
        // A plain contour now: its vertices are its outline, drawn without aperture.
        piece->m_nDCode = 0;
        piece->m_pAperture = nullptr;
        piece->m_bFlash = 0;
        piece->m_bOutlineBuilt = 0;
        piece->m_bRectValid = 0;
        piece->m_seqCenterLine.Clear();
        piece->m_seqVertex = std::move(object.pieces[p]);
        piece->m_pLayer = layer.get();
        piece->m_nOwnerKind = 1;
        piece->m_nPolarity = 0;
        kept.Append(piece);
      }
    }
    layer->m_seqDrill = kept;
  }
  return outcome;
}
