// Every change a host makes to a drawing through vextral64.h, and every engine
// command that edits it, made inside an undo group: undo gives back exactly the
// drawing before, redo exactly the drawing after, and a second undo and redo the
// same. The drawing is compared as a host sees it, through the exported getters:
// every table record, every block with its entities in order, every property an
// entity answers, every vertex, hatch loop, shape member and attribute.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_drawing_fixture.h"
#include "shared/xml/xml_tran.h"
#include "vextral64.h"

namespace {

std::string Narrow(const char16_t* s) {
  std::string out;
  for (; s && *s; ++s) out.push_back(*s < 128 ? static_cast<char>(*s) : '?');
  return out;
}

// ---- The dump ---------------------------------------------------------------------

// Entity properties that say nothing about the drawing: the selection (undo
// does not promise to give it back), the drawing's address.
const std::set<int> kVolatileEntityProps = {5025, 5033};

// How an id is read: as text, number, integer or flag.
enum class Kind { kText, kFloat, kInt, kBool };
struct Prop {
  int id;
  Kind kind;
};
using PropSet = std::vector<Prop>;

class Dumper {
 public:
  std::vector<std::string> Dump(GXHANDLE drawing) {
    lines_.clear();
    drawing_ = drawing;
    Props("drawing", drawing, Scanned(drawingIds_, {drawing}, 3001, 3299));
    std::vector<GXHANDLE> all;
    for (int kind : {10, 11})
      for (GXHANDLE b = gxDrwGetFirstObject(drawing, kind); b; b = gxDrwGetNextObject(drawing, b))
        for (GXHANDLE e = gxBlockGetFirstEnt(b); e; e = gxBlockGetNextEnt(b, e)) all.push_back(e);
    ScanTypes(all);
    for (int kind : {1, 2, 3, 4, 5, 6, 8, 9, 11, 10}) {
      std::vector<GXHANDLE> records;
      for (GXHANDLE r = gxDrwGetFirstObject(drawing, kind); r; r = gxDrwGetNextObject(drawing, r)) records.push_back(r);
      const bool scanned = !tableIds_[kind].empty();
      PropSet& ids = const_cast<PropSet&>(Scanned(tableIds_[kind], records, 4000, 4999));
      // A block's description and base point, whatever they read in the scene: an
      // import may set them.
      if (!scanned && (kind == 10 || kind == 11))
        for (const Prop& p : {Prop{4003, Kind::kText}, Prop{4801, Kind::kFloat}, Prop{4802, Kind::kFloat}})
          if (std::none_of(ids.begin() + 1, ids.end(), [&](const Prop& q) { return q.id == p.id; })) ids.push_back(p);
      for (std::size_t n = 0; n < records.size(); ++n) {
        const std::string where = "table " + std::to_string(kind) + "#" + std::to_string(n);
        Props(where, records[n], ids);
        if (kind == 10 || kind == 11) Block(where, records[n]);
        if (kind == 9) FillingLines(where, records[n]);
        if (kind == 6) Picture(where, records[n]);
      }
    }
    return lines_;
  }

 private:
  void Block(const std::string& where, GXHANDLE block) {
    std::vector<GXHANDLE> entities;
    for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) entities.push_back(e);
    ScanTypes(entities);
    for (std::size_t i = 0; i < entities.size(); ++i) Entity(where + " ent" + std::to_string(i), entities[i]);
  }

  // An image record's picture through its own getters: the palette and the pixels
  // of a small picture (its index for 8 bits, its colour for 24).
  void Picture(const std::string& where, GXHANDLE image) {
    for (int i = 0; i < 256; ++i) {
      int r = 0, g = 0, b = 0;
      if (!gxImageGetPalColor(image, i, &r, &g, &b)) break;
      lines_.push_back(where + " palette" + std::to_string(i) + "=" + std::to_string(r) + "," + std::to_string(g) +
                       "," + std::to_string(b));
    }
    for (int row = 0; row < 8; ++row)
      for (int column = 0; column < 8; ++column) {
        int v = 0, r = 0, g = 0, b = 0;
        const std::string at = where + " pixel" + std::to_string(column) + "," + std::to_string(row) + "=";
        if (gxImageGetPixelI(image, column, row, &v)) lines_.push_back(at + std::to_string(v));
        else if (gxImageGetPixelRGB(image, column, row, &r, &g, &b))
          lines_.push_back(at + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
      }
  }

  // A filling's two pattern lines, which its own getter reads.
  void FillingLines(const std::string& where, GXHANDLE filling) {
    for (int line = 0; line < 2; ++line) {
      double spacing = 0, angle = 0, offset = 0;
      if (gxFillGetLine(filling, line, &spacing, &angle, &offset))
        lines_.push_back(where + " line" + std::to_string(line) + "=" + Num(spacing) + "," + Num(angle) + "," +
                         Num(offset));
    }
  }

  // Entities of a type not seen before tell which ids their type answers.
  void ScanTypes(const std::vector<GXHANDLE>& entities) {
    std::map<int, std::vector<GXHANDLE>> fresh;
    for (GXHANDLE e : entities) {
      const int type = gxPropGetInt(e, 5030);
      if (!entityIds_.count(type)) fresh[type].push_back(e);
    }
    for (auto& [type, es] : fresh) {
      PropSet& ids = entityIds_[type];
      Scanned(ids, es, 5001, 9999, &kVolatileEntityProps);
      // The filling and the text XData are read even where no entity of the type
      // has one yet: an operation may give the first.
      for (int id : {5018, 5045})
        if (std::none_of(ids.begin() + 1, ids.end(), [id](const Prop& p) { return p.id == id; }))
          ids.push_back({id, Kind::kText});
    }
  }

  void Entity(const std::string& where, GXHANDLE e) {
    const int type = gxPropGetInt(e, 5030);
    const std::string at = where + " t" + std::to_string(type);
    if (!entityIds_.count(type)) ScanTypes({e});
    Props(at, e, entityIds_[type]);
    Vertices(at + " v", e, gxPlineGetFirstVer, gxPlineGetNextVer, vertexIds_, 10001, 10040);
    Vertices(at + " mv", e, gxMlineGetFirstVer, gxMlineGetNextVer, mlineVertexIds_, 10001, 10040);
    Vertices(at + " rv", e, gxRPlanGetFirstVer, gxRPlanGetNextVer, rplanVertexIds_, 10041, 10070);
    for (int loop = 0, point = 0; int size = gxHatchGetLoopSize(e, loop); ++loop) {
      lines_.push_back(at + " loop" + std::to_string(loop) + " size=" + std::to_string(size));
      for (int k = 0; k < size; ++k, ++point) {
        double x = 0, y = 0;
        gxHatchGetPoint(e, point, &x, &y);
        lines_.push_back(at + " loop" + std::to_string(loop) + " p=" + Num(x) + "," + Num(y));
      }
    }
    // The grips and the outline the entity exports: its geometry, whatever its kind.
    for (int g = 0; g < 64; ++g) {
      double x = 0, y = 0;
      if (!gxEntGetGrip(e, g, &x, &y)) break;
      lines_.push_back(at + " grip" + std::to_string(g) + "=" + Num(x) + "," + Num(y));
    }
    const int outlines = gxExpEntity(e, 1);
    lines_.push_back(at + " outlines=" + std::to_string(outlines));
    for (int o = 0; o < outlines; ++o) {
      const int n = gxExpGetPline(0);
      lines_.push_back(at + " outline" + std::to_string(o) + " size=" + std::to_string(n));
      for (int k = 0; k < n && k < 400; ++k) {
        double x = 0, y = 0;
        gxExpGetVertex(&x, &y);
        lines_.push_back(at + " outline" + std::to_string(o) + " p=" + Num(x) + "," + Num(y));
      }
    }
    if (type == 116) ViewportLayers(at, e);
    std::vector<GXHANDLE> members;
    for (GXHANDLE x = gxShapeGetFirstEnt(e); x; x = gxShapeGetNextEnt(e, x)) members.push_back(x);
    for (GXHANDLE x = gxBlkRefGetFirstAtt(e); x; x = gxBlkRefGetNextAtt(e, x)) members.push_back(x);
    ScanTypes(members);
    for (std::size_t m = 0; m < members.size(); ++m) Entity(at + " member" + std::to_string(m), members[m]);
  }

  // A viewport's own layer records, read as the layer properties answer them while
  // the viewport overrides the layers (a layer without a record answers nothing).
  void ViewportLayers(const std::string& where, GXHANDLE viewport) {
    GXHANDLE drawing = drawing_;
    if (!drawing || gxVportLayerCmd(viewport, 4, nullptr) != 1) return;
    int n = 0;
    for (GXHANDLE layer = gxDrwGetFirstObject(drawing, 1); layer; layer = gxDrwGetNextObject(drawing, layer), ++n)
      for (int id = 4101; id <= 4120; ++id) {
        // Read every way: a flag answers no text.
        const std::string text = Narrow(gxPropGetStr(layer, id));
        const double number = gxPropGetFloat(layer, id);
        const int whole = gxPropGetInt(layer, id), flag = gxPropGetBool(layer, id);
        if (text.empty() && number == 0 && whole == 0 && flag == 0) continue;
        lines_.push_back(where + " layer" + std::to_string(n) + " " + std::to_string(id) + "=" + text + "," +
                         Num(number) + "," + std::to_string(whole) + "," + std::to_string(flag));
      }
    gxVportLayerCmd(viewport, 5, nullptr);
  }

  void Vertices(const std::string& where, GXHANDLE e, GXHANDLE (*first)(GXHANDLE), GXHANDLE (*next)(GXHANDLE, GXHANDLE),
                PropSet& ids, int from, int to) {
    std::vector<GXHANDLE> vs;
    for (GXHANDLE x = first(e); x; x = next(e, x)) vs.push_back(x);
    if (vs.empty()) return;
    Scanned(ids, vs, from, to);
    for (std::size_t v = 0; v < vs.size(); ++v) Props(where + std::to_string(v), vs[v], ids);
  }

  // The ids of the range any of the objects answers with a text or a value other
  // than 0, found once per kind of object (a get that fails answers 0 or "").
  static const PropSet& Scanned(PropSet& ids, const std::vector<GXHANDLE>& objects, int from, int to,
                                const std::set<int>* skip = nullptr) {
    if (!ids.empty() || objects.empty()) return ids;
    ids.push_back({0, Kind::kText});  // marks the scan done
    for (int id = from; id <= to; ++id) {
      if (skip && skip->count(id)) continue;
      for (GXHANDLE h : objects) {
        if (gxPropGetStr2(h, id) > 0) {
          ids.push_back({id, Kind::kText});
        } else if (gxPropGetFloat(h, id) != 0.0) {
          ids.push_back({id, Kind::kFloat});
        } else if (gxPropGetInt(h, id) != 0) {
          ids.push_back({id, Kind::kInt});
        } else if (gxPropGetBool(h, id) != 0) {
          ids.push_back({id, Kind::kBool});
        } else {
          continue;
        }
        break;
      }
    }
    return ids;
  }

  void Props(const std::string& where, GXHANDLE h, const PropSet& ids) {
    for (std::size_t k = 1; k < ids.size(); ++k) {
      const Prop& p = ids[k];
      std::string value;
      switch (p.kind) {
        case Kind::kText: value = Narrow(gxPropGetStr(h, p.id)); break;
        case Kind::kFloat: value = Num(gxPropGetFloat(h, p.id)); break;
        case Kind::kInt: value = std::to_string(gxPropGetInt(h, p.id)); break;
        case Kind::kBool: value = std::to_string(gxPropGetBool(h, p.id)); break;
      }
      lines_.push_back(where + " " + std::to_string(p.id) + "=" + value);
    }
  }

  static std::string Num(double x) {
    char b[64];
    std::snprintf(b, sizeof b, "%.12g", std::fabs(x) < 1e-9 ? 0.0 : x);
    return b;
  }

  std::vector<std::string> lines_;
  GXHANDLE drawing_ = nullptr;
  PropSet drawingIds_, vertexIds_, mlineVertexIds_, rplanVertexIds_;
  std::map<int, PropSet> tableIds_, entityIds_;
};

// Two texts are the same value when they are equal or both numbers equal to the
// ninth digit (an entity moved back by the inverse move may differ in the last bit).
bool SameValue(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const auto cut = [](const std::string& s) { return s.find('='); };
  if (cut(a) != cut(b) || a.compare(0, cut(a), b, 0, cut(b)) != 0) return false;
  const std::string va = a.substr(cut(a) + 1), vb = b.substr(cut(b) + 1);
  const char* pa = va.c_str();
  const char* pb = vb.c_str();
  while (true) {
    char* ea = nullptr;
    char* eb = nullptr;
    const double x = std::strtod(pa, &ea), y = std::strtod(pb, &eb);
    if (ea == pa || eb == pb) return false;
    // Angles wrap: a direction turned back to 0 may read 2 pi.
    const double gap = std::fabs(x - y);
    if (gap > 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)}) && std::fabs(gap - 2 * M_PI) > 1e-9) return false;
    if (*ea != *eb) return false;
    if (*ea == 0) return true;
    pa = ea + 1;
    pb = eb + 1;
  }
}

// The first differences (up to four), or empty when the dumps are the same.
std::string Difference(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  const std::size_t n = std::min(want.size(), got.size());
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < n && shown < 4; ++i) {
    if (SameValue(want[i], got[i])) continue;
    out += (shown++ ? "; " : "") + std::string("wanted \"") + want[i] + "\", got \"" + got[i] + "\"";
  }
  if (!out.empty()) return out;
  if (want.size() != got.size())
    return "wanted " + std::to_string(want.size()) + " lines, got " + std::to_string(got.size()) + " (first extra: \"" +
           (want.size() > n ? want[n] : got[n]) + "\")";
  return {};
}

// ---- The drawing each row starts from --------------------------------------------

struct Scene {
  GXHANDLE drawing = nullptr, model = nullptr;
  GXHANDLE line = nullptr, pline = nullptr, square = nullptr, circle = nullptr, arc = nullptr;
  GXHANDLE text = nullptr, part = nullptr, ref = nullptr, ellipse = nullptr, rect = nullptr;
  GXHANDLE layer = nullptr, cross1 = nullptr, cross2 = nullptr, roundEllipse = nullptr, mline = nullptr;
  GXHANDLE rplan = nullptr, bezier = nullptr, hatch = nullptr, shape = nullptr, xline = nullptr, image = nullptr;
  GXHANDLE imageRef = nullptr, figure8 = nullptr, dim = nullptr, mtext = nullptr, cross2b = nullptr, extra = nullptr;
  GXHANDLE mlineStyle = nullptr, extra2 = nullptr;
  std::filesystem::path folder;
};

GXHANDLE Pline(GXHANDLE block, std::initializer_list<std::array<double, 3>> vertices, bool closed) {
  GXHANDLE p = gxBlockAddPolyline(block, 0, closed ? 1 : 0, 0);
  for (const auto& v : vertices) gxPlineAddVer2(p, nullptr, v[0], v[1], v[2], 0, 0);
  gxPlineEnd(p);
  return p;
}

// A drawing of its own with a circle on a layer, line type and filling the row's
// drawing does not have (the layer draws with a line type of its own too).
struct ForeignCircle {
  ForeignCircle() {
    GXHANDLE layer = gxDrwAddLayer(drawing, u"Foreign", u"4", nullptr, 0);
    gxPropPutHandle(layer, 4111, gxDrwAddLinetype(drawing, u"ForeignLayerDash", u"A,3,-1"));
    gxDrwAddFilling(drawing, u"ForeignFill");
    circle = gxBlockAddCircle(gxDrwGetFirstObject(drawing, 10), 5, 5, 2, 0);
    gxPropPutHandle(circle, 5020, layer);
    gxPropPutHandle(circle, 5021, gxDrwAddLinetype(drawing, u"ForeignDash", u"A,2,-1"));
    gxPropPutStr(circle, 5018, u"ForeignFill");
    // A named block drawn on the foreign layer, with a line type of its own.
    GXHANDLE part = gxDrwAddBlock(drawing, u"ForeignPart", 0, 0);
    GXHANDLE member = gxBlockAddCircle(part, 0, 0, 1, 0);
    gxPropPutHandle(member, 5020, layer);
    gxPropPutHandle(member, 5021, gxDrwAddLinetype(drawing, u"ForeignPartDash", u"A,1,-2"));
  }
  ~ForeignCircle() { gxDeleteDrawing(drawing); }
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE circle = nullptr;
};

// The foreign circle's drawing written into the row's folder: a drawing file to
// insert or take blocks from.
std::u16string ForeignFile(const Scene& s) {
  const std::u16string file = (s.folder / "foreign.vxl").u16string();
  ForeignCircle other;
  gxBlockAddBlockRef(gxDrwGetFirstObject(other.drawing, 10), gxDrwGetObjectByName(other.drawing, 10, u"ForeignPart"),
                     20, 20, 1, 0);
  return gxDrwSave(other.drawing, file.c_str(), 0, nullptr) == 1 ? file : std::u16string();
}

// A drawing with a block "Part" of its own (a triangle), the name of the row's
// block, written into the row's folder: a file whose block refills the row's.
std::u16string RefillFile(const Scene& s) {
  const std::u16string file = (s.folder / "refill.vxl").u16string();
  ForeignCircle other;
  GXHANDLE part = gxDrwAddBlock(other.drawing, u"Part", 0, 0);
  gxBlockAddLine(part, 0, 0, 3, 3);
  gxPropPutHandle(gxBlockAddLine(part, 3, 3, 6, 0), 5020, gxDrwGetObjectByName(other.drawing, 1, u"Foreign"));
  gxBlockAddLine(part, 6, 0, 0, 0);
  return gxDrwSave(other.drawing, file.c_str(), 0, nullptr) == 1 ? file : std::u16string();
}

// A 2 x 2 picture file of 24 bits per pixel.
std::u16string PictureFile(const Scene& s) {
  const auto file = s.folder / "picture.bmp";
  const auto le = [](std::ofstream& out, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  std::ofstream out(file, std::ios::binary);
  out.write("BM", 2);
  le(out, 70, 4);
  le(out, 0, 4);
  le(out, 54, 4);
  for (unsigned v : {40u, 2u, 2u}) le(out, v, 4);
  le(out, 1, 2);
  le(out, 24, 2);
  for (unsigned v : {0u, 16u, 2835u, 2835u, 0u, 0u}) le(out, v, 4);
  const unsigned char rows[2][8] = {{0, 0, 255, 0, 255, 0, 0, 0}, {255, 0, 0, 255, 255, 255, 0, 0}};
  for (const auto& row : rows) out.write(reinterpret_cast<const char*>(row), sizeof row);
  return out ? file.u16string() : std::u16string();
}

void Build(Scene& s) {
  GXHANDLE d = s.drawing, m = s.model;
  s.layer = gxDrwAddLayer(d, u"Cut", u"1", nullptr, 0);
  s.line = gxBlockAddLine(m, 0, 0, 50, 0);
  s.pline = gxBlockAddPolyline(m, 0, 0, 0);
  gxPlineAddVer2(s.pline, nullptr, 0, 10, 0, 0.5, 1);
  gxPlineAddVer2(s.pline, nullptr, 20, 10, 0.5, 1, 1);
  gxPlineAddVer2(s.pline, nullptr, 40, 30, 0, 0, 0);
  gxPlineEnd(s.pline);
  s.square = Pline(m, {{{60, 0, 0}}, {{80, 0, 0}}, {{80, 20, 0}}, {{60, 20, 0}}}, true);
  gxPropPutHandle(s.square, 5020, s.layer);
  s.circle = gxBlockAddCircle(m, 100, 50, 10, 0);
  s.arc = gxBlockAddArc(m, 100, 0, 10, 0, M_PI / 2);
  s.text = gxBlockAddText(m, u"Hi", 0, 60);
  s.part = gxDrwAddBlock(d, u"Part", 0, 0);
  gxBlockAddLine(s.part, 0, 0, 5, 5);
  gxBlockAddCircle(s.part, 2, 2, 1, 1);
  gxBlockAddAttDef(s.part, 0, u"TAG", u"Tag", u"v0", 0, -2, 0, 1, 1, 0, 0);
  s.ref = gxBlockAddBlockRef(m, s.part, 150, 0, 1, 0);
  s.ellipse = gxBlockAddEllipse(m, 150, 50, 10, 5, 0, 0, 0);
  s.rect = gxBlockAddRect2(m, 200, 0, 20, 10, 2, 0);
  s.cross1 = gxBlockAddLine(m, 0, -20, 40, -20);
  s.cross2 = gxBlockAddLine(m, 20, -30, 20, -10);
  s.cross2b = gxBlockAddLine(m, 60, -40, 60, 0);
  // Values other than 0 that show the getters which ids these kinds answer.
  gxEntXData(s.cross2b, 1000, 1, 8);
  gxPropPutInt(s.cross2b, 5002, 9);
  gxPropPutFloat(s.cross2b, 5051, 1.5);
  gxPropPutBool(gxDrwAddLayer(d, u"Held", u"3", nullptr, 0), 4113, 1);
  s.roundEllipse = gxBlockAddEllipse(m, 250, 50, 5, 5, 0, 0, 0);
  s.figure8 = Pline(m, {{{300, 0, 0}}, {{320, 20, 0}}, {{320, 0, 0}}, {{300, 20, 0}}}, false);
  s.xline = gxBlockAddXline(m, 0, 100, 0.3, 1);
  s.mline = gxBlockAddMline(m, 0, 0);
  gxMlineAddVer(s.mline, nullptr, 0, 120);
  gxMlineAddVer(s.mline, nullptr, 20, 120);
  gxMlineAddVer(s.mline, nullptr, 20, 140);
  // The multi-line draws with a style of its own: its outlines show the style's lines.
  s.mlineStyle = gxDrwAddMlineStyle(d, u"Twin");
  gxMLStyleAddLine(s.mlineStyle, 0.5, u"1", nullptr);
  gxMLStyleAddLine(s.mlineStyle, -0.5, u"2", nullptr);
  gxPropPutStr(s.mline, 5351, u"Twin");
  s.rplan = gxBlockAddRPlan(m);
  gxRPlanAddVer(s.rplan, 0, 200);
  gxRPlanAddVer(s.rplan, 50, 200);
  gxRPlanAddVer(s.rplan, 50, 250);
  s.bezier = gxBlockAddBezier(m);
  gxBezierAddVer(s.bezier, nullptr, 100, 200);
  gxBezierAddVer(s.bezier, nullptr, 120, 220);
  gxBezierAddVer(s.bezier, nullptr, 140, 200);
  gxBezierEnd(s.bezier);
  gxBlockSelectEnt(m, nullptr, 0);
  gxBlockSelectEnt(m, s.square, 1);
  s.hatch = gxBlockAddHatch(m, u"", u"S", 1, 0);
  gxBlockSelectEnt(m, nullptr, 0);
  gxBlockBeginShape(m);
  Pline(m, {{{400, 0, 0}}, {{420, 0, 0}}, {{420, 20, 0}}, {{400, 20, 0}}}, true);
  s.shape = gxBlockAddShape(m);
  gxShapeEnd(s.shape);
  const unsigned char pixels[4 * 4] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  s.image = gxDrwAddImage2(d, u"Pic", 4, 4, 8, pixels, sizeof pixels);
  s.imageRef = s.image ? gxBlockAddImageRef(m, s.image, 500, 0, 40, 40, 0) : nullptr;
  s.dim = gxBlockAddDimHor(m, 0, -50, 30, -50, -60, u"");
  s.mtext = gxBlockAddMText(m, u"two\\Plines", 0, 300, 50, 1, 0, 2, 1);
  // Limits the dump reads (a drawing's are off by default, and read as 0).
  gxDrwSetLimits(d, -60, -80, 560, 320);
  gxBlockSelectEnt(m, nullptr, 0);
}

// ---- The table -------------------------------------------------------------------

struct Row {
  const char* name;
  std::vector<const char*> exports;  // the exports the row drives
  std::function<bool(Scene&)> op;    // false: the operation itself failed
  std::function<void(Scene&)> prepare = {};  // more of the drawing, before the dump
};

// An arc text in a stroke font (one that explodes into polylines).
GXHANDLE StrokeArcText(Scene& s, const char16_t* text) {
  if (!gxDrwGetObjectByName(s.drawing, 3, u"simplex")) gxDrwAddTextStyle(s.drawing, u"simplex", u"simplex", 0);
  GXHANDLE t = gxBlockAddArcText(s.model, text, 0, -150, 20, M_PI / 2, 1, 3, 1, 0);
  gxPropPutStr(t, 5481, u"simplex");
  return t;
}

// A second image record, of other pixels than the scene's "Pic".
void SecondPicture(Scene& s) {
  const unsigned char pixels[4 * 4] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  gxDrwAddImage2(s.drawing, u"Pic2", 4, 4, 8, pixels, sizeof pixels);
}

void Select(Scene& s, std::initializer_list<GXHANDLE> es) {
  gxBlockSelectEnt(s.model, nullptr, 0);
  for (GXHANDLE e : es) gxBlockSelectEnt(s.model, e, 1);
}

std::vector<Row> MoreExportRows();
std::vector<Row> CameraRows();
std::vector<Row> XDataBytesRows();
std::vector<Row> ViewportStyleTransformRows();

std::vector<Row> ExportRows() {
  using S = Scene;
  std::vector<Row> rows = {
      // Creating entities.
      {"point", {"gxBlockAddPoint"}, [](S& s) { return gxBlockAddPoint(s.model, 1, 2) != nullptr; }},
      {"point with mode", {"gxBlockAddPoint2"}, [](S& s) { return gxBlockAddPoint2(s.model, 1, 2, 3, 2) != nullptr; }},
      {"3d point", {"gxBlockAddPoint3d"}, [](S& s) { return gxBlockAddPoint3d(s.model, 1, 2, 3) != nullptr; }},
      {"xline", {"gxBlockAddXline"}, [](S& s) { return gxBlockAddXline(s.model, 1, 2, 0.5, 0) != nullptr; }},
      {"xline 2p", {"gxBlockAddXline2P"}, [](S& s) { return gxBlockAddXline2P(s.model, 1, 2, 5, 6, 1) != nullptr; }},
      {"line", {"gxBlockAddLine"}, [](S& s) { return gxBlockAddLine(s.model, 1, 2, 5, 6) != nullptr; }},
      {"line dir", {"gxBlockAddLineDir"}, [](S& s) { return gxBlockAddLineDir(s.model, 1, 2, 0.5, 6) != nullptr; }},
      {"line tangent", {"gxBlockAddLineTan"},
       [](S& s) { return gxBlockAddLineTan(s.model, s.circle, s.roundEllipse ? s.arc : s.arc, 0) != nullptr; }},
      {"polyline built", {"gxBlockAddPolyline", "gxPlineAddVer", "gxPlineEnd"},
       [](S& s) {
         GXHANDLE p = gxBlockAddPolyline(s.model, 0, 1, 0);
         gxPlineAddVer(p, nullptr, 0, 0);
         gxPlineAddVer(p, nullptr, 5, 0);
         gxPlineAddVer(p, nullptr, 5, 5);
         return gxPlineEnd(p) == 1;
       }},
      {"polyline from pending", {"gxBlockAddPolyline", "gxPlineAddVers"},
       [](S& s) {
         const double v[] = {0, 0, 0, 5, 0, 0.3, 5, 5, 0};
         gxPlineAddVers(nullptr, 3, v);
         return gxBlockAddPolyline(s.model, 0, 0, 0) != nullptr;
       }},
      {"regular polygon", {"gxBlockAddRPolygon"},
       [](S& s) { return gxBlockAddRPolygon(s.model, 6, 0, 0, 10, 0, 1, 0) != nullptr; }},
      {"spline", {"gxBlockAddSpline"},
       [](S& s) {
         gxPlineAddVer(nullptr, nullptr, 0, 0);
         gxPlineAddVer(nullptr, nullptr, 5, 5);
         gxPlineAddVer(nullptr, nullptr, 10, 0);
         return gxBlockAddSpline(s.model, 0, 0) != nullptr;
       }},
      {"circle", {"gxBlockAddCircle"}, [](S& s) { return gxBlockAddCircle(s.model, 1, 2, 3, 1) != nullptr; }},
      {"arc", {"gxBlockAddArc"}, [](S& s) { return gxBlockAddArc(s.model, 1, 2, 3, 0, 1) != nullptr; }},
      {"arc 3p", {"gxBlockAddArc3P"}, [](S& s) { return gxBlockAddArc3P(s.model, 0, 0, 5, 5, 10, 0) != nullptr; }},
      {"ellipse", {"gxBlockAddEllipse"},
       [](S& s) { return gxBlockAddEllipse(s.model, 0, 0, 5, 3, 0.2, 0, 1) != nullptr; }},
      {"clone", {"gxBlockAddClone"}, [](S& s) { return gxBlockAddClone(s.model, s.pline) != nullptr; }},
      {"clone from another drawing", {"gxBlockAddClone"},
       [](S& s) {
         ForeignCircle other;
         return gxBlockAddClone(s.model, other.circle) != nullptr;
       }},
      {"ellipse to circle", {"gxBlockRepEllipse"},
       [](S& s) {
         int kind = 0;
         return gxBlockRepEllipse(s.model, s.roundEllipse, &kind) != nullptr;
       }},
      {"text", {"gxBlockAddText"}, [](S& s) { return gxBlockAddText(s.model, u"abc", 1, 2) != nullptr; }},
      {"text 2", {"gxBlockAddText2"},
       [](S& s) { return gxBlockAddText2(s.model, u"abc", 1, 2, 4, 3, 1, 0.2, 0) != nullptr; }},
      {"text 3", {"gxBlockAddText3"},
       [](S& s) { return gxBlockAddText3(s.model, u"abc", 1, 2, 20, 2, 11, 1, 0) != nullptr; }},
      {"arc text", {"gxBlockAddArcText"},
       [](S& s) { return gxBlockAddArcText(s.model, u"round", 0, 0, 10, 0, 0, 2, 1, 0) != nullptr; }},
      {"window text", {"gxBlockAddTextWin"}, [](S& s) { return gxBlockAddTextWin(s.model, u"w", 1, 2) != nullptr; }},
      {"window text 2", {"gxBlockAddTextWin2"},
       [](S& s) { return gxBlockAddTextWin2(s.model, u"w", 1, 2, 0, 3, 1, 0) != nullptr; }},
      {"mtext", {"gxBlockAddMText"},
       [](S& s) { return gxBlockAddMText(s.model, u"a\\Pb", 1, 2, 30, 1, 0, 2, 1) != nullptr; }},
      {"dim lin", {"gxBlockAddDimLin"},
       [](S& s) { return gxBlockAddDimLin(s.model, 0, 0, 10, 0, 5, 5, 0, u"") != nullptr; }},
      {"dim hor", {"gxBlockAddDimHor"}, [](S& s) { return gxBlockAddDimHor(s.model, 0, 0, 10, 0, 5, u"") != nullptr; }},
      {"dim ver", {"gxBlockAddDimVer"}, [](S& s) { return gxBlockAddDimVer(s.model, 0, 0, 0, 10, 5, u"") != nullptr; }},
      {"dim ali", {"gxBlockAddDimAli"},
       [](S& s) { return gxBlockAddDimAli(s.model, 0, 0, 10, 10, 3, 8, u"") != nullptr; }},
      {"dim ali 2", {"gxBlockAddDimAli2"},
       [](S& s) { return gxBlockAddDimAli2(s.model, 0, 0, 10, 10, 3, u"x") != nullptr; }},
      {"dim ang", {"gxBlockAddDimAng"},
       [](S& s) { return gxBlockAddDimAng(s.model, 0, 0, 10, 0, 0, 10, 5, 5, 0, u"") != nullptr; }},
      {"dim ang 2", {"gxBlockAddDimAng2"},
       [](S& s) { return gxBlockAddDimAng2(s.model, 10, 0, 0, 0, 10, 10, 1, 1, 8, 4, 0, u"") != nullptr; }},
      {"dim rad", {"gxBlockAddDimRad"},
       [](S& s) { return gxBlockAddDimRad(s.model, 100, 50, 110, 50, 120, 50, u"") != nullptr; }},
      {"dim rad 2", {"gxBlockAddDimRad2"},
       [](S& s) { return gxBlockAddDimRad2(s.model, 100, 50, 10, 1, 15, u"") != nullptr; }},
      {"dim dia", {"gxBlockAddDimDia"},
       [](S& s) { return gxBlockAddDimDia(s.model, 100, 50, 110, 50, 120, 50, u"") != nullptr; }},
      {"dim dia 2", {"gxBlockAddDimDia2"},
       [](S& s) { return gxBlockAddDimDia2(s.model, 100, 50, 10, 1, -15, u"") != nullptr; }},
      {"dim ord", {"gxBlockAddDimOrd"},
       [](S& s) { return gxBlockAddDimOrd(s.model, 10, 10, 20, 30, 1, u"") != nullptr; }},
      {"leader", {"gxBlockAddLeader"},
       [](S& s) { return gxBlockAddLeader(s.model, u"note", 20, 20, 2, 0, 0, 0, 0) != nullptr; }},
      {"rect", {"gxBlockAddRect"}, [](S& s) { return gxBlockAddRect(s.model, 0, 0, 10, 5, 0.3, 0) != nullptr; }},
      {"rect 2", {"gxBlockAddRect2"}, [](S& s) { return gxBlockAddRect2(s.model, 0, 0, 10, 5, 1, 1) != nullptr; }},
      {"barcode", {"gxBlockAddBarcode"},
       [](S& s) { return gxBlockAddBarcode(s.model, 21, 0, 0, 10, 10, u"QR") != nullptr; }},
      {"spiral", {"gxBlockAddSpiral"}, [](S& s) { return gxBlockAddSpiral(s.model, 0, 0, 10, 3, 0, 1) != nullptr; }},
      {"bezier", {"gxBlockAddBezier", "gxBezierAddVer", "gxBezierEnd"},
       [](S& s) {
         GXHANDLE b = gxBlockAddBezier(s.model);
         gxBezierAddVer(b, nullptr, 0, 0);
         gxBezierAddVer(b, nullptr, 10, 10);
         return gxBezierEnd(b) == 1;
       }},
      {"face", {"gxBlockAddFace"}, [](S& s) { return gxBlockAddFace(s.model, 0, 0, 0, 0, 5, 0, 0, 5, 5, 1) != nullptr; }},
      {"face 4", {"gxBlockAddFace4"},
       [](S& s) { return gxBlockAddFace4(s.model, 1, 0, 0, 0, 5, 0, 0, 5, 5, 1, 0, 5, 1) != nullptr; }},
      {"arrow", {"gxBlockAddArrow"}, [](S& s) { return gxBlockAddArrow(s.model, 0, 0, 10, 10) != nullptr; }},
      {"hatch", {"gxBlockAddHatch"},
       [](S& s) {
         Select(s, {s.square});
         return gxBlockAddHatch(s.model, u"", u"S", 1, 0.5) != nullptr;
       }},
      {"hatch shape", {"gxBlockAddHatchShape"},
       [](S& s) {
         Select(s, {s.shape});
         return gxBlockAddHatchShape(s.model, 2, 0.3) != nullptr;
       }},
      {"hatch shape 2", {"gxBlockAddHatchShape2"},
       [](S& s) {
         Select(s, {s.shape});
         return gxBlockAddHatchShape2(s.model, 2, 0.3, 3) != nullptr;
       }},
      {"shape of added", {"gxBlockBeginShape", "gxBlockAddShape", "gxShapeEnd"},
       [](S& s) {
         gxBlockBeginShape(s.model);
         gxBlockAddLine(s.model, 0, 0, 5, 5);
         GXHANDLE shape = gxBlockAddShape(s.model);
         return shape && gxShapeEnd(shape) == 1;
       }},
      {"shape of selection", {"gxBlockAddShapeSel"},
       [](S& s) {
         Select(s, {s.line, s.circle});
         return gxBlockAddShapeSel(s.model, 1) != nullptr;
       }},
      {"shape add entity", {"gxShapeAddEnt"}, [](S& s) { return gxShapeAddEnt(s.shape, s.circle, 1) == 1; }},
      {"shape add entity of another drawing", {"gxShapeAddEnt"},
       [](S& s) {
         ForeignCircle other;
         return gxShapeAddEnt(s.shape, other.circle, 0) == 1;
       }},
      {"block ref", {"gxBlockAddBlockRef"},
       [](S& s) { return gxBlockAddBlockRef(s.model, s.part, 10, 10, 2, 0.5) != nullptr; }},
      {"fillet entities", {"gxBlockAddFillet"},
       [](S& s) { return gxBlockAddFillet(s.model, s.cross1, s.cross2, 2) != nullptr; }},
      // The radius does not fit: the lines stay brought to their corner, no arc.
      {"fillet that does not fit", {"gxBlockAddFillet"},
       [](S& s) { return gxBlockAddFillet(s.model, s.extra, s.extra2, 50) == nullptr; },
       [](S& s) {
         s.extra = gxBlockAddLine(s.model, -10, -60, -5, -60);
         s.extra2 = gxBlockAddLine(s.model, 0, -55, 0, -50);
       }},
      {"smooth connection", {"gxEntSmoothConn"},
       [](S& s) { return gxEntSmoothConn(s.line, s.cross2, 2, 2) != nullptr; }},
      {"viewport", {"gxBlockAddViewport"},
       [](S& s) {
         return gxBlockAddViewport(gxDrwGetFirstObject(s.drawing, 11), 0, 0, 50, 50, 0, 0, 1, 0) != nullptr;
       }},
      {"image ref", {"gxBlockAddImageRef"},
       [](S& s) { return gxBlockAddImageRef(s.model, s.image, 0, 0, 10, 10, 0) != nullptr; }},
      {"image placeholder", {"gxBlockAddImagePlace"},
       [](S& s) { return gxBlockAddImagePlace(s.model, 3, 60, 70, 20, 10, 1) != nullptr; }},
      {"image ref unscaled", {"gxBlockAddImageRefUns"},
       [](S& s) { return gxBlockAddImageRefUns(s.model, s.image, 0, 0, 1, 0, 0) != nullptr; }},
      {"road plan from chain", {"gxBlockAddRPlan2"},
       [](S& s) {
         gxBlockAddRPlan2(s.model, s.cross1);
         return true;
       }},
      {"erase", {"gxEntErase"}, [](S& s) { return gxEntErase(s.pline, 1) == 1; }},
      {"move", {"gxEntMove"}, [](S& s) { return gxEntMove(s.pline, 3, 4) == 1; }},
      {"scale", {"gxEntScale"}, [](S& s) { return gxEntScale(s.pline, 1, 1, 3) == 1; }},
      {"rotate", {"gxEntRotate"}, [](S& s) { return gxEntRotate(s.pline, 1, 1, 0.7) == 1; }},
      {"mirror", {"gxEntMirror"}, [](S& s) { return gxEntMirror(s.pline, 0, 0, 1, 3) == 1; }},
      {"align", {"gxEntAlign"}, [](S& s) { return gxEntAlign(s.circle, 1, 7, 7) == 1; }},
      {"move text", {"gxEntMove"}, [](S& s) { return gxEntMove(s.text, 3, 4) == 1; }},
      {"rotate ref", {"gxEntRotate"}, [](S& s) { return gxEntRotate(s.ref, 0, 0, 0.5) == 1; }},
      {"scale hatch boundary", {"gxEntScale"}, [](S& s) { return gxEntScale(s.square, 60, 0, 2) == 1; }},
      {"explode polyline", {"gxEntExplode"}, [](S& s) { return gxEntExplode(s.pline, 0, 1) >= 1; }},
      {"explode ref", {"gxEntExplode"}, [](S& s) { return gxEntExplode(s.ref, 0, 1) >= 1; }},
      {"explode rect", {"gxEntExplode"}, [](S& s) { return gxEntExplode(s.rect, 1, 1) >= 1; }},
      {"explode mtext", {"gxEntExplode"}, [](S& s) { return gxEntExplode(s.mtext, 0, 1) >= 1; }},
      {"explode shape", {"gxEntExplode"}, [](S& s) { return gxEntExplode(s.shape, 0, 1) >= 1; }},
      {"explode spline-like bezier", {"gxEntExplode"}, [](S& s) { return gxEntExplode(s.bezier, 0, 1) >= 1; }},
      {"explode arc text", {"gxEntExplode"}, [](S& s) { return gxEntExplode(s.extra, 0, 1) == 1; },
       [](S& s) { s.extra = StrokeArcText(s, u"Lo"); }},
      // No polyline comes of blanks; the arc text goes all the same, and comes back.
      {"explode blank arc text", {"gxEntExplode"}, [](S& s) { return gxEntExplode(s.extra, 0, 1) == 1; },
       [](S& s) { s.extra = StrokeArcText(s, u"   "); }},
      {"split polyline", {"gxEntSplit"}, [](S& s) { return gxEntSplit(s.pline, 3, 0, 1) != nullptr; }},
      {"split circle", {"gxEntSplit"}, [](S& s) { return gxEntSplit(s.circle, 4, 0, 1) != nullptr; }},
      {"offset closed polyline", {"gxEntOffset"}, [](S& s) { return gxEntOffset(s.square, 1) >= 1; }},
      {"offset open polyline", {"gxEntOffset"}, [](S& s) { return gxEntOffset(s.pline, -1) >= 1; }},
      {"offset spline polyline", {"gxEntOffset"},
       [](S& s) { return gxEntOffset(s.figure8, 1) >= 1; },
       [](S& s) { gxPropPutInt(s.figure8, 5301, 6); }},
      {"offset line", {"gxEntOffset"}, [](S& s) { return gxEntOffset(s.line, 2) >= 1; }},
      {"offset circle", {"gxEntOffset"}, [](S& s) { return gxEntOffset(s.circle, 2) >= 1; }},
      {"offset arc", {"gxEntOffset"}, [](S& s) { return gxEntOffset(s.arc, 2) >= 1; }},
      {"offset ellipse", {"gxEntOffset"}, [](S& s) { return gxEntOffset(s.ellipse, 1) >= 1; }},
      {"offset rect", {"gxEntOffset"}, [](S& s) { return gxEntOffset(s.rect, 1) >= 1; }},
      {"reverse", {"gxEntReverse"}, [](S& s) { return gxEntReverse(s.pline) == 1; }},
      {"reverse arc", {"gxEntReverse"}, [](S& s) { return gxEntReverse(s.arc) == 1; }},
      {"to top", {"gxEntToTop"}, [](S& s) { return gxEntToTop(s.line) == 1; }},
      {"to bottom", {"gxEntToBottom"}, [](S& s) { return gxEntToBottom(s.circle) == 1; }},
      {"to above", {"gxEntToAbove"}, [](S& s) { return gxEntToAbove(s.line, s.circle) == 1; }},
      {"to under", {"gxEntToUnder"}, [](S& s) { return gxEntToUnder(s.circle, s.line) == 1; }},
      {"grip", {"gxEntPutGrip"}, [](S& s) { return gxEntPutGrip(s.line, 1, 60, 7) != 0; }},
      {"grip polyline", {"gxEntPutGrip"}, [](S& s) { return gxEntPutGrip(s.pline, 1, 22, 14) != 0; }},
      {"copy base", {"gxEntCopyBase"}, [](S& s) { return gxEntCopyBase(s.line, s.square) == 1; }},
      {"copy base from another drawing", {"gxEntCopyBase"},
       [](S& s) {
         ForeignCircle other;
         return gxEntCopyBase(s.line, other.circle) == 1;
       }},
      {"xdata", {"gxEntXData"}, [](S& s) { return gxEntXData(s.line, 1000, 2, 16) == 1; }},
      {"break line", {"gxEntBreak"}, [](S& s) { return gxEntBreak(s.line, 20, 0, 0.1, 0, 0) != nullptr; }},
      // The line stays beside its pieces.
      {"break not-erasable line", {"gxEntBreak"}, [](S& s) { return gxEntBreak(s.line, 20, 0, 0.1, 0, 1) != nullptr; },
       [](S& s) { gxPropPutBool(s.line, 5032, 1); }},
      {"break polyline", {"gxEntBreak"}, [](S& s) { return gxEntBreak(s.figure8, 320, 10, 0.1, 0, 0) != nullptr; }},
      {"break arc", {"gxEntBreak"},
       [](S& s) { return gxEntBreak(s.arc, 100 + 10 * std::cos(0.5), 10 * std::sin(0.5), 0.1, 0, 0) != nullptr; }},
      {"extend", {"gxEntExtend"}, [](S& s) { return gxEntExtend(s.cross1, s.cross2b, 0) == 1; }},
      {"split at self intersections", {"gxPlineSplitBySI"},
       [](S& s) { return gxPlineSplitBySI(s.figure8, 0, 1) != nullptr; }},

      // Selection edits.
      {"sel erase", {"gxBlockSelErase"},
       [](S& s) {
         Select(s, {s.line, s.pline});
         return gxBlockSelErase(s.model) == 1;
       }},
      {"sel move", {"gxBlockSelMove"},
       [](S& s) {
         Select(s, {s.line, s.pline, s.ref});
         return gxBlockSelMove(s.model, 5, 6, 0, 0) == 1;
       }},
      {"sel copy", {"gxBlockSelMove"},
       [](S& s) {
         Select(s, {s.line, s.pline, s.ref});
         return gxBlockSelMove(s.model, 5, 6, 1, 1) == 1;
       }},
      {"sel scale", {"gxBlockSelScale"},
       [](S& s) {
         Select(s, {s.line, s.pline, s.text});
         return gxBlockSelScale(s.model, 1, 1, 1.5, 0, 0) == 1;
       }},
      {"sel scale copy", {"gxBlockSelScale"},
       [](S& s) {
         Select(s, {s.line, s.pline});
         return gxBlockSelScale(s.model, 1, 1, 1.5, 1, 0) == 1;
       }},
      {"sel rotate", {"gxBlockSelRotate"},
       [](S& s) {
         Select(s, {s.line, s.pline, s.arc});
         return gxBlockSelRotate(s.model, 1, 1, 0.4, 0, 0) == 1;
       }},
      {"sel mirror", {"gxBlockSelMirror"},
       [](S& s) {
         Select(s, {s.line, s.pline, s.arc});
         return gxBlockSelMirror(s.model, 0, 0, 1, 1, 0, 0) == 1;
       }},
      {"sel mirror copy", {"gxBlockSelMirror"},
       [](S& s) {
         Select(s, {s.line, s.pline});
         return gxBlockSelMirror(s.model, 0, 0, 1, 1, 1, 1) == 1;
       }},
      {"sel explode", {"gxBlockSelExplode"},
       [](S& s) {
         Select(s, {s.pline, s.ref, s.square});
         return gxBlockSelExplode(s.model) == 1;
       }},
      {"sel split", {"gxBlockSelSplit"},
       [](S& s) {
         Select(s, {s.pline, s.line, s.arc});
         return gxBlockSelSplit(s.model, 3) == 1;
       }},
      {"sel join", {"gxBlockSelJoin"},
       [](S& s) {
         Select(s, {s.line, s.extra});
         return gxBlockSelJoin(s.model, 0.01) != nullptr;
       },
       [](S& s) { s.extra = gxBlockAddLine(s.model, 50, 0, 50, 10); }},
      {"sel align", {"gxBlockSelAlign"},
       [](S& s) {
         Select(s, {s.line, s.circle});
         return gxBlockSelAlign(s.model, 1, 3, 3) == 1;
       }},
      {"sel block reference", {"gxBlockSelBlock"},
       [](S& s) {
         Select(s, {s.line, s.circle});
         return gxBlockSelBlock(s.model, u"Grouped", 0, 0, 1, 0) != nullptr;
       }},
      {"sel block erase", {"gxBlockSelBlock"},
       [](S& s) {
         Select(s, {s.line, s.circle});
         return gxBlockSelBlock(s.model, u"Grouped", 0, 0, 2, 0) != nullptr;
       }},
      {"copy layer", {"gxBlockCopyLayer"},
       [](S& s) { return gxBlockCopyLayer(s.model, s.layer, gxDrwGetFirstObject(s.drawing, 1)) >= 1; }},
      {"sort", {"gxBlockSortEnts"}, [](S& s) { return gxBlockSortEnts(s.model, 1, nullptr) == 1; }},
      {"sort by keys", {"gxBlockSortEnts2"},
       [](S& s) {
         std::vector<GxSortPair> pairs;
         unsigned long long key = 1000;
         for (GXHANDLE e = gxBlockGetFirstEnt(s.model); e; e = gxBlockGetNextEnt(s.model, e))
           pairs.push_back({gxPropGetInt(e, 5001), key--});
         pairs.resize(200, GxSortPair{0, 0});
         return gxBlockSortEnts2(s.model, pairs.data()) == 1;
       }},
      {"order by layers", {"gxBlockOrderByLayers"}, [](S& s) { return gxBlockOrderByLayers(s.model, nullptr) == 1; }},
      {"delete overlaps", {"gxBlockDelOverLines"},
       [](S& s) {
         return gxBlockDelOverLines(s.model, 0.01) >= 0;
       },
       [](S& s) { gxBlockAddLine(s.model, 10, 0, 30, 0); }},
      {"join all ex", {"gxBlockJoinAllEx"},
       [](S& s) {
         return gxBlockJoinAllEx(s.model, 0.01) >= 0;
       },
       [](S& s) { gxBlockAddLine(s.model, 50, 0, 50, 10); }},
      {"join all", {"gxBlockJoinAll"},
       [](S& s) {
         return gxBlockJoinAll(s.model, 0.01) != nullptr;
       },
       [](S& s) { gxBlockAddLine(s.model, 50, 0, 50, 10); }},
      {"vertex appended", {"gxPlineAddVer"}, [](S& s) { return gxPlineAddVer(s.pline, nullptr, 50, 50) != nullptr; }},
      {"vertex inserted", {"gxPlineAddVer2"},
       [](S& s) { return gxPlineAddVer2(s.pline, gxPlineGetFirstVer(s.pline), 5, 12, 0.2, 1, 0) != nullptr; }},
      {"vertices appended", {"gxPlineAddVers"},
       [](S& s) {
         const double v[] = {50, 50, 0, 60, 40, 0.5};
         return gxPlineAddVers(s.pline, 2, v) == 2;
       }},
      {"vertex by direction", {"gxPlineAddVerDir"},
       [](S& s) { return gxPlineAddVerDir(s.pline, nullptr, 0.5, 10) != nullptr; }},
      {"vertex deleted", {"gxPlineDeleteVer"},
       [](S& s) { return gxPlineDeleteVer(s.pline, gxPlineGetVer(s.pline, 1)) == 1; }},
      {"start vertex", {"gxPlineSetStartVer"},
       [](S& s) { return gxPlineSetStartVer(s.square, gxPlineGetVer(s.square, 2)) == 1; }},
      {"pline reverse", {"gxPlineReverse"}, [](S& s) { return gxPlineReverse(s.pline) == 1; }},
      {"pline from file", {"gxPlineFromFile"},
       [](S& s) {
         const auto file = s.folder / "pline.txt";
         std::ofstream(file) << "1 2 3\n4 5 6\n7 8 9\n";
         return gxPlineFromFile(s.pline, file.u16string().c_str()) == 1;
       }},
      {"pline from point buffer", {"gxPlineFromPtbuf"},
       [](S& s) {
         GXHANDLE buffer = gxPaint_CreatePtbuf();
         gxPaint_PtbufAddPoint(buffer, 1, 1, 0, 0, 0);
         gxPaint_PtbufAddPoint(buffer, 9, 1, 0.5, 0, 0);
         gxPaint_PtbufAddPoint(buffer, 9, 9, 0, 0, 0);
         const bool done = gxPlineFromPtbuf(s.pline, buffer) == 1;
         gxPaint_DeletePtbuf(buffer);
         return done;
       }},
      {"pline from multipolygon", {"gxPlineFromMpgon"},
       [](S& s) {
         GXHANDLE buffer = gxPaint_CreatePtbuf();
         gxPaint_PtbufAddRect2(buffer, 0, 0, 10, 5, 0, 0);
         GXHANDLE mpgon = gxPaint_CreateMpgon();
         gxPaint_MpgonAddPgon(mpgon, buffer);
         const bool done = gxPlineFromMpgon(s.pline, mpgon) == 1;
         gxPaint_DeleteMpgon(mpgon);
         gxPaint_DeletePtbuf(buffer);
         return done;
       }},
      {"pline arrow", {"gxPlineMakeArrow"},
       [](S& s) {
         return gxPlineMakeArrow(s.extra, 1, 3) == 1;
       },
       [](S& s) { s.extra = Pline(s.model, {{{0, 0, 0}}, {{5, 0, 0}}, {{20, 0, 0}}}, false); }},
      {"xline direction", {"gxXlinePutDir"}, [](S& s) { return gxXlinePutDir(s.xline, 1, 1) == 1; }},
      {"mline vertex appended", {"gxMlineAddVer"},
       [](S& s) { return gxMlineAddVer(s.mline, nullptr, 40, 140) != nullptr; }},
      {"mline vertex by direction", {"gxMlineAddVerDir"},
       [](S& s) { return gxMlineAddVerDir(s.mline, nullptr, 1, 10) != nullptr; }},
      {"mline vertex deleted", {"gxMlineDeleteVer"},
       [](S& s) { return gxMlineDeleteVer(s.mline, gxMlineGetVer(s.mline, 1)) == 1; }},
      {"mline reverse", {"gxMlineReverse"}, [](S& s) { return gxMlineReverse(s.mline) == 1; }},
      {"rplan vertex appended", {"gxRPlanAddVer"}, [](S& s) { return gxRPlanAddVer(s.rplan, 90, 250) != nullptr; }},
      {"rplan vertex deleted", {"gxRPlanDeleteVer"},
       [](S& s) { return gxRPlanDeleteVer(s.rplan, gxRPlanGetVer(s.rplan, 1)) == 1; }},
      {"rplan vertex moved", {"gxRPlanSetPos"},
       [](S& s) { return gxRPlanSetPos(gxRPlanGetVer(s.rplan, 1), 55, 195) == 1; }},
      {"rplan curve", {"gxRPlanSetCurve"},
       [](S& s) { return gxRPlanSetCurve(gxRPlanGetVer(s.rplan, 1), 10, 2, 2) == 1; }},
      {"bezier vertex appended", {"gxBezierAddVer"},
       [](S& s) { return gxBezierAddVer(s.bezier, nullptr, 160, 220) != nullptr; }},

      // Hatches.
      {"hatch pattern", {"gxHatchSetPattern"},
       [](S& s) { return gxHatchSetPattern(s.hatch, u"", u"0,0,0,0,2", 1, 0.5) == 1; }},
      {"hatch pattern lines", {"gxHatchPatStart", "gxHatchPatLine", "gxHatchPatEnd"},
       [](S& s) {
         gxHatchPatStart(s.hatch);
         gxHatchPatLine(s.hatch, 0.5, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
         // The new families take effect at the hatch's next update, the host's.
         return gxHatchPatEnd(s.hatch) == 1 && gxEntUpdate(s.hatch) == 1;
       }},
      {"hatch boundary", {"gxHatchBoundStart", "gxHatchBoundPoint", "gxHatchBoundEntity", "gxHatchBoundEndLoop",
                          "gxHatchBoundEnd"},
       [](S& s) {
         gxHatchBoundStart(s.hatch);
         gxHatchBoundPoint(s.hatch, 0, 0);
         gxHatchBoundPoint(s.hatch, 10, 0);
         gxHatchBoundPoint(s.hatch, 10, 10);
         gxHatchBoundEndLoop(s.hatch);
         gxHatchBoundEntity(s.hatch, s.circle);
         gxHatchBoundEndLoop(s.hatch);
         return gxHatchBoundEnd(s.hatch) == 1;
       }},

      // References and attributes.
      {"attribute added", {"gxBlkRefAddAtt"}, [](S& s) { return gxBlkRefAddAtt(s.ref, u"NEW", u"n") != nullptr; }},
      {"attribute value", {"gxBlkRefPutAttVal"}, [](S& s) { return gxBlkRefPutAttVal(s.ref, u"TAG", u"v1") == 1; }},
      {"references updated", {"gxDrwUpdateBlkRefs"},
       [](S& s) {
         return gxDrwUpdateBlkRefs(s.drawing, s.part) >= 0;
       },
       [](S& s) { gxBlockAddLine(s.part, 0, 0, 9, 9); }},

      // Property puts.
      {"put layer", {"gxPropPutHandle"}, [](S& s) { return gxPropPutHandle(s.line, 5020, s.layer) == 1; }},
      {"put linetype", {"gxPropPutHandle"},
       [](S& s) { return gxPropPutHandle(s.line, 5021, gxDrwGetObjectByName(s.drawing, 2, u"Dashes")) == 1; },
       [](S& s) { gxDrwAddLinetype(s.drawing, u"Dashes", u"A,2,-1"); }},
      {"put image reference record", {"gxPropPutHandle"},
       [](S& s) { return gxPropPutHandle(s.imageRef, 5551, gxDrwGetObjectByName(s.drawing, 6, u"Pic2")) == 1; },
       [](S& s) { SecondPicture(s); }},
      {"put image reference record by name", {"gxPropPutStr"},
       [](S& s) { return gxPropPutStr(s.imageRef, 5551, u"pic2") == 1; }, [](S& s) { SecondPicture(s); }},
      {"put image record on a placeholder", {"gxPropPutHandle"},
       [](S& s) { return gxPropPutHandle(s.extra, 5551, s.image) == 1; },
       [](S& s) { s.extra = gxBlockAddImagePlace(s.model, 3, 60, 70, 20, 10, 1); }},
      {"put block of a reference", {"gxPropPutHandle"},
       [](S& s) { return gxPropPutHandle(s.ref, 5531, gxDrwGetObjectByName(s.drawing, 10, u"Part2")) == 1; },
       [](S& s) { gxBlockAddCircle(gxDrwAddBlock(s.drawing, u"Part2", 0, 0), 1, 1, 3, 0); }},
      {"put text style", {"gxPropPutHandle"},
       [](S& s) { return gxPropPutHandle(s.text, 5401, gxDrwGetObjectByName(s.drawing, 3, u"Narrow")) == 1; },
       [](S& s) { gxDrwAddTextStyle(s.drawing, u"Narrow", u"", 0); }},
      {"put colour", {"gxPropPutStr"}, [](S& s) { return gxPropPutStr(s.line, 5003, u"3") == 1; }},
      {"put colour index", {"gxPropPutInt"}, [](S& s) { return gxPropPutInt(s.circle, 5004, 5) == 1; }},
      {"put filled", {"gxPropPutBool"}, [](S& s) { return gxPropPutBool(s.circle, 5008, 1) == 1; }},
      {"put hidden", {"gxPropPutBool"}, [](S& s) { return gxPropPutBool(s.circle, 5028, 1) == 1; }},
      {"put lineweight", {"gxPropPutInt"}, [](S& s) { return gxPropPutInt(s.line, 5023, 30) == 1; }},
      {"put ltscale", {"gxPropPutFloat"}, [](S& s) { return gxPropPutFloat(s.line, 5022, 2.5) == 1; }},
      {"put radius", {"gxPropPutFloat"}, [](S& s) { return gxPropPutFloat(s.circle, 5204, 4) == 1; }},
      {"put text value", {"gxPropPutStr"}, [](S& s) { return gxPropPutStr(s.text, 5402, u"changed") == 1; }},
      {"put polyline closed", {"gxPropPutBool"}, [](S& s) { return gxPropPutBool(s.pline, 5302, 1) == 1; }},
      {"put polyline fit", {"gxPropPutInt"}, [](S& s) { return gxPropPutInt(s.pline, 5301, 6) == 1; }},
      {"put polyline width", {"gxPropPutFloat"}, [](S& s) { return gxPropPutFloat(s.square, 5305, 0.5) == 1; }},
      {"put vertex x", {"gxPropPutFloat"},
       [](S& s) { return gxPropPutFloat(gxPlineGetVer(s.pline, 1), 10001, 25) == 1; }},
      {"put vertex bulge", {"gxPropPutFloat"},
       [](S& s) { return gxPropPutFloat(gxPlineGetVer(s.pline, 0), 10007, 0.4) == 1; }},
      {"put current layer", {"gxPropPutStr"}, [](S& s) { return gxPropPutStr(s.drawing, 3051, u"Cut") == 1; }},
      {"put layer colour", {"gxPropPutStr"}, [](S& s) { return gxPropPutStr(s.layer, 4101, u"5") == 1; }},
      {"put layer locked", {"gxPropPutBool"}, [](S& s) { return gxPropPutBool(s.layer, 4113, 1) == 1; }},
      {"put layer hidden", {"gxPropPutBool"}, [](S& s) { return gxPropPutBool(s.layer, 4115, 0) == 1; }},

      // Tables: layers and styles.
      {"add layer", {"gxDrwAddLayer"}, [](S& s) { return gxDrwAddLayer(s.drawing, u"New", u"2", nullptr, 0) != nullptr; }},
      {"add layer 2", {"gxDrwAddLayer2"}, [](S& s) { return gxDrwAddLayer2(s.drawing, u"New", s.layer) != nullptr; }},
      {"add linetype", {"gxDrwAddLinetype"},
       [](S& s) { return gxDrwAddLinetype(s.drawing, u"Dash", u"A,1,-1") != nullptr; }},
      {"add text style", {"gxDrwAddTextStyle"},
       [](S& s) { return gxDrwAddTextStyle(s.drawing, u"Big", u"", 0) != nullptr; }},
      {"add dim style", {"gxDrwAddDimStyle"}, [](S& s) { return gxDrwAddDimStyle(s.drawing, u"D2") != nullptr; }},
      {"add point style", {"gxDrwAddPntStyle"},
       [](S& s) { return gxDrwAddPntStyle(s.drawing, u"P2", nullptr, 1, nullptr, 2, 1) != nullptr; }},
      {"add filling", {"gxDrwAddFilling"}, [](S& s) { return gxDrwAddFilling(s.drawing, u"F2") != nullptr; }},
      {"add block", {"gxDrwAddBlock"}, [](S& s) { return gxDrwAddBlock(s.drawing, u"B2", 1, 1) != nullptr; }},
      {"add layout", {"gxDrwAddBlockPaper"},
       [](S& s) { return gxDrwAddBlockPaper(s.drawing, u"Sheet", 0, 1, 297, 210) != nullptr; }},
      {"add block copy", {"gxDrwAddBlockCopy"},
       [](S& s) { return gxDrwAddBlockCopy(s.drawing, u"B3", s.part) != nullptr; }},
      {"add image", {"gxDrwAddImage2"},
       [](S& s) {
         const unsigned char px[8] = {1, 2, 0, 0, 3, 4, 0, 0};
         return gxDrwAddImage2(s.drawing, u"I2", 2, 2, 8, px, 8) != nullptr;
       }},
      {"delete layer record", {"gxDrwDeleteObject"},
       [](S& s) {
         return gxDrwDeleteObject(s.drawing, s.extra) == 1;
       },
       [](S& s) { s.extra = gxDrwAddLayer(s.drawing, u"Spare", u"2", nullptr, 0); }},
      {"add block from drawing", {"gxDrwAddBlockFromDrw"},
       [](S& s) {
         ForeignCircle other;
         return gxDrwAddBlockFromDrw(s.drawing, u"ForeignPart", other.drawing, 0, nullptr) != nullptr;
       }},
      {"add block file", {"gxDrwAddBlockFile"},
       [](S& s) {
         const std::u16string file = ForeignFile(s);
         return !file.empty() && gxDrwAddBlockFile(s.drawing, u"FileBlock", file.c_str(), 0, nullptr) != nullptr;
       }},
      {"add block from file", {"gxDrwAddBlockFromFile"},
       [](S& s) {
         const std::u16string file = ForeignFile(s);
         return !file.empty() && gxDrwAddBlockFromFile(s.drawing, u"ForeignPart", file.c_str(), 0, nullptr) != nullptr;
       }},
      {"insert drawing", {"gxDrwInsert"},
       [](S& s) {
         const std::u16string file = ForeignFile(s);
         return !file.empty() && gxDrwInsert(s.drawing, file.c_str(), 0, nullptr) == 1;
       }},
      {"refill a block from a drawing", {"gxDrwAddBlockFromDrw"},
       [](S& s) {
         ForeignCircle other;
         GXHANDLE part = gxDrwAddBlock(other.drawing, u"Part", 0, 0);
         gxPropPutHandle(gxBlockAddLine(part, 0, 0, 3, 3), 5020, gxDrwGetObjectByName(other.drawing, 1, u"Foreign"));
         return gxDrwAddBlockFromDrw(s.drawing, u"Part", other.drawing, 1, nullptr) == s.part;
       }},
      {"refill a block with a drawing file", {"gxDrwAddBlockFile"},
       [](S& s) {
         const std::u16string file = ForeignFile(s);
         return !file.empty() && gxDrwAddBlockFile(s.drawing, u"Part", file.c_str(), 1, nullptr) == s.part;
       }},
      {"refill a block from a file", {"gxDrwAddBlockFromFile"},
       [](S& s) {
         const std::u16string file = RefillFile(s);
         return !file.empty() && gxDrwAddBlockFromFile(s.drawing, u"Part", file.c_str(), 1, nullptr) == s.part;
       }},
      {"insert a drawing that refills a block", {"gxDrwInsert"},
       [](S& s) {
         const std::u16string file = RefillFile(s);
         return !file.empty() && gxDrwInsert(s.drawing, file.c_str(), 1, nullptr) == 1;
       }},
      {"delete a block whose references are erased", {"gxDrwDeleteObject"},
       [](S& s) {
         gxEntErase(s.ref, 1);
         return gxDrwDeleteObject(s.drawing, s.part) == 1;
       }},
      {"multi-line style line added", {"gxMLStyleAddLine"},
       [](S& s) { return gxMLStyleAddLine(s.mlineStyle, 1.5, u"3", nullptr) == 1; }},
      {"multi-line style line deleted", {"gxMLStyleDelLine"}, [](S& s) { return gxMLStyleDelLine(s.mlineStyle, 0) == 1; }},
      {"filling line", {"gxFillSetLine"},
       [](S& s) { return gxFillSetLine(gxDrwGetObjectByName(s.drawing, 9, u"Standard"), 1, 2, 0.5, 0.25) == 1; }},
      {"external reference", {"gxBlockAddXref"},
       [](S& s) {
         const std::u16string file = ForeignFile(s);
         return !file.empty() && gxBlockAddXref(s.model, file.c_str(), 30, 40, 1, 1, 0) != nullptr;
       }},
      {"add linetype from file", {"gxDrwAddLinetypeF"},
       [](S& s) {
         const auto file = s.folder / "dashes.lin";
         std::ofstream(file) << "*FileDash,long dashes\nA,4,-1\n";
         return gxDrwAddLinetypeF(s.drawing, u"FileDash", file.u16string().c_str(), u"FileDash") != nullptr;
       }},
      {"add image from file", {"gxDrwAddImage"},
       [](S& s) {
         const std::u16string file = PictureFile(s);
         return !file.empty() && gxDrwAddImage(s.drawing, u"FilePic", file.c_str()) != nullptr;
       }},
      {"sort layers", {"gxDrwSortObjects"}, [](S& s) { return gxDrwSortObjects(s.drawing, 1) == 1; },
       [](S& s) {
         gxPropPutInt(gxDrwAddLayer(s.drawing, u"Zeta", u"2", nullptr, 0), 4012, 5);
         gxDrwAddLayer(s.drawing, u"Alpha", u"3", nullptr, 0);
       }},
      {"layer props copied", {"gxLayerCopyProps"},
       [](S& s) { return gxLayerCopyProps(gxDrwGetFirstObject(s.drawing, 1), s.layer) == 1; }},

      // Images.
      {"image ref resized", {"gxImgRefResize"}, [](S& s) { return gxImgRefResize(s.imageRef, 8, 8, 0) == 1; }},
      {"image pixel index", {"gxImageSetPixelI"}, [](S& s) { return gxImageSetPixelI(s.image, 1, 2, 200) == 1; }},
      {"image palette colour", {"gxImageSetPalColor"},
       [](S& s) { return gxImageSetPalColor(s.image, 3, 10, 20, 30) == 1; }},
      {"image pixel colour", {"gxImageSetPixelRGB"},
       [](S& s) {
         GXHANDLE picture = gxDrwGetObjectByName(s.drawing, 6, u"FilePic");
         return picture && gxImageSetPixelRGB(picture, 1, 0, 9, 8, 7) == 1;
       },
       [](S& s) {
         const std::u16string file = PictureFile(s);
         if (!file.empty()) gxDrwAddImage(s.drawing, u"FilePic", file.c_str());
       }},
      // The scene's reference to "Pic" goes with it, and comes back with it.
      {"delete an image with a shown reference", {"gxDrwDeleteObject"},
       [](S& s) { return gxDrwDeleteObject(s.drawing, s.image) == 1; }},
  };
  for (Row& row : MoreExportRows()) rows.push_back(std::move(row));
  for (Row& row : CameraRows()) rows.push_back(std::move(row));
  for (Row& row : XDataBytesRows()) rows.push_back(std::move(row));
  for (Row& row : ViewportStyleTransformRows()) rows.push_back(std::move(row));
  return rows;
}

// ---- What the table leaves out, with the reason -----------------------------------

struct LeftOut {
  const char* pattern;  // an export name, or a prefix ending in '*'
  const char* reason;
};

// Every export of the header that is in no row.
const std::vector<LeftOut>& LeftOutExports() {
  static const std::vector<LeftOut> list = {
      // Undo itself.
      {"gxDrwUndoRecord", "opens and closes the undo groups the table makes"},
      {"gxDrwUndo", "undo and redo themselves"},
      // Reads: they change no drawing.
      {"gxGet*", "reads or small helpers: no drawing changes"},
      {"gxLogRead", "reads the engine's log"},
      {"gxPropGet*", "property reads"},
      {"gxDrwGet*", "reads of a drawing's records and entities"},
      {"gxDrwCountObjects", "a count"},
      {"gxBlockGet*", "reads of a block's entities"},
      {"gxBlockGetFirstSel", "the selection walk"},
      {"gxBlockGetNextSel", "the selection walk"},
      {"gxBlockSelectEnt", "changes the selection only, which undo does not keep"},
      {"gxBlockUnselect", "changes the selection only"},
      {"gxBlockCompare*", "compares two blocks' pictures"},
      {"gxBlockRasterize*", "writes a picture of the block"},
      {"gxBlockSortTSP", "leaves the block as it is"},
      {"gxBlockUpdate", "recomputes extents: the drawing's data stay"},
      {"gxEntUpdate", "recomputes the entity: its data stay"},
      {"gxEntGet*", "reads of an entity"},
      {"gxEntCrossEnt", "not provided: always 0"},
      {"gxEntContainEnt", "not provided: always 0"},
      {"gxExp*", "the export list of outlines, outside the drawing"},
      {"gxPlineGet*", "reads of a polyline"},
      {"gxPlineContainPoint", "a read"},
      {"gxLineGetPoint", "a read"},
      {"gxMlineGet*", "reads of a multi-line"},
      {"gxRPlanGet*", "reads of a road plan"},
      {"gxRPlanWriteCSV", "writes a file"},
      {"gxShapeGet*", "reads of a shape's members"},
      {"gxHatchGet*", "reads of a hatch"},
      {"gxBlkRefGet*", "reads of a reference's attributes"},
      {"gxBlockGetBlkRefByTag", "finds references (and selects them)"},
      {"gxImgRefGetPixel", "a read"},
      {"gxImageGet*", "reads of an image record"},
      {"gxFillGetLine", "a read"},
      {"gxIntersection", "fills the intersection buffer, outside the drawing"},
      {"gxInterGetPoint", "reads the intersection buffer"},
      {"gxFilletSetLines", "fillet geometry outside the drawing"},
      {"gxFillet", "fillet geometry outside the drawing"},
      {"gxFilletGetPoint", "fillet geometry outside the drawing"},
      {"gxEdgeSmoothConn*", "connection geometry outside the drawing"},
      {"gxRectGetPolyline", "a read"},
      {"gxColor*", "the palette and colour texts: no drawing data"},
      {"gxXData*", "the XData stream buffer, outside the drawing"},
      // Not about a drawing's contents.
      {"gxEvent*", "host event procedures"},
      {"gxStr*", "the language strings"},
      {"gxInitialize", "starts the library"},
      {"gxUninitialize", "ends the library"},
      {"gxCreateDrawing", "makes a drawing (the table's own set-up)"},
      {"gxDeleteDrawing", "frees a drawing"},
      {"gxDrwNew", "replaces the drawing by an empty one: a file operation, not an edit"},
      {"gxDrwLoad*", "replaces the drawing by a file: not an edit"},
      {"gxDrwSave*", "writes files"},
      {"gxDrwCopy", "copies a whole drawing into another: not an edit"},
      {"gxCRects*", "not provided"},
      {"gxPlug*", "plug-in options"},
      {"gxMru_*", "the recent-files list"},
      {"gxGrid*", "grid transforms and views outside the drawing"},
      {"gxQuad*", "quadrilateral transforms outside the drawing"},
      {"gxCreateWindow", "windows"},
      {"gxDeleteWindow", "windows"},
      {"gxWnd*", "window and view operations (commands run through gxWndExeCommand are the command rows)"},
      {"gxCoord*", "window coordinates"},
      {"gxGbr*", "not provided"},
      {"gxGrip*", "host grips drawn by the window"},
      {"gxPrint*", "printing"},
      {"gxPaint_*", "painting, paint images, point buffers, multipolygons and fonts of the view, outside the drawing"},
      {"gxProgress*", "the progress box"},
      {"gxDgGetValue", "a value box"},
      {"gxHelp", "help"},
      {"gxCreateStatbar", "the status bar"},
      {"gxDeleteStatbar", "the status bar"},
      {"gxStatbar*", "the status bar"},
      {"gxCreateCmdwin", "the command line window"},
      {"gxCmdwin*", "the command line window"},
      {"gxCreateCommand", "host commands"},
      {"gxCmd*", "the running command"},
      {"gxCreateProps", "makes a property window: no drawing data"},
      {"gxDeleteProps", "frees a property window: no drawing data"},
      {"gxProps*", "lay out and read the property window's rows: no drawing data (what the operator gives its "
                   "drawing rows is a step of its own: EveryDrawingRowOfThePropertyWindowIsOneUndoStepOfItsOwn)"},
      {"gxTIS_*", "the camera library"},
      {"gxCamera*", "the camera"},
      {"gxFont*", "the font list"},
      {"gxTIN_*", "the engine's one TIN surface, which is no part of a drawing's undo"},
      {"gxXref*", "reloads of external references from their files"},
      {"gxVportLayerDlg", "the layer manager on a viewport: what a session changes is one step "
                          "(a test of the dialogs' own run, not this one: "
                          "ViewportLayersDialogTest.TheViewportsRecordsChangedInASessionAreOneUndoStep)"},
      {"gxDrwUpdateWinFonts", "recomputes texts drawn with window fonts: their data stay"},
      {"gxDrwPurge", "checks the drawing only"},
      {"gxDrwDeleteUnused", "not provided: no drawing"},
      // Changes that are not undoable by their contract.
      {"gxBlockAddAttDef", "no undo by its contract"},
      {"gxBlockAddMline", "no undo step by its contract"},
      {"gxBlockAddRPlan", "no undo by its contract"},
      {"gxBlockAddCamview", "neither recorded for undo nor announced, by its contract"},
      {"gxBlockAddPtArray", "no undo by its contract"},
      {"gxBlockMove", "whole-block transform: no undo by its contract"},
      {"gxBlockRotate", "whole-block transform: no undo by its contract"},
      {"gxBlockScale", "whole-block transform: no undo by its contract"},
      {"gxBlockMirror", "whole-block transform: no undo by its contract"},
      {"gxBlockPurge", "removes erased entities for good: no undo by its contract"},
      {"gxBlockClear", "deletes entities for good: no undo by its contract"},
      {"gxLayerClear", "deletes the layer's entities for good: no undo by its contract"},
      {"gxDrwExplode", "purges model space's erased entities for good after exploding, by its contract"},
      {"gxBlockAddEcw", "adds a fixed frame over its file with no undo step, by its contract"},
      {"gxBlockSetPaperSize", "one of the whole-block operations, which make no undo records by their contract"},
      {"gxBlockSetViewRect", "one of the whole-block operations, which make no undo records by their contract"},
      {"gxBlockSetViewRect2", "one of the whole-block operations, which make no undo records by their contract"},
      // Not driven yet.
      {"gxDrwAddImage3", "adds nothing on this system: no host bitmap converts to a picture here, so it answers null"},
      {"gxDrwClearXData", "clears the extended data of the drawing and its records, which only files and plug-ins bring and no export reads or writes"},
      {"gxImageLoadDIB", "takes a picture object of the engine's own, which no export hands a host; any other pointer is refused and changes nothing"},
      {"gxBlockAddBlockRefID", "binds at the next load only"},
      {"gxBlockAddBlockRefIDH", "binds at the next load only"},
      {"gxMLStyleSortLines", "finds a style's lines in order and changes nothing: gxMLStyleAddLine keeps them sorted and gxMLStyleDelLine keeps their order"},
      {"gxBlockGetJumpsLen", "a measure"},
  };
  return list;
}

// Rows whose undo is still wrong: each names what undo gives back and why it is
// not mended yet. They run, and a row of this list that round-trips fails the
// test, so that the list is kept true. None is open today.
const std::map<std::string, const char*>& OpenFaults() {
  static const std::map<std::string, const char*> list = {};
  return list;
}

// Rows of changes that record no undo by their contract: they are in the table for
// what they drive, and left out of the round trip with the reason.
const std::map<std::string, const char*>& RowsWithoutUndo() {
  static const std::map<std::string, const char*> list = {
      {"put vertex x", "a vertex's properties record no undo by their contract (the host recomputes the owner)"},
      {"put vertex bulge", "a vertex's properties record no undo by their contract (the host recomputes the owner)"},
      {"command LAYER clear layer",
       "the layer manager's Clear Layer deletes the layer's entities for good, as gxLayerClear does: no undo by "
       "its contract (ClearLayerDeletesItsEntitiesForGoodAndUndoCannotBringThemBack)"},
  };
  return list;
}

// ---- Camera frames ---------------------------------------------------------------

// The simulated camera's library from the engine's folder, connected, with a frame shot.
bool CameraFrame() {
  return gxTIS_InitLibrary(nullptr, 0) == 1 && gxCameraConnect(u"", 0, 0) == 1 && gxCameraShot() == 1;
}

// Camera frames as image records; the library is closed again after each row.
std::vector<Row> CameraRows() {
  using S = Scene;
  return {
      {"add image from the camera", {"gxDrwAddImageCam"},
       [](S& s) {
         const bool added = gxDrwAddImageCam(s.drawing, u"Cam") != nullptr;
         gxTIS_CloseLibrary();
         return added;
       },
       [](S&) { CameraFrame(); }},
      {"camera frame into an image", {"gxImageLoadCamera"},
       [](S& s) {
         const bool loaded = gxImageLoadCamera(s.image) == 1;
         gxTIS_CloseLibrary();
         return loaded;
       },
       [](S&) { CameraFrame(); }},
  };
}

// ---- Commands --------------------------------------------------------------------

// A host window on the row's drawing: model space from (-60, -80) to (560, 320) on
// its 620 x 400 pixels. Input goes to the view as a user gives it: clicks at
// drawing points, typed values, keys.
class CommandHost {
 public:
  CommandHost(QWidget& host, GXHANDLE cmdwin, GXHANDLE drawing) : cmdwin(cmdwin) {
    window = gxCreateWindow(&host, 0);
    gxWndResize(window, 0, 0, 620, 400);
    gxWndSetBlock(window, drawing);
    gxWndZoomRect(window, -60, -80, 560, 320);
    // Typed values go through the command line under the view.
    gxWndSetCmdwin(window, cmdwin);
    view = host.childAt(310, 200);
    if (view) view->setFocus();
  }
  ~CommandHost() { gxDeleteWindow(window); }
  QPoint At(double x, double y) const {
    int px = 0, py = 0;
    gxCoordDrwToWnd(window, x, y, &px, &py);
    return {px, py};
  }
  void Click(double x, double y) const {
    const QPoint p = At(x, y);
    QTest::mouseMove(view, p);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
  }
  void RightClick() const { QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(5, 5)); }
  void Type(const char* text) const {
    QTest::keyClicks(view, text);
    QTest::keyClick(view, Qt::Key_Return);
  }
  void Enter() const { QTest::keyClick(view, Qt::Key_Return); }
  // A drag with the left button through the points, as a hand draws.
  void Drag(std::initializer_list<std::array<double, 2>> points) const {
    const auto* p = points.begin();
    QTest::mouseMove(view, At((*p)[0], (*p)[1]));
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, At((*p)[0], (*p)[1]));
    for (++p; p != points.end(); ++p) {
      QMouseEvent move(QEvent::MouseMove, QPointF(At((*p)[0], (*p)[1])), view->mapToGlobal(QPointF(At((*p)[0], (*p)[1]))),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view, &move);
    }
    const auto& last = *(points.end() - 1);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, At(last[0], last[1]));
  }
  // Fills the modal dialog the command has open as a user would (line edits and
  // check boxes by their ids), confirms it with Return, and goes on with `then`
  // once the dialog has closed and the command waits again.
  void Answer(const std::map<QString, QString>& edits, const std::map<QString, bool>& checks,
              std::function<void()> then = {}) const {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    for (const auto& [id, on] : checks)
      if (auto* c = box->findChild<QCheckBox*>(id)) c->setChecked(on);
    for (const auto& [id, text] : edits) {
      if (auto* e = box->findChild<QLineEdit*>(id)) e->setText(text);
      else if (auto* p = box->findChild<QPlainTextEdit*>(id)) p->setPlainText(text);
      else if (auto* c = box->findChild<QComboBox*>(id)) c->setEditText(text);
    }
    // Tied to the view: a command that ends with the dialog takes its window along.
    if (then) QTimer::singleShot(0, view, [then] { then(); });
    QTest::keyClick(box, Qt::Key_Return);
  }
  void Escape() const { QTest::keyClick(view, Qt::Key_Escape); }
  // Answers the dialog that the next click or key opens, from within its loop.
  // The click's own event processing comes first: the answer waits for the dialog.
  void AnswerNext(std::map<QString, QString> edits, std::map<QString, bool> checks = {}, int tries = 100) const {
    QTimer::singleShot(10, view, [this, edits, checks, tries] {
      if (QApplication::activeModalWidget()) Answer(edits, checks);
      else if (tries > 0) AnswerNext(edits, checks, tries - 1);
    });
  }

  GXHANDLE cmdwin;
  GXHANDLE window = nullptr;
  QWidget* view = nullptr;
};

struct CommandRow {
  const char* name;
  int id;
  int argument;
  std::function<void(Scene&)> select;             // the selection it starts with
  std::function<void(const CommandHost&)> input;  // what the user gives while it runs
  // What the window shows when not model space, and what the user does in it before
  // the command starts.
  std::function<void(Scene&, const CommandHost&)> show = {};
  // How the operator starts it when not through the host's command call.
  std::function<void(const CommandHost&)> start = {};
};

void Sel(Scene& s, std::initializer_list<GXHANDLE Scene::*> es) {
  gxBlockSelectEnt(s.model, nullptr, 0);
  for (auto e : es) gxBlockSelectEnt(s.model, s.*e, 1);
}

void ChooseFromNextMenu(QWidget* owner, int id, std::function<void()> then = {}, int tries = 1000);

// Selects the scene's line (0, 0)-(50, 0) as a click on it does.
void ClickLine(Scene& s, const CommandHost& h) {
  gxBlockSelectEnt(s.model, nullptr, 0);
  h.Click(10, 0);
}

// Opens the window's menu on the line's grip at (gripX, 0) with a right click,
// chooses `item` there, and clicks at (x, y) once the command it starts waits.
void FromLineGripMenu(const CommandHost& h, double gripX, int item, double x, double y) {
  auto polls = std::make_shared<int>(500);  // none left once the menu's loop is over
  auto click = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> again = click;
  *click = [&h, x, y, polls, again] {
    if (*polls <= 0) return;
    if (gxPropGetHandle(h.window, 358) && !QApplication::activePopupWidget()) {
      h.Click(x, y);
      return;
    }
    --*polls;
    if (auto next = again.lock()) QTimer::singleShot(10, h.view, *next);
  };
  ChooseFromNextMenu(h.view, item, *click);
  const QPoint p = h.At(gripX, 0);
  QTest::mouseMove(h.view, p);
  QTest::mouseClick(h.view, Qt::RightButton, Qt::NoModifier, p);
  *polls = 0;
}

// Runs the picks with the window's running object snaps off, so that each names
// the entity under the click rather than the one whose snap point lies near it.
template <class Picks>
void PicksAsClicked(const CommandHost& h, Picks picks) {
  gxPropPutBool(h.window, 360, 0);
  picks();
  gxPropPutBool(h.window, 360, 1);
}

std::vector<CommandRow> CommandRows() {
  using H = const CommandHost&;
  auto none = [](Scene&) {};
  return {
      {"POINT", 201, 0, none, [](H h) { h.Type("5,5"); h.Escape(); }},
      {"LINE", 202, 0, none, [](H h) { h.Type("5,5"); h.Type("25,40"); h.Escape(); }},
      {"XLINE", 203, 0, none, [](H h) { h.Type("5,5"); h.Type("25,40"); h.Escape(); }},
      {"PLINE", 205, 0, none,
       [](H h) {
         h.Click(250, 250);
         h.Click(290, 250);
         h.Click(270, 280);
         h.Click(250.3, 250.3);  // on the first vertex: closed
         h.Escape();
       }},
      {"RECT", 208, 0, none, [](H h) { h.Type("5,5"); h.Type("25,40"); h.Escape(); }},
      {"CIRCLE", 209, 0, none, [](H h) { h.Type("30,30"); h.Type("10"); h.Escape(); }},
      {"ARC", 210, 0, none, [](H h) { h.Type("5,5"); h.Type("15,12"); h.Type("25,5"); h.Escape(); }},
      {"ELLIPSE", 211, 0, none, [](H h) { h.Type("5,5"); h.Type("45,5"); h.Type("25,15"); h.Escape(); }},
      {"ARROW", 231, 0, none, [](H h) { h.Type("5,5"); h.Type("25,40"); h.Escape(); }},
      {"SPIRAL", 232, 0, none, [](H h) { h.Type("30,30"); h.Type("40,30"); h.Escape(); }},
      {"MOVE", 308, 0, [](Scene& s) { Sel(s, {&Scene::pline, &Scene::ref}); },
       [](H h) { h.Type("0,0"); h.Type("7,9"); h.Escape(); }},
      {"COPY", 306, 0, [](Scene& s) { Sel(s, {&Scene::pline}); },
       [](H h) { h.Type("0,0"); h.Type("7,9"); h.Escape(); }},
      {"ROTATE", 309, 2, [](Scene& s) { Sel(s, {&Scene::pline, &Scene::arc}); },
       [](H h) { h.Type("0,0"); h.Type("10,0"); h.Type("0,10"); h.Escape(); }},
      {"SCALE", 310, 0, [](Scene& s) { Sel(s, {&Scene::pline, &Scene::text}); },
       [](H h) { h.Type("0,0"); h.Type("2"); h.Escape(); }},
      {"ERASE", 307, 0, [](Scene& s) { Sel(s, {&Scene::pline, &Scene::circle}); }, [](H h) { h.Escape(); }},
      {"EXPLODE", 312, 0, [](Scene& s) { Sel(s, {&Scene::pline, &Scene::ref, &Scene::rect}); },
       [](H h) { h.Escape(); }},
      {"JOIN", 314, 0,
       [](Scene& s) {
         s.extra = gxBlockAddLine(s.model, 50, 0, 50, 10);
         Sel(s, {&Scene::line, &Scene::extra});
       },
       [](H h) { h.Escape(); }},
      {"OFFSET", 323, 0, [](Scene& s) { Sel(s, {&Scene::square}); },
       [](H h) { h.Click(95, 10); h.Escape(); }},
      {"OFFSET open", 323, 0, [](Scene& s) { Sel(s, {&Scene::pline}); },
       [](H h) { h.Click(10, 30); h.Escape(); }},
      {"BREAK", 324, 0, none,
       [](H h) {
         h.Click(10, 0);
         h.RightClick();
         h.Click(12, 0);
         h.Click(30, 0);
         h.RightClick();
       }},
      {"FILLET", 326, 0, none, [](H h) { h.Click(5, -20); h.Click(20, -28); h.Escape(); }},
      {"TRIM", 321, 0, none,
       [](H h) { h.Click(20, -12); h.RightClick(); h.Click(35, -20); h.RightClick(); }},
      {"EXTEND", 322, 0, none,
       [](H h) { h.Click(60, -35); h.RightClick(); h.Click(38, -20); h.RightClick(); }},
      {"SPLIT", 313, 0, [](Scene& s) { Sel(s, {&Scene::line}); }, [](H h) { h.Type("3"); h.Escape(); }},
      {"ALIGN", 318, 2, [](Scene& s) { Sel(s, {&Scene::line, &Scene::circle}); },
       [](H h) { h.Type("300,150"); h.Escape(); }},
      {"ORDER to top", 316, 1, none, [](H h) { PicksAsClicked(h, [&] { h.Click(110, 50); }); h.Escape(); }},
      {"ORDER selection to back", 316, 2, [](Scene& s) { Sel(s, {&Scene::circle, &Scene::text}); },
       [](H h) { h.Escape(); }},
      {"join all", 345, 0, [](Scene& s) { gxBlockAddLine(s.model, 50, 0, 50, 10); }, [](H) {}},
      {"delete overlaps", 355, 0, [](Scene& s) { gxBlockAddLine(s.model, 10, 0, 30, 0); }, [](H) {}},
      {"shape from selection", 239, 0, [](Scene& s) { Sel(s, {&Scene::arc, &Scene::circle}); }, [](H) {}},
      {"hatch shapes with lines", 341, 0, [](Scene& s) { Sel(s, {&Scene::shape}); }, [](H) {}},
      {"hatch shapes with polylines", 342, 0, [](Scene& s) { Sel(s, {&Scene::shape}); }, [](H) {}},
      {"DIMLIN", 221, 0, none, [](H h) { h.Type("0,-100"); h.Type("40,-100"); h.Type("20,-115"); h.Escape(); }},
      {"DIMALI", 223, 0, none, [](H h) { h.Type("0,-100"); h.Type("40,-90"); h.Type("20,-115"); h.Escape(); }},
      {"FACE", 238, 1, none, [](H h) { h.Type("0,-100"); h.Type("40,-100"); h.Type("20,-130"); h.Escape(); }},
      {"unhide", 136, 0, [](Scene& s) { gxPropPutBool(s.circle, 5028, 1); gxPropPutBool(s.line, 5028, 1); },
       [](H) {}},
      {"duplicate vertices", 119, 0,
       [](Scene& s) {
         s.extra = Pline(s.model, {{{0, 400, 0}}, {{10, 400, 0}}, {{10, 400, 0}}, {{20, 410, 0}}}, false);
         Sel(s, {&Scene::extra});
       },
       [](H) {}},
      {"TEXT", 212, 0, none,
       [](H h) {
         h.Answer({{"102", "Row"}, {"104", "2.5"}, {"112", "5"}, {"113", "7"}},
                  {{"122", false}, {"123", false}, {"124", false}});
       }},
      {"MTEXT", 215, 0, none,
       [](H h) {
         h.Click(150, 280);
         h.AnswerNext({{"102", "two\nlines"}});
         h.Click(190, 260);
       }},
      {"INSERT", 216, 0, none,
       [](H h) {
         h.Answer({{"104", "300"}, {"105", "150"}, {"108", "2"}, {"109", "2"}, {"113", "30"}},
                  {{"103", false}, {"107", false}, {"112", false}, {"114", false}});
       }},
      {"BARCODE", 217, 0, none, [](H h) { h.Type("0,450"); h.Type("30,470"); h.Escape(); }},
      // The picture comes from the drawing's image list: its row is clicked and
      // inserted, then placed at a typed point and resolution.
      {"IMAGE", 510, 0, none,
       [](H h) {
         QWidget* box = QApplication::activeModalWidget();
         if (!box) return;
         auto* grid = box->findChild<QWidget*>(QStringLiteral("101"));
         auto* insert = box->findChild<QPushButton*>(QStringLiteral("109"));
         if (!grid || !insert) {
           QTest::keyClick(box, Qt::Key_Escape);  // the row then fails, and the run goes on
           return;
         }
         // The list's first row lies under its 20-pixel header; its name cell at the left.
         QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(10, 29));
         h.AnswerNext({{"107", "300"}, {"108", "150"}, {"111", "2.54"}}, {{"106", false}, {"110", false}});
         insert->click();
       }},
      {"LEADER", 228, 0, none,
       [](H h) {
         h.Click(150, 280);
         h.AnswerNext({{"102", "note"}});
         h.Click(190, 300);
       }},
      {"HATCH", 233, 0, [](Scene& s) { Sel(s, {&Scene::circle}); }, [](H h) { h.Answer({}, {}); }},
      {"CONN", 357, 0, [](Scene& s) { Sel(s, {&Scene::line, &Scene::cross2b}); },
       [](H h) { h.Answer({{"1006", "5"}, {"308", "1"}}, {}); }},
      {"IMGPOS", 332, 0, [](Scene& s) { Sel(s, {&Scene::imageRef}); },
       [](H h) {
         h.Click(500, 0);
         h.Click(540, 0);
         h.Click(300, 100);
         h.Click(320, 120);
       }},
      {"SKETCH", 240, 0, none,
       [](H h) {
         h.Drag({{{150, 260}}, {{160, 265}}, {{170, 262}}, {{185, 275}}});
         h.Escape();
       }},
      {"BLOCK", 508, 0, [](Scene& s) { Sel(s, {&Scene::circle, &Scene::arc}); },
       [](H h) { h.Answer({{"101", "Made"}, {"112", "made here"}}, {}); }},
      {"VPORT", 235, 0, none, [](H h) { h.Type("10,10"); h.Type("100,80"); h.Escape(); },
       [](Scene& s, H h) { gxWndSetBlock(h.window, gxDrwGetFirstObject(s.drawing, 11)); }},
      {"DIMORD", 224, 0, none, [](H h) { h.Type("0,-100"); h.Type("0,-130"); h.Escape(); }},
      {"DIMRAD", 225, 0, none, [](H h) { h.Click(107.071, 7.071); h.Click(130, 25); h.Escape(); }},
      {"DIMDIA", 226, 0, none, [](H h) { h.Click(107.071, 7.071); h.Click(125, 30); h.Escape(); }},
      {"DIMANG", 227, 0, none,
       [](H h) {
         h.Click(0, -100);
         h.Click(30, -100);
         h.Click(0, -70);
         h.Click(20, -80);
         h.Escape();
       }},
      {"BEZIER", 243, 0, none,
       [](H h) {
         h.Click(250, 250);
         h.Click(290, 250);
         h.Click(270, 280);
         h.Click(250.3, 250.3);  // on the first vertex: closed
         h.Escape();
       }},
      {"MIRROR", 311, 0, [](Scene& s) { Sel(s, {&Scene::pline, &Scene::arc}); },
       [](H h) { h.Type("0,0"); h.Type("0,10"); h.Escape(); }},
      {"ORDER above", 316, 3, none,
       [](H h) { PicksAsClicked(h, [&] { h.Click(110, 50); h.Click(25, 0); }); h.Escape(); }},
      {"ORDER under", 316, 4, none,
       [](H h) { PicksAsClicked(h, [&] { h.Click(25, 0); h.Click(110, 50); }); h.Escape(); }},
      {"ORDER swap", 316, 5, none,
       [](H h) { PicksAsClicked(h, [&] { h.Click(110, 50); h.Click(25, 0); }); h.Escape(); }},
      // The deviation box and the count box after it are answered by Return.
      {"coarsen", 120, 0,
       [](Scene& s) {
         s.extra = Pline(s.model, {{{0, 400, 0}}, {{10, 400.001, 0}}, {{20, 400, 0}}, {{20, 420, 0}}}, false);
         Sel(s, {&Scene::extra});
       },
       [](H) {}},
      // A block's base point, set in the window that shows the block.
      {"BASEPT", 320, 0, none, [](H h) { h.Type("4,-3"); },
       [](Scene& s, H h) { gxWndSetBlock(h.window, s.part); }},
      // The grip edits of a line start from the line's grip menu: the line
      // (0, 0)-(50, 0) is selected, the menu opened on a grip and the item chosen.
      // The new points lie away from every snap point, which the window would take.
      {"AKAGRIP extend", 29999, 32151, none, [](H) {}, ClickLine,
       [](H h) { FromLineGripMenu(h, 50, 32151, 45, 60); }},
      {"AKAGRIP rotate", 29999, 32152, none, [](H) {}, ClickLine,
       [](H h) { FromLineGripMenu(h, 25, 32152, -20, 25); }},
  };
}

// The commands of the engine that the table leaves out, with the reason. The guard
// below holds them and the rows against the commands the engine registers.
const std::map<int, const char*>& LeftOutCommands() {
  static const std::map<int, const char*> list = {
      {3, "PRINT: prints, no drawing change"},
      {4, "RASTER: writes a picture file"},
      {111, "DIST: measures"},
      {112, "AREA: measures"},
      {421, "ZOOM: the view only"},
      {241, "RPLAN: road plans are outside undo by their contract"},
      {257, "TIN point: the TIN surface is no part of a drawing's undo"},
      {259, "TIN point edit: the TIN surface"},
      {260, "TIN point delete: the TIN surface"},
      {263, "TIN triangle delete: the TIN surface"},
      {264, "TIN triangle swap: the TIN surface"},
      {266, "TIN boundary: the TIN surface"},
      {267, "TIN boundary edit: the TIN surface"},
      {354, "recompute: recomputes, the data stay"},
      // Run by the command call itself, before the window's table.
      {1, "save: writes the drawing's file"},
      {2, "save as: writes a file"},
      {5, "new: replaces the drawing by an empty one, as gxDrwNew"},
      {6, "open: replaces the drawing by a file, as gxDrwLoad"},
      {7, "open the last file: replaces the drawing by a file, as gxDrwLoad"},
      {8, "insert through the file box: gxDrwInsert, whose rows are \"insert drawing\""},
      {502, "opens the layer order window; its drop is one step (ADropInTheLayerOrderWindowIsOneUndoStep), "
            "a click on a lamp and an isolation each one (rows \"LAYER ORDER lamp\" and \"LAYER ORDER isolate\", and "
            "the test: AnIsolationUndoTookBackIsNotEndedByTheNextRightClick)"},
  };
  return list;
}

QApplication& HostApp() {
  static int argc = 1;
  static char name[] = "undo_round_trip_host_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The host's frame as the command rows use it (made after HostApp): shown, with a
// command line along its foot; null when it could not be shown.
GXHANDLE ShowWithCommandLine(QWidget& host) {
  host.resize(620, 440);
  host.show();
  if (!QTest::qWaitForWindowExposed(&host)) return nullptr;
  return gxCreateCmdwin(&host, 0, 400, 620, 40);
}

// ---- The run ---------------------------------------------------------------------

class UndoRoundTrip : public HostDrawingTest {
 protected:
  UndoRoundTrip() : HostDrawingTest("undo-round-trip") {}
};

struct Tally {
  int operations = 0, wrong = 0, open = 0, byContract = 0;
  std::vector<std::string> faults;
  std::vector<std::string> openFaults;  // rows of OpenFaults that are still wrong
};

void RunRow(const std::string& name, const std::function<bool(Scene&)>& op,
            const std::function<void(Scene&)>& prepare, const std::filesystem::path& folder, Dumper& dumper,
            Tally& tally, QWidget* host = nullptr, GXHANDLE cmdwin = nullptr, const CommandRow* command = nullptr) {
  if (const auto c = RowsWithoutUndo().find(name); c != RowsWithoutUndo().end()) {
    ++tally.byContract;
    std::printf("left out by contract: %s (%s)\n", name.c_str(), c->second);
    return;
  }
  Scene s;
  s.folder = folder;
  s.drawing = gxCreateDrawing();
  s.model = gxDrwGetFirstObject(s.drawing, 10);
  Build(s);
  std::unique_ptr<CommandHost> window;
  if (host) {
    window = std::make_unique<CommandHost>(*host, cmdwin, s.drawing);
    // The window adds the dotted line type it draws with when it first paints; the
    // drawing is compared from then on.
    for (int i = 0; i < 100 && !gxDrwGetObjectByName(s.drawing, 2, u"CustomDot"); ++i) {
      gxWndRedraw(window->window);
      QApplication::processEvents();
    }
  }
  if (prepare) prepare(s);
  if (command && command->show) command->show(s, *window);
  if (command) command->select(s);
  gxDrwUndoRecord(s.drawing, 2);
  const auto before = dumper.Dump(s.drawing);
  gxDrwUndoRecord(s.drawing, 0);
  bool done = false;
  if (command) {
    const CommandRow& c = *command;
    const CommandHost& w = *window;
    // The script runs once the command waits for input; a command that is done at
    // once (a one-shot, a preselection it acts on) ends it unused.
    QTimer script;
    script.setSingleShot(true);
    QObject::connect(&script, &QTimer::timeout, [&] { c.input(w); });
    script.start(0);
    // A command still waiting for input when its script is done is ended, so that a
    // script that misses a prompt fails its row instead of hanging the test.
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
      if (GXHANDLE running = gxPropGetHandle(w.window, 358)) gxCmdExit(running);
      if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Return);
    });
    stop.start(200);
    // A command ended by Escape answers 0 like one refused: what it did shows in
    // the dump.
    if (c.start) c.start(w);
    else gxWndExeCommand(w.window, c.id, c.argument);
    done = true;
  } else {
    done = op(s);
  }
  gxDrwUndoRecord(s.drawing, 1);
  const auto after = dumper.Dump(s.drawing);
  std::string fault;
  if (!done) {
    fault = "the operation failed";
  } else if (Difference(before, after).empty()) {
    fault = "the operation changed nothing";
  } else {
    // A step that gives the dump back but answers 0 tells its host it failed; one
    // that answers 1 must have done all it records, which the dump may not read.
    for (int round = 1; round <= 2 && fault.empty(); ++round) {
      const int undone = gxDrwUndo(s.drawing, 0);
      if (std::string d = Difference(before, dumper.Dump(s.drawing)); !d.empty())
        fault = "undo " + std::to_string(round) + ": " + d;
      else if (undone != 1)
        fault = "undo " + std::to_string(round) + " answered " + std::to_string(undone);
      const int redone = gxDrwUndo(s.drawing, 1);
      if (std::string d = Difference(after, dumper.Dump(s.drawing)); fault.empty() && !d.empty())
        fault = "redo " + std::to_string(round) + ": " + d;
      else if (fault.empty() && redone != 1)
        fault = "redo " + std::to_string(round) + " answered " + std::to_string(redone);
    }
  }
  const auto open = OpenFaults().find(name);
  if (open != OpenFaults().end()) {
    if (fault.empty()) {
      tally.faults.push_back(name + ": undo and redo are right now; take the row out of the open faults");
      ++tally.operations;
      ++tally.wrong;
    } else {
      ++tally.open;
      tally.openFaults.push_back(name + " (" + open->second + "): " + fault.substr(0, 160));
    }
  } else {
    ++tally.operations;
    if (!fault.empty()) {
      ++tally.wrong;
      tally.faults.push_back(name + ": " + fault);
    }
  }
  window.reset();
  gxDeleteDrawing(s.drawing);
}

// The exports the header declares.
std::vector<std::string> HeaderExports() {
  std::ifstream in(VEXTRAL64_HEADER);
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  std::vector<std::string> names;
  const std::regex declaration(R"(GX_API[^;(]*?\b(gx\w+)\s*\()");
  for (auto it = std::sregex_iterator(header.begin(), header.end(), declaration); it != std::sregex_iterator(); ++it)
    names.push_back((*it)[1]);
  return names;
}

bool Matches(const std::string& name, const std::string& pattern) {
  if (!pattern.empty() && pattern.back() == '*') return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  return name == pattern;
}

// A record undo took out, or one a delete keeps for undo, lives on outside every
// table: its handle is refused (no entity may name it, it is made current nowhere,
// its properties answer nothing) until redo or undo puts it back, and a load that
// replaces the drawing leaves nothing that still points into the old tables.
TEST_F(UndoRoundTrip, ARecordOutsideItsTableIsNoHandleUntilItIsPutBack) {
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 10, 0);
  ASSERT_NE(line, nullptr);
  const auto accepted = [&](GXHANDLE layer) { return gxPropPutHandle(line, 5020, layer) == 1; };

  gxDrwUndoRecord(drawing, 0);
  GXHANDLE added = gxDrwAddLayer(drawing, u"Added", u"2", nullptr, 0);
  gxDrwUndoRecord(drawing, 1);
  ASSERT_NE(added, nullptr);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_FALSE(accepted(added));
  EXPECT_EQ(gxPropPutHandle(drawing, 3051, added), 0);
  EXPECT_EQ(gxPropPutStr(added, 4101, u"5"), 0);
  EXPECT_EQ(gxPropGetStr2(added, 4101), 0);
  EXPECT_EQ(gxDrwGetNextObject(drawing, added), nullptr);
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(gxPropPutStr(added, 4101, u"5"), 1);
  EXPECT_TRUE(accepted(added));
  ASSERT_EQ(gxPropPutHandle(line, 5020, gxDrwGetObjectByName(drawing, 1, u"0")), 1);

  GXHANDLE spare = gxDrwAddLayer(drawing, u"Spare", u"3", nullptr, 0);
  gxDrwUndoRecord(drawing, 0);
  ASSERT_EQ(gxDrwDeleteObject(drawing, spare), 1);
  gxDrwUndoRecord(drawing, 1);
  EXPECT_FALSE(accepted(spare));
  EXPECT_EQ(gxPropPutHandle(drawing, 3051, spare), 0);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_TRUE(accepted(spare));
  ASSERT_EQ(gxPropPutHandle(line, 5020, gxDrwGetObjectByName(drawing, 1, u"0")), 1);
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);

  // A file replaces the drawing while the added layer is out by an undo: the undo
  // list goes, and the old tables with it.
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(gxPropGetStr2(added, 4101), 0);
  const std::u16string file = (folder / "replacement.vxl").u16string();
  GXHANDLE other = gxCreateDrawing();
  ASSERT_EQ(gxDrwSave(other, file.c_str(), 0, nullptr), 1);
  gxDeleteDrawing(other);
  ASSERT_EQ(gxDrwLoad(drawing, file.c_str(), nullptr), 1);
  // And while a delete keeps a record for undo.
  GXHANDLE held = gxDrwAddLayer(drawing, u"Held", u"4", nullptr, 0);
  gxDrwUndoRecord(drawing, 0);
  ASSERT_EQ(gxDrwDeleteObject(drawing, held), 1);
  gxDrwUndoRecord(drawing, 1);
  ASSERT_EQ(gxDrwLoad(drawing, file.c_str(), nullptr), 1);
  for (GXHANDLE gone : {added, spare, held}) {
    EXPECT_EQ(gxPropPutStr(gone, 4101, u"6"), 0);
    EXPECT_EQ(gxPropGetStr2(gone, 4101), 0);
    EXPECT_EQ(gxPropPutHandle(drawing, 3051, gone), 0);
  }
  EXPECT_EQ(gxDrwUndo(drawing, 1), 0);
  EXPECT_EQ(gxDrwUndo(drawing, 0), 0);
}

// The entities of a block that undo took out go with it: their handles are
// refused until the block is back, nothing they name may be deleted meanwhile,
// and a load that replaces the drawing leaves none of them reaching its old tables.
TEST_F(UndoRoundTrip, AnEntityOfABlockOutsideItsTableIsNoHandleUntilTheBlockIsBack) {
  GXHANDLE cut = gxDrwAddLayer(drawing, u"Cut", u"1", nullptr, 0);
  ASSERT_NE(cut, nullptr);
  gxDrwUndoRecord(drawing, 0);
  GXHANDLE block = gxDrwAddBlock(drawing, u"B", 0, 0);
  gxDrwUndoRecord(drawing, 1);
  ASSERT_NE(block, nullptr);
  GXHANDLE line = gxBlockAddLine(block, 0, 0, 10, 0);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(gxPropPutHandle(line, 5020, cut), 1);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(gxPropGetHandle(line, 5020), nullptr);
  EXPECT_EQ(gxPropPutHandle(line, 5020, gxDrwGetObjectByName(drawing, 1, u"0")), 0);
  EXPECT_EQ(gxBlockAddClone(model, line), nullptr);
  // Only the out block's line names the layer, and redo can bring the block back.
  EXPECT_EQ(gxDrwDeleteObject(drawing, cut), 0);
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(gxPropGetHandle(line, 5020), cut);
  EXPECT_EQ(gxPropGetStr2(cut, 4101), 1);

  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  const std::u16string file = (folder / "replacement.vxl").u16string();
  GXHANDLE other = gxCreateDrawing();
  ASSERT_EQ(gxDrwSave(other, file.c_str(), 0, nullptr), 1);
  gxDeleteDrawing(other);
  ASSERT_EQ(gxDrwLoad(drawing, file.c_str(), nullptr), 1);
  EXPECT_EQ(gxPropGetHandle(line, 5020), nullptr);
  EXPECT_EQ(gxPropGetStr2(line, 5020), 0);
  EXPECT_EQ(gxBlockAddClone(gxDrwGetFirstObject(drawing, 10), line), nullptr);
  EXPECT_EQ(gxDrwUndo(drawing, 1), 0);
}

// Pattern families built line by line take effect at the hatch's next update,
// not at the end of the build; undo and redo give the hatch before the build and
// as that update leaves it.
TEST_F(UndoRoundTrip, HatchPatternLinesTakeEffectAtTheNextUpdate) {
  GXHANDLE square = gxBlockAddPolyline(model, 0, 1, 0);
  for (auto [x, y] : {std::pair{0.0, 0.0}, {20.0, 0.0}, {20.0, 20.0}, {0.0, 20.0}})
    gxPlineAddVer2(square, nullptr, x, y, 0, 0, 0);
  gxPlineEnd(square);
  gxBlockSelectEnt(model, nullptr, 0);
  gxBlockSelectEnt(model, square, 1);
  GXHANDLE hatch = gxBlockAddHatch(model, u"", u"S", 1, 0);
  ASSERT_NE(hatch, nullptr);
  const double before = gxPropGetFloat(hatch, 5060);
  gxDrwUndoRecord(drawing, 0);
  ASSERT_EQ(gxHatchPatStart(hatch), 1);
  ASSERT_EQ(gxHatchPatLine(hatch, 0.5, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  ASSERT_EQ(gxHatchPatEnd(hatch), 1);
  EXPECT_EQ(gxPropGetFloat(hatch, 5060), before);
  ASSERT_EQ(gxEntUpdate(hatch), 1);
  gxDrwUndoRecord(drawing, 1);
  const double updated = gxPropGetFloat(hatch, 5060);
  EXPECT_NE(updated, before);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(gxPropGetFloat(hatch, 5060), before);
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(gxPropGetFloat(hatch, 5060), updated);
}

// Redo of a record's delete leaves the record where something named it since the
// delete was undone, as the delete itself would refuse it.
TEST_F(UndoRoundTrip, RedoOfADeleteKeepsARecordNamedSinceTheUndo) {
  struct Case {
    const char* name;
    int kind;
    const char16_t* record;
    std::function<bool(GXHANDLE d, GXHANDLE model, GXHANDLE record)> use;
  };
  const std::vector<Case> cases = {
      {"layer of a line", 1, u"L", [](GXHANDLE, GXHANDLE m, GXHANDLE r) {
         return gxPropPutHandle(gxBlockAddLine(m, 0, 0, 10, 0), 5020, r) == 1;
       }},
      {"line type of a layer", 2, u"T", [](GXHANDLE d, GXHANDLE, GXHANDLE r) {
         return gxPropPutHandle(gxDrwAddLayer(d, u"Dashed", u"1", nullptr, 0), 4111, r) == 1;
       }},
      {"text style of a point style", 3, u"S", [](GXHANDLE d, GXHANDLE, GXHANDLE r) {
         return gxDrwAddPntStyle(d, u"P9", nullptr, 1, r, 2, 1) != nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE m = gxDrwGetFirstObject(d, 10);
    GXHANDLE record = c.kind == 1   ? gxDrwAddLayer(d, c.record, u"2", nullptr, 0)
                      : c.kind == 2 ? gxDrwAddLinetype(d, c.record, u"A,1,-1")
                                    : gxDrwAddTextStyle(d, c.record, u"", 0);
    ASSERT_NE(record, nullptr);
    gxDrwUndoRecord(d, 0);
    ASSERT_EQ(gxDrwDeleteObject(d, record), 1);
    gxDrwUndoRecord(d, 1);
    ASSERT_EQ(gxDrwUndo(d, 0), 1);
    ASSERT_TRUE(c.use(d, m, record));
    gxDrwUndo(d, 1);
    EXPECT_EQ(gxDrwGetObjectByName(d, c.kind, c.record), record);
    gxDeleteDrawing(d);
  }
}

// Undo of a refill gives the block back its own data: the base point and
// description the file brought, and the import's handled and redefined marks, so
// that the same refill made again refills the block again.
TEST_F(UndoRoundTrip, UndoOfARefillGivesTheBlockItsMarksBasePointAndDescription) {
  GXHANDLE d = gxCreateDrawing();
  GXHANDLE m = gxDrwGetFirstObject(d, 10);
  GXHANDLE part = gxDrwAddBlock(d, u"Part", 1, 2);
  gxBlockAddCircle(part, 0, 0, 1, 0);
  gxBlockAddBlockRef(m, part, 10, 10, 1, 0);
  GXHANDLE other = gxCreateDrawing();
  GXHANDLE source = gxDrwAddBlock(other, u"Part", 7, 8);
  gxBlockAddLine(source, 0, 0, 3, 3);
  gxPropPutStr(source, 4003, u"from the other drawing");
  const auto count = [&] {
    int n = 0;
    for (GXHANDLE e = gxBlockGetFirstEnt(part); e; e = gxBlockGetNextEnt(part, e)) n += !gxPropGetBool(e, 5031);
    return n;
  };
  const auto firstType = [&] {
    for (GXHANDLE e = gxBlockGetFirstEnt(part); e; e = gxBlockGetNextEnt(part, e))
      if (!gxPropGetBool(e, 5031)) return gxPropGetInt(e, 5030);
    return 0;
  };
  EXPECT_EQ(gxPropGetFloat(part, 4801), 1.0);
  EXPECT_EQ(gxPropGetFloat(part, 4802), 2.0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    gxDrwUndoRecord(d, 0);
    ASSERT_EQ(gxDrwAddBlockFromDrw(d, u"Part", other, 1, nullptr), part);
    gxDrwUndoRecord(d, 1);
    EXPECT_EQ(firstType(), 101) << "not refilled";
    EXPECT_EQ(gxPropGetFloat(part, 4801), 7.0);
    EXPECT_EQ(Narrow(gxPropGetStr(part, 4003)), "from the other drawing");
    ASSERT_EQ(gxDrwUndo(d, 0), 1);
    EXPECT_EQ(firstType(), 103);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(gxPropGetFloat(part, 4801), 1.0);
    EXPECT_EQ(gxPropGetFloat(part, 4802), 2.0);
    EXPECT_EQ(Narrow(gxPropGetStr(part, 4003)), "");
    // The next round refills again: the handled mark went with the undo.
  }
  gxDeleteDrawing(other);
  gxDeleteDrawing(d);
}

// A block that references name is not deleted from under them: a shown reference
// (in model space or in another block) refuses the delete; one that is erased lets
// it go, and whatever brings that reference back (undo, or the host restoring it
// when no undo was recording) finds its block again or finds no reference.
TEST_F(UndoRoundTrip, DeletingABlockLeavesNoReferenceNamingABlockThatIsGone) {
  GXHANDLE d = gxCreateDrawing();
  GXHANDLE m = gxDrwGetFirstObject(d, 10);
  GXHANDLE part = gxDrwAddBlock(d, u"Part", 0, 0);
  gxBlockAddLine(part, 0, 0, 5, 5);
  GXHANDLE ref = gxBlockAddBlockRef(m, part, 10, 10, 1, 0);
  GXHANDLE outer = gxDrwAddBlock(d, u"Outer", 0, 0);
  GXHANDLE nested = gxBlockAddBlockRef(outer, part, 0, 0, 1, 0);
  ASSERT_TRUE(ref && nested);
  const auto partIsThere = [&] { return gxDrwGetObjectByName(d, 10, u"Part") == part; };

  // Shown references, in model space and nested in a block: refused.
  EXPECT_EQ(gxDrwDeleteObject(d, part), 0);
  EXPECT_TRUE(partIsThere());
  gxEntErase(ref, 1);
  EXPECT_EQ(gxDrwDeleteObject(d, part), 0) << "the nested reference still names it";
  EXPECT_TRUE(partIsThere());
  gxEntErase(nested, 1);

  // Both erased, in an undo group with the delete: undo gives the block back before
  // the references, redo takes them away again.
  gxEntErase(ref, 0);
  gxEntErase(nested, 0);
  gxDrwUndoRecord(d, 0);
  gxEntErase(ref, 1);
  gxEntErase(nested, 1);
  EXPECT_EQ(gxDrwDeleteObject(d, part), 1);
  gxDrwUndoRecord(d, 1);
  EXPECT_FALSE(partIsThere());
  ASSERT_EQ(gxDrwUndo(d, 0), 1);
  EXPECT_TRUE(partIsThere());
  EXPECT_EQ(gxPropGetHandle(ref, 5531), part);
  EXPECT_EQ(gxPropGetBool(ref, 5031), 0);
  ASSERT_EQ(gxDrwUndo(d, 1), 1);
  EXPECT_FALSE(partIsThere());
  ASSERT_EQ(gxDrwUndo(d, 0), 1);

  // Erased, and deleted while no undo records: the block is gone for good, and so
  // are the erased references that named it; restoring one finds no entity.
  gxDrwUndoRecord(d, 2);
  gxEntErase(ref, 1);
  gxEntErase(nested, 1);
  EXPECT_EQ(gxDrwDeleteObject(d, part), 1);
  EXPECT_FALSE(partIsThere());
  EXPECT_EQ(gxEntErase(ref, 0), 0) << "a reference to the deleted block came back";
  EXPECT_EQ(gxEntErase(nested, 0), 0) << "a nested reference to the deleted block came back";
  for (GXHANDLE b : {m, outer})
    for (GXHANDLE e = gxBlockGetFirstEnt(b); e; e = gxBlockGetNextEnt(b, e))
      EXPECT_NE(gxPropGetInt(e, 5030), 105) << "a reference is left in its block";
  gxDeleteDrawing(d);
}

// Undo of a record's add leaves the record where something still names it: an
// entity or another record given it while undo was not recording. Each case adds
// the record inside an undo group, uses it outside one, undoes the group, and
// asks the drawing for the record again.
TEST_F(UndoRoundTrip, UndoOfAnAddKeepsARecordStillNamed) {
  struct Case {
    const char* name;
    std::function<GXHANDLE(GXHANDLE d)> add;
    std::function<bool(GXHANDLE d, GXHANDLE model, GXHANDLE record)> use;
    std::function<bool(GXHANDLE d, GXHANDLE model)> present;
  };
  const auto byName = [](int kind, const char16_t* name) {
    return [kind, name](GXHANDLE d, GXHANDLE) { return gxDrwGetObjectByName(d, kind, name) != nullptr; };
  };
  const std::vector<Case> cases = {
      {"filling of an entity", [](GXHANDLE d) { return gxDrwAddFilling(d, u"F2"); },
       [](GXHANDLE, GXHANDLE m, GXHANDLE) { return gxPropPutStr(gxBlockAddCircle(m, 0, 0, 5, 0), 5018, u"F2") == 1; },
       byName(9, u"F2")},
      {"multi-line style of a multi-line", [](GXHANDLE d) { return gxDrwAddMlineStyle(d, u"M2"); },
       [](GXHANDLE, GXHANDLE m, GXHANDLE) {
         GXHANDLE ml = gxBlockAddMline(m, 0, 0);
         gxMlineAddVer(ml, nullptr, 0, 0);
         gxMlineAddVer(ml, nullptr, 10, 0);
         return gxPropPutStr(ml, 5351, u"M2") == 1;
       },
       // The style table gives no records to the walk: a second multi-line takes
       // the style by its name only while it is in the table.
       [](GXHANDLE, GXHANDLE m) {
         GXHANDLE ml = gxBlockAddMline(m, 0, 0);
         gxMlineAddVer(ml, nullptr, 0, 5);
         gxMlineAddVer(ml, nullptr, 10, 5);
         return gxPropPutStr(ml, 5351, u"M2") == 1;
       }},
      {"block of a point style", [](GXHANDLE d) { return gxDrwAddBlock(d, u"B2", 0, 0); },
       [](GXHANDLE d, GXHANDLE, GXHANDLE r) { return gxDrwAddPntStyle(d, u"P8", r, 1, nullptr, 2, 1) != nullptr; },
       byName(10, u"B2")},
      {"text style of a point style", [](GXHANDLE d) { return gxDrwAddTextStyle(d, u"T2", u"", 0); },
       [](GXHANDLE d, GXHANDLE, GXHANDLE r) { return gxDrwAddPntStyle(d, u"P9", nullptr, 1, r, 2, 1) != nullptr; },
       byName(3, u"T2")},
      {"line type of a multi-line style's line", [](GXHANDLE d) { return gxDrwAddLinetype(d, u"L2", u"A,1,-1"); },
       [](GXHANDLE d, GXHANDLE, GXHANDLE r) { return gxMLStyleAddLine(gxDrwAddMlineStyle(d, u"M3"), 0.2, u"1", r) == 1; },
       byName(2, u"L2")},
      {"line type of a layer", [](GXHANDLE d) { return gxDrwAddLinetype(d, u"L3", u"A,2,-1"); },
       [](GXHANDLE d, GXHANDLE, GXHANDLE r) { return gxPropPutHandle(gxDrwAddLayer(d, u"Dashed", u"1", nullptr, 0), 4111, r) == 1; },
       byName(2, u"L3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE m = gxDrwGetFirstObject(d, 10);
    gxDrwUndoRecord(d, 0);
    GXHANDLE record = c.add(d);
    gxDrwUndoRecord(d, 1);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(c.use(d, m, record));
    EXPECT_EQ(gxDrwUndo(d, 0), 1);
    EXPECT_TRUE(c.present(d, m));
    gxDrwUndo(d, 1);
    EXPECT_TRUE(c.present(d, m));
    gxDeleteDrawing(d);
  }
}

// The property changes an export makes reach the host as event 135 when no undo
// group is open: an edit made one undo step mutes only what the step replaces.
std::vector<std::pair<GXHANDLE, int>> g_changed;
void OnChanged(GXHANDLE record) { g_changed.emplace_back(gxPropGetHandle(record, 12007), gxPropGetInt(record, 12021)); }

TEST_F(UndoRoundTrip, WithoutAnUndoGroupTheHostHearsOfEveryPropertyChange) {
  struct Case {
    const char* name;
    std::function<GXHANDLE(GXHANDLE m)> make;
    std::function<bool(GXHANDLE e)> edit;
  };
  const auto pline = [](GXHANDLE m) { return Pline(m, {{{0, 0, 0}}, {{10, 0, 0.5}}, {{10, 10, 0}}}, false); };
  const std::vector<Case> cases = {
      {"explode erasing the source", pline, [](GXHANDLE e) { return gxEntExplode(e, 0, 1) >= 1; }},
      {"split erasing the source", pline, [](GXHANDLE e) { return gxEntSplit(e, 3, 0, 1) != nullptr; }},
  };
  gxEventsEnable(1);
  ASSERT_NE(gxEventSetProc(135, &OnChanged, 0, nullptr), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GXHANDLE e = c.make(model);
    ASSERT_NE(e, nullptr);
    g_changed.clear();
    ASSERT_TRUE(c.edit(e));
    EXPECT_TRUE(std::any_of(g_changed.begin(), g_changed.end(), [&](const auto& p) { return p.first == e; }));
  }
  gxEventSetProc(135, nullptr, 0, nullptr);
}

std::vector<CommandRow> FillingCommandRows();
std::vector<CommandRow> DialogAndMenuCommandRows();
std::vector<int> EngineCommandIds();
const std::map<int, const char*>& OneShotsLeftOut();
std::vector<CommandRow> OneShotCommandRows();
std::vector<CommandRow> LayerSessionCommandRows();

// The tests a reason names in brackets, as "(ATest)" or "(ATest, AnotherTest)", or
// after what covers them, as "(what covers it: ATest, AnotherTest)".
std::vector<std::string> TestsNamedIn(const std::string& reason) {
  static const std::regex bracket(R"(\((?:[^():]*: )?([A-Z][A-Za-z0-9]{19,}(?:, [A-Z][A-Za-z0-9]{19,})*)\))");
  static const std::regex name(R"([A-Z][A-Za-z0-9]{19,})");
  std::vector<std::string> names;
  for (auto b = std::sregex_iterator(reason.begin(), reason.end(), bracket); b != std::sregex_iterator(); ++b) {
    const std::string inside = (*b)[1].str();
    for (auto n = std::sregex_iterator(inside.begin(), inside.end(), name); n != std::sregex_iterator(); ++n)
      names.push_back(n->str());
  }
  return names;
}

bool IsATestOfThisRun(const std::string& test) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j)
      if (test == suite.GetTestInfo(j)->name()) return true;
  }
  return false;
}

TEST_F(UndoRoundTrip, EveryExportAndCommandThatChangesADrawingUndoesAndRedoesExactly) {
  Dumper dumper;
  Tally tally;
  const auto rows = ExportRows();
  std::set<std::string> covered, names;
  for (const Row& row : rows) {
    for (const char* e : row.exports) covered.insert(e);
    names.insert(row.name);
    RunRow(row.name, row.op, row.prepare, folder, dumper, tally);
  }
  // The engine's commands, each started in a window as a host starts one.
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  const auto commands = CommandRows();
  std::set<int> commandIds;
  for (const CommandRow& c : commands) {
    commandIds.insert(c.id);
    RunRow(std::string("command ") + c.name, {}, {}, folder, dumper, tally, &host, cmdwin, &c);
  }
  for (const CommandRow& c : FillingCommandRows()) {
    commandIds.insert(c.id);
    RunRow(std::string("command ") + c.name, {}, {}, folder, dumper, tally, &host, cmdwin, &c);
  }
  for (const CommandRow& c : DialogAndMenuCommandRows()) {
    commandIds.insert(c.id);
    RunRow(std::string("command ") + c.name, {}, {}, folder, dumper, tally, &host, cmdwin, &c);
  }
  for (const CommandRow& c : OneShotCommandRows()) {
    commandIds.insert(c.id);
    RunRow(std::string("command ") + c.name, {}, {}, folder, dumper, tally, &host, cmdwin, &c);
  }
  for (const CommandRow& c : LayerSessionCommandRows()) {
    commandIds.insert(c.id);
    names.insert(std::string("command ") + c.name);
    RunRow(std::string("command ") + c.name, {}, {}, folder, dumper, tally, &host, cmdwin, &c);
  }
  for (const auto* list : {&OpenFaults(), &RowsWithoutUndo()})
    for (const auto& [name, reason] : *list)
      if (!names.count(name)) ADD_FAILURE() << name << " (" << reason << ") names no row of the table";
  for (const std::string& f : tally.faults) ADD_FAILURE() << f;
  for (const std::string& f : tally.openFaults) std::printf("left out, still wrong: %s\n", f.c_str());

  // Every registered command that edits a drawing is a row or left out with its reason.
  int commandsLeftOut = 0;
  const std::vector<int> engineCommands = EngineCommandIds();
  ASSERT_GT(engineCommands.size(), 100u) << "the engine's command table was not read";
  for (int id : engineCommands) {
    const bool named = LeftOutCommands().count(id) > 0 || OneShotsLeftOut().count(id) > 0;
    if (named) ++commandsLeftOut;
    if (!named && !commandIds.count(id)) ADD_FAILURE() << "command " << id << " is neither a row nor left out";
  }
  for (const auto* list : {&LeftOutCommands(), &OneShotsLeftOut()})
    for (const auto& [id, reason] : *list)
      if (std::find(engineCommands.begin(), engineCommands.end(), id) == engineCommands.end())
        ADD_FAILURE() << "command " << id << " is left out (" << reason << ") but is no registered command";
  // A reason that points at the tests covering what it leaves out points at tests
  // that exist: one renamed since would leave the reason unchecked.
  for (const auto* list : {&LeftOutCommands(), &OneShotsLeftOut()})
    for (const auto& [id, reason] : *list)
      for (const std::string& test : TestsNamedIn(reason))
        if (!IsATestOfThisRun(test)) ADD_FAILURE() << "command " << id << "'s reason names " << test << ", no test";

  for (const LeftOut& l : LeftOutExports())
    for (const std::string& test : TestsNamedIn(l.reason))
      if (!IsATestOfThisRun(test)) ADD_FAILURE() << l.pattern << "'s reason names " << test << ", no test";

  // Every export of the header is in the table or left out with its reason.
  const auto exports = HeaderExports();
  ASSERT_GT(exports.size(), 500u);
  int leftOut = 0;
  for (const std::string& name : exports) {
    if (covered.count(name)) continue;
    bool named = false;
    for (const LeftOut& l : LeftOutExports()) named = named || Matches(name, l.pattern);
    if (named) {
      ++leftOut;
    } else {
      ADD_FAILURE() << name << " is neither in the table nor left out with a reason";
    }
  }
  std::printf("undo round trips: %d operations, %d wrong, %d left out\n", tally.operations, tally.wrong,
              leftOut + commandsLeftOut + tally.open + tally.byContract);
  EXPECT_EQ(tally.wrong, 0);
}

// Chooses the item of the next popup menu of the window that has the id, from
// within the menu's own loop; `then` runs after the choice, from the event loop
// (it waits itself for what it needs, such as the command the item starts).
void ChooseFromNextMenu(QWidget* owner, int id, std::function<void()> then, int tries) {
  QTimer::singleShot(10, owner, [owner, id, then, tries] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      if (tries > 0) ChooseFromNextMenu(owner, id, then, tries - 1);
      return;
    }
    if (then) QTimer::singleShot(0, owner, then);
    for (QAction* a : menu->actions())
      if (a->data().toInt() == id) {
        menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    menu->close();  // no such item: the step then fails, and the test goes on
  });
}

// Presses the button of the next message box.
void AnswerNextBox(QWidget* owner, QMessageBox::StandardButton button, int tries = 1000) {
  QTimer::singleShot(10, owner, [owner, button, tries] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      if (tries > 0) AnswerNextBox(owner, button, tries - 1);
      return;
    }
    if (QAbstractButton* b = box->button(button)) b->click();
    else box->reject();
  });
}

// A line's two end grips, x and y each, rounded to a thousandth.
std::vector<double> LineEnds(GXHANDLE line) {
  std::vector<double> v(4);
  gxEntGetGrip(line, 0, &v[0], &v[1]);
  gxEntGetGrip(line, 1, &v[2], &v[3]);
  for (double& x : v) x = std::round(x * 1000) / 1000;
  return v;
}

// An operator selects a line, opens the menu on one of its grips and extends or
// turns the line there with a click: one undo step each, undone and redone exactly.
TEST_F(UndoRoundTrip, ALineEditedFromItsGripMenuIsOneUndoStep) {
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 50, 0);
  ASSERT_NE(line, nullptr);
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  const auto ends = [line] { return LineEnds(line); };
  struct Case {
    const char* what;
    int item;          // the menu item
    double gripX;      // the grip the menu is opened on, on the line's axis
    double x, y;       // the click that sets the line
    std::vector<double> after;
  };
  const Case cases[] = {
      {"Extend on the end grip", 32151, 50, 45, 60, {0, 0, 45, 0}},
      // The start turns about the end onto the click, which lies a line's length away.
      {"Rotate on the start grip", 32152, 0, 20, 40, {20, 40, 50, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(gxEntPutGrip(line, 0, 0, 0), 1);
    ASSERT_EQ(gxEntPutGrip(line, 1, 50, 0), 1);
    const std::vector<double> before = ends();
    CommandHost h(host, cmdwin, drawing);
    gxBlockSelectEnt(model, nullptr, 0);
    h.Click(10, 0);  // selects the line
    std::function<void()> click = [&] {
      if (gxPropGetHandle(h.window, 358) && !QApplication::activePopupWidget()) h.Click(c.x, c.y);
      else QTimer::singleShot(10, h.view, click);
    };
    ChooseFromNextMenu(h.view, c.item, click);
    // A command that refused or still waits ends the case.
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
      if (GXHANDLE running = gxPropGetHandle(h.window, 358)) gxCmdExit(running);
    });
    stop.start(5000);
    const QPoint p = h.At(c.gripX, 0);
    QTest::mouseMove(h.view, p);
    QTest::mouseClick(h.view, Qt::RightButton, Qt::NoModifier, p);
    stop.stop();
    EXPECT_EQ(gxPropGetHandle(h.window, 358), nullptr);
    const std::vector<double> after = ends();
    EXPECT_EQ(after, c.after);
    ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
    EXPECT_EQ(ends(), before);
    ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
    EXPECT_EQ(ends(), after);
  }
}

// The grip command edits only what a grip menu recorded for it: a host's start on
// a grip a click made current, or after a grip menu closed with another item or
// dismissed, is refused and leaves the line as it is.
TEST_F(UndoRoundTrip, AGripCommandStartedWithoutItsMenuIsRefusedAndChangesNothing) {
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 50, 0);
  ASSERT_NE(line, nullptr);
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  const auto ends = [line] { return LineEnds(line); };
  struct Case {
    const char* what;
    int item;  // chosen in the menu on the end grip; 0: no menu, -1: dismissed
    std::vector<double> after;
  };
  const Case cases[] = {
      {"no menu, the end grip clicked", 0, {0, 0, 50, 0}},
      {"menu closed with Rotate 90", 32154, {50, -50, 50, 0}},
      {"menu dismissed", -1, {0, 0, 50, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(gxEntPutGrip(line, 0, 0, 0), 1);
    ASSERT_EQ(gxEntPutGrip(line, 1, 50, 0), 1);
    CommandHost h(host, cmdwin, drawing);
    gxBlockSelectEnt(model, nullptr, 0);
    h.Click(10, 0);  // selects the line
    const QPoint p = h.At(50, 0);
    QTest::mouseMove(h.view, p);
    if (c.item == 0) {
      h.Click(50, 0);  // the end grip current
    } else {
      ChooseFromNextMenu(h.view, c.item);
      QTest::mouseClick(h.view, Qt::RightButton, Qt::NoModifier, p);
    }
    ASSERT_EQ(ends(), c.after);
    // A command that started anyway is ended, and the line shows what it did.
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
      if (GXHANDLE running = gxPropGetHandle(h.window, 358)) gxCmdExit(running);
    });
    stop.start(200);
    for (int mode : {32151, 32152}) {
      std::function<void()> click = [&] {
        if (gxPropGetHandle(h.window, 358)) h.Click(45, 60);
      };
      QTimer::singleShot(50, h.view, click);
      // The window knows the command (1); its start refuses, and the click meant
      // for it finds none waiting.
      gxWndExeCommand(h.window, 29999, mode);
      EXPECT_EQ(gxPropGetHandle(h.window, 358), nullptr) << mode;
      EXPECT_EQ(ends(), c.after) << mode;
    }
    stop.stop();
    QApplication::processEvents();
  }
}

// An operator edits a block from its reference's menu, sets its base point from the
// block's menu and closes it keeping the references where they were ("No" to the
// question): the window's undo takes back first the references' move, then the
// base point, and redo brings both again.
TEST_F(UndoRoundTrip, LeavingABlockEditThatKeepsTheReferencesInPlaceIsAStepOfItsOwn) {
  GXHANDLE part = gxDrwAddBlock(drawing, u"Part", 0, 0);
  ASSERT_NE(part, nullptr);
  gxBlockAddLine(part, 0, 0, 5, 5);
  GXHANDLE ref = gxBlockAddBlockRef(model, part, 150, 0, 1, 0);
  ASSERT_NE(ref, nullptr);
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  {
    CommandHost h(host, cmdwin, drawing);
    ASSERT_NE(h.view, nullptr);
    const auto rightClick = [&](double x, double y) {
      const QPoint p = h.At(x, y);
      QTest::mouseMove(h.view, p);
      QTest::mouseClick(h.view, Qt::RightButton, Qt::NoModifier, p);
    };
    h.Click(152, 2);  // selects the reference
    ChooseFromNextMenu(h.view, 32191);  // "Edit block"
    rightClick(152, 2);
    ASSERT_EQ(gxPropGetHandle(h.window, 323), part) << "the window edits the block";
    // The block's base point from its menu, typed once the command asks for it. A
    // command still waiting when the test goes on is ended.
    std::function<void()> typeBasePoint = [&] {
      if (gxPropGetHandle(h.window, 358) && !QApplication::activePopupWidget()) h.Type("4,-3");
      else QTimer::singleShot(10, h.view, typeBasePoint);
    };
    ChooseFromNextMenu(h.view, 320, typeBasePoint);
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
      if (GXHANDLE running = gxPropGetHandle(h.window, 358)) gxCmdExit(running);
    });
    stop.start(5000);
    rightClick(4, 1);
    stop.stop();
    EXPECT_DOUBLE_EQ(gxPropGetFloat(part, 4801), 4);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(part, 4802), -3);
    // "Close block", and "No": the references keep their place on the drawing.
    ChooseFromNextMenu(h.view, 319, [&h] { AnswerNextBox(h.view, QMessageBox::No); });
    rightClick(4, 1);
    ASSERT_EQ(gxPropGetHandle(h.window, 323), model);
  }
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5532), 154);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5533), -3);

  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5532), 150) << "the first undo takes the references' move back";
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5533), 0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(part, 4801), 4);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(part, 4801), 0) << "the second the base point";
  EXPECT_DOUBLE_EQ(gxPropGetFloat(part, 4802), 0);
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(part, 4801), 4);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5532), 154);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5533), -3);
}

// An erased entity is still held: undo or redo can make it live again. A record
// that only erased entities name stays until they are gone, so that the entity
// that comes back names a record of the drawing. Each case leaves a line on the
// layer erased, deletes the layer outside an undo group, then brings the line back.
TEST_F(UndoRoundTrip, ARecordOnlyAnErasedEntityNamesIsNotDeleted) {
  struct Case {
    const char* name;
    // Leaves an erased line on the layer (in the model or in block "Part"); the line.
    std::function<GXHANDLE(GXHANDLE d, GXHANDLE m, GXHANDLE part, GXHANDLE layer)> erase;
    // Brings the line back.
    std::function<bool(GXHANDLE d)> bringBack;
  };
  const std::vector<Case> cases = {
      {"erase, then undo", [](GXHANDLE d, GXHANDLE m, GXHANDLE, GXHANDLE layer) {
         GXHANDLE h = gxBlockAddLine(m, 0, 0, 10, 0);
         gxPropPutHandle(h, 5020, layer);
         gxDrwUndoRecord(d, 0);
         gxEntErase(h, 1);
         gxDrwUndoRecord(d, 1);
         return h;
       },
       [](GXHANDLE d) { return gxDrwUndo(d, 0) == 1; }},
      {"undo of the add, then redo", [](GXHANDLE d, GXHANDLE m, GXHANDLE, GXHANDLE layer) {
         gxPropPutHandle(d, 3051, layer);
         gxDrwUndoRecord(d, 0);
         GXHANDLE h = gxBlockAddLine(m, 0, 0, 10, 0);
         gxDrwUndoRecord(d, 1);
         gxDrwUndo(d, 0);
         gxPropPutHandle(d, 3051, gxDrwGetObjectByName(d, 1, u"0"));
         return h;
       },
       [](GXHANDLE d) { return gxDrwUndo(d, 1) == 1; }},
      {"refill of the line's block, then undo", [](GXHANDLE d, GXHANDLE, GXHANDLE part, GXHANDLE layer) {
         GXHANDLE h = gxBlockAddLine(part, 0, 0, 10, 0);
         gxPropPutHandle(h, 5020, layer);
         GXHANDLE src = gxCreateDrawing();
         gxBlockAddLine(gxDrwAddBlock(src, u"Part", 0, 0), 0, 0, 3, 3);
         gxDrwUndoRecord(d, 0);
         const bool refilled = gxDrwAddBlockFromDrw(d, u"Part", src, 1, nullptr) == part;
         gxDrwUndoRecord(d, 1);
         gxDeleteDrawing(src);
         return refilled ? h : nullptr;
       },
       [](GXHANDLE d) { return gxDrwUndo(d, 0) == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE m = gxDrwGetFirstObject(d, 10);
    GXHANDLE part = gxDrwAddBlock(d, u"Part", 0, 0);
    GXHANDLE layer = gxDrwAddLayer(d, u"L", u"1", nullptr, 0);
    ASSERT_NE(layer, nullptr);
    GXHANDLE h = c.erase(d, m, part, layer);
    ASSERT_NE(h, nullptr);
    // A delete that went through would free the layer the line comes back with.
    if (gxDrwDeleteObject(d, layer) != 0) {
      ADD_FAILURE() << "the layer only an erased line names was deleted";
      gxDeleteDrawing(d);
      continue;
    }
    EXPECT_EQ(gxDrwGetObjectByName(d, 1, u"L"), layer);
    ASSERT_TRUE(c.bringBack(d));
    EXPECT_EQ(gxPropGetHandle(h, 5020), layer);
    EXPECT_EQ(gxPropGetStr2(h, 5020), 1);
    EXPECT_EQ(gxPropGetStr2(layer, 4101), 1);
    const std::u16string file = (folder / "erased-user.vxl").u16string();
    EXPECT_EQ(gxDrwSave(d, file.c_str(), 0, nullptr), 1);
    gxDeleteDrawing(d);
  }
}

// A shape's parts name records of their own (a part copied from another drawing
// brings its layer, line types and filling): none of them may be deleted, nor
// taken out by the undo of another part's add, while a part names it.
TEST_F(UndoRoundTrip, ARecordAShapePartNamesStaysInItsTable) {
  const std::vector<std::pair<int, const char16_t*>> records = {
      {1, u"Foreign"}, {2, u"ForeignDash"}, {9, u"ForeignFill"}};
  const auto check = [&](GXHANDLE d, GXHANDLE shape) {
    for (const auto& [kind, name] : records) {
      SCOPED_TRACE(Narrow(name));
      EXPECT_NE(gxDrwGetObjectByName(d, kind, name), nullptr);
    }
    EXPECT_EQ(gxEntUpdate(shape), 1);
    const std::u16string file = (folder / "shape-parts.vxl").u16string();
    EXPECT_EQ(gxDrwSave(d, file.c_str(), 0, nullptr), 1);
  };
  {
    SCOPED_TRACE("delete");
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE shape = gxBlockAddShape(gxDrwGetFirstObject(d, 10));
    ForeignCircle other;
    ASSERT_EQ(gxShapeAddEnt(shape, other.circle, 0), 1);
    for (const auto& [kind, name] : records) {
      SCOPED_TRACE(Narrow(name));
      GXHANDLE r = gxDrwGetObjectByName(d, kind, name);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(gxDrwDeleteObject(d, r), 0);
    }
    check(d, shape);
    gxDeleteDrawing(d);
  }
  {
    SCOPED_TRACE("undo of another part's add");
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE m = gxDrwGetFirstObject(d, 10);
    GXHANDLE first = gxBlockAddShape(m);
    ForeignCircle other;
    gxDrwUndoRecord(d, 0);
    ASSERT_EQ(gxShapeAddEnt(first, other.circle, 0), 1);
    gxDrwUndoRecord(d, 1);
    // Found by name, not copied: after the undo only the second shape's part names them.
    GXHANDLE second = gxBlockAddShape(m);
    ForeignCircle another;
    ASSERT_EQ(gxShapeAddEnt(second, another.circle, 0), 1);
    ASSERT_EQ(gxDrwUndo(d, 0), 1);
    check(d, second);
    ASSERT_EQ(gxDrwUndo(d, 1), 1);
    check(d, first);
    gxDeleteDrawing(d);
  }
}

// A record that only an erased entity of a block undo or redo holds out of its
// table names stays: redo puts the block back with the entity as it was.
TEST_F(UndoRoundTrip, ARecordAnEntityOfAHeldBlockNamesIsNotDeleted) {
  struct Case {
    const char* name;
    int kind;  // of the record the held block's entity names
    // Makes block "B" with one entity naming `record` in an undo group, then undoes
    // the group (the entity erased, B held by redo); the entity.
    std::function<GXHANDLE(GXHANDLE d, GXHANDLE record)> hold;
    // Whether the entity, back with its block, names the record.
    std::function<bool(GXHANDLE e, GXHANDLE record)> names;
  };
  const std::vector<Case> cases = {
      {"the layer of a line", 1,
       [](GXHANDLE d, GXHANDLE layer) {
         gxPropPutHandle(d, 3051, layer);
         gxDrwUndoRecord(d, 0);
         GXHANDLE b = gxDrwAddBlock(d, u"B", 0, 0);
         GXHANDLE h = gxBlockAddLine(b, 0, 0, 10, 0);
         gxDrwUndoRecord(d, 1);
         gxDrwUndo(d, 0);
         gxPropPutHandle(d, 3051, gxDrwGetObjectByName(d, 1, u"0"));
         return h;
       },
       [](GXHANDLE e, GXHANDLE layer) { return gxPropGetHandle(e, 5020) == layer; }},
      {"the block of a reference", 10,
       [](GXHANDLE d, GXHANDLE part) {
         gxDrwUndoRecord(d, 0);
         GXHANDLE b = gxDrwAddBlock(d, u"B", 0, 0);
         GXHANDLE r = gxBlockAddBlockRef(b, part, 1, 1, 1, 0);
         gxDrwUndoRecord(d, 1);
         gxDrwUndo(d, 0);
         return r;
       },
       [](GXHANDLE e, GXHANDLE part) { return gxPropGetHandle(e, 5531) == part; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE record = c.kind == 1 ? gxDrwAddLayer(d, u"L", u"1", nullptr, 0) : gxDrwAddBlock(d, u"Part", 0, 0);
    ASSERT_NE(record, nullptr);
    if (c.kind == 10) gxBlockAddLine(record, 0, 0, 5, 5);
    GXHANDLE e = c.hold(d, record);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(gxDrwGetObjectByName(d, 10, u"B"), nullptr) << "undo left the block in its table";
    if (gxDrwDeleteObject(d, record) != 0) {
      ADD_FAILURE() << "a record the held block's entity names was deleted";
      gxDeleteDrawing(d);
      continue;
    }
    ASSERT_EQ(gxDrwUndo(d, 1), 1);
    ASSERT_NE(gxDrwGetObjectByName(d, 10, u"B"), nullptr);
    EXPECT_EQ(gxPropGetBool(e, 5031), 0);
    EXPECT_TRUE(c.names(e, record));
    EXPECT_EQ(gxEntUpdate(e), 1);
    const std::u16string file = (folder / "held-block-user.vxl").u16string();
    EXPECT_EQ(gxDrwSave(d, file.c_str(), 0, nullptr), 1);
    gxDeleteDrawing(d);
  }
}

// A record that a record undo holds names (a record out of its table, or the data
// before or after a record's change) stays while undo or redo can bring that back.
TEST_F(UndoRoundTrip, ARecordThatDataUndoHoldsNamesIsNotDeleted) {
  struct Case {
    const char* name;
    int kind;  // of the named record: 2 line type, 10 block
    // Leaves the named record `r` named only by what undo or redo holds.
    std::function<void(GXHANDLE d, GXHANDLE r)> hold;
    // Brings back what names it; whether it names `r` again.
    std::function<bool(GXHANDLE d, GXHANDLE r)> bringBack;
  };
  const std::vector<Case> cases = {
      {"a multi-line style line taken away by undo", 2,
       [](GXHANDLE d, GXHANDLE t) {
         GXHANDLE style = gxDrwAddMlineStyle(d, u"S");
         gxDrwUndoRecord(d, 0);
         gxMLStyleAddLine(style, 1.0, u"1", t);
         gxDrwUndoRecord(d, 1);
         gxDrwUndo(d, 0);
       },
       // The save below writes the style's line with its line type.
       [](GXHANDLE d, GXHANDLE t) { return gxDrwUndo(d, 1) == 1 && t != nullptr; }},
      {"a layer's line type put in a group and undone", 2,
       [](GXHANDLE d, GXHANDLE t) {
         GXHANDLE layer = gxDrwAddLayer(d, u"L", u"1", nullptr, 0);
         gxDrwUndoRecord(d, 0);
         gxPropPutHandle(layer, 4111, t);
         gxDrwUndoRecord(d, 1);
         gxDrwUndo(d, 0);
       },
       [](GXHANDLE d, GXHANDLE t) {
         return gxDrwUndo(d, 1) == 1 && gxPropGetHandle(gxDrwGetObjectByName(d, 1, u"L"), 4111) == t;
       }},
      {"a layer added in a group and undone", 2,
       [](GXHANDLE d, GXHANDLE t) {
         gxDrwUndoRecord(d, 0);
         gxDrwAddLayer(d, u"L", u"1", t, 0);
         gxDrwUndoRecord(d, 1);
         gxDrwUndo(d, 0);
       },
       [](GXHANDLE d, GXHANDLE t) {
         return gxDrwUndo(d, 1) == 1 && gxPropGetHandle(gxDrwGetObjectByName(d, 1, u"L"), 4111) == t;
       }},
      {"a point style added in a group and undone", 10,
       [](GXHANDLE d, GXHANDLE b) {
         gxDrwUndoRecord(d, 0);
         gxDrwAddPntStyle(d, u"P", b, 1, nullptr, 1, 1);
         gxDrwUndoRecord(d, 1);
         gxDrwUndo(d, 0);
       },
       [](GXHANDLE d, GXHANDLE b) {
         return gxDrwUndo(d, 1) == 1 && gxDrwGetObjectByName(d, 5, u"P") != nullptr && b != nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE r = c.kind == 2 ? gxDrwAddLinetype(d, u"Dash", u"A,2,-1") : gxDrwAddBlock(d, u"Mark", 0, 0);
    ASSERT_NE(r, nullptr);
    if (c.kind == 10) gxBlockAddLine(r, 0, 0, 1, 1);
    c.hold(d, r);
    if (gxDrwDeleteObject(d, r) != 0) {
      ADD_FAILURE() << "a record named by data undo holds was deleted";
      gxDeleteDrawing(d);
      continue;
    }
    EXPECT_EQ(gxDrwGetObjectByName(d, c.kind, c.kind == 2 ? u"Dash" : u"Mark"), r);
    EXPECT_TRUE(c.bringBack(d, r));
    const std::u16string file = (folder / "held-data-user.vxl").u16string();
    EXPECT_EQ(gxDrwSave(d, file.c_str(), 0, nullptr), 1);
    gxDeleteDrawing(d);
  }
}

// A record deleted inside an undo group while an erased entity names it is held by
// undo, out of its table: the entity cannot be brought back by hand, only by the
// undo that brings the record back first.
TEST_F(UndoRoundTrip, AnEntityNamingARecordOutOfItsTableIsNotUnerased) {
  struct Case {
    const char* name;
    int kind;
    // Brings the erased entity back by hand.
    std::function<void(GXHANDLE e)> unerase;
  };
  const std::vector<Case> cases = {
      {"a reference, by unerase", 10, [](GXHANDLE e) { EXPECT_EQ(gxEntErase(e, 0), 0); }},
      {"a reference, by making it not erasable", 10, [](GXHANDLE e) { gxPropPutBool(e, 5032, 1); }},
      {"a line on a layer, by unerase", 1, [](GXHANDLE e) { EXPECT_EQ(gxEntErase(e, 0), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE m = gxDrwGetFirstObject(d, 10);
    GXHANDLE record = nullptr, e = nullptr;
    if (c.kind == 10) {
      record = gxDrwAddBlock(d, u"Part", 0, 0);
      gxBlockAddLine(record, 0, 0, 5, 5);
      e = gxBlockAddBlockRef(m, record, 10, 10, 1, 0);
    } else {
      record = gxDrwAddLayer(d, u"L", u"1", nullptr, 0);
      e = gxBlockAddLine(m, 0, 0, 10, 0);
      gxPropPutHandle(e, 5020, record);
    }
    ASSERT_TRUE(record && e);
    const char16_t* name = c.kind == 10 ? u"Part" : u"L";
    gxDrwUndoRecord(d, 0);
    gxEntErase(e, 1);
    const int deleted = gxDrwDeleteObject(d, record);
    gxDrwUndoRecord(d, 1);
    if (deleted == 1) {
      ASSERT_EQ(gxDrwGetObjectByName(d, c.kind, name), nullptr);
      c.unerase(e);
      EXPECT_EQ(gxPropGetBool(e, 5031), 1) << "an entity naming a record in no table came back";
      // Undo brings the record back first, then the entity.
      ASSERT_EQ(gxDrwUndo(d, 0), 1);
    } else {
      gxEntErase(e, 0);
    }
    EXPECT_EQ(gxDrwGetObjectByName(d, c.kind, name), record);
    EXPECT_EQ(gxPropGetBool(e, 5031), 0);
    EXPECT_EQ(gxPropGetHandle(e, c.kind == 10 ? 5531 : 5020), record);
    const std::u16string file = (folder / "unerase-out.vxl").u16string();
    EXPECT_EQ(gxDrwSave(d, file.c_str(), 0, nullptr), 1);
    gxDeleteDrawing(d);
  }
}

// A put of a block record's own data (base point, description) inside an undo
// group is one step: undo takes back that put, not an older step.
TEST_F(UndoRoundTrip, APutOfABlocksDataIsOneUndoStep) {
  struct Case {
    int id;
    bool text;
  };
  for (const Case& c : {Case{4801, false}, Case{4802, false}, Case{4003, true}}) {
    SCOPED_TRACE(c.id);
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE m = gxDrwGetFirstObject(d, 10);
    GXHANDLE part = gxDrwAddBlock(d, u"Part", 1, 2);
    gxPropPutStr(part, 4003, u"old");
    gxDrwUndoRecord(d, 0);
    GXHANDLE line = gxBlockAddLine(m, 0, 0, 1, 1);
    gxDrwUndoRecord(d, 1);
    const auto value = [&] {
      return c.text ? Narrow(gxPropGetStr(part, c.id)) : std::to_string(gxPropGetFloat(part, c.id));
    };
    const std::string before = value();
    gxDrwUndoRecord(d, 0);
    ASSERT_EQ(c.text ? gxPropPutStr(part, c.id, u"new") : gxPropPutFloat(part, c.id, 5), 1);
    gxDrwUndoRecord(d, 1);
    const std::string after = value();
    ASSERT_NE(before, after);
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(gxDrwUndo(d, 0), 1);
      EXPECT_EQ(value(), before);
      EXPECT_EQ(gxPropGetBool(line, 5031), 0) << "undo took back the older step";
      ASSERT_EQ(gxDrwUndo(d, 1), 1);
      EXPECT_EQ(value(), after);
    }
    gxDeleteDrawing(d);
  }
}


// ---- Rows of the drawing's limits, refills and the image, layout and view exports ---

// A drawing with a block "Part" of one circle, the name of the scene's block.
struct RefillSource {
  RefillSource() { gxBlockAddCircle(gxDrwAddBlock(drawing, u"Part", 0, 0), 1, 1, 2, 0); }
  ~RefillSource() { gxDeleteDrawing(drawing); }
  GXHANDLE drawing = gxCreateDrawing();
};

// The middle vertex of the curve the Bezier row makes.
GXHANDLE g_bezierVertex = nullptr;

std::vector<Row> MoreExportRows() {
  using S = Scene;
  return {
      {"limits set", {"gxDrwSetLimits"}, [](S& s) { return gxDrwSetLimits(s.drawing, 10, 20, 0, 5) == 1; }},
      {"limits cleared", {"gxDrwSetLimits"}, [](S& s) { return gxDrwSetLimits(s.drawing, 0, 0, 0, 5) == 1; }},
      {"refill a block holding an entity that is not erasable", {"gxDrwAddBlockFromDrw"},
       [](S& s) {
         RefillSource source;
         return gxDrwAddBlockFromDrw(s.drawing, u"Part", source.drawing, 1, nullptr) == s.part;
       },
       [](S& s) { gxPropPutBool(gxBlockGetFirstEnt(s.part), 5032, 1); }},
      {"image grey scale", {"gxImageProc"},
       [](S& s) {
         gxImageProc(gxDrwGetObjectByName(s.drawing, 6, u"FilePic"), 1);  // answers 0 whatever it did
         return true;
       },
       [](S& s) {
         const std::u16string file = PictureFile(s);
         if (!file.empty()) gxDrwAddImage(s.drawing, u"FilePic", file.c_str());
       }},
      {"image mirrored", {"gxImageProc"},
       [](S& s) {
         gxImageProc(s.image, 2);
         return true;
       }},
      {"image turned over", {"gxImageProc"},
       [](S& s) {
         gxImageProc(s.image, 4);
         return true;
       }},
      {"image copied from a quadrilateral", {"gxImageCopyQuad"},
       [](S& s) {
         GXHANDLE source = gxDrwGetObjectByName(s.drawing, 6, u"FilePic");
         return source && gxImageCopyQuad(s.image, source, 3, 3, 0, 0, 2, 0, 2, 2, 0, 2) == 1;
       },
       [](S& s) {
         const std::u16string file = PictureFile(s);
         if (!file.empty()) gxDrwAddImage(s.drawing, u"FilePic", file.c_str());
       }},
      {"image loaded from a file", {"gxImageLoad"},
       [](S& s) {
         // The same picture with its first pixel another colour, in a file of its own.
         const std::u16string file = PictureFile(s);
         std::ifstream in(s.folder / "picture.bmp", std::ios::binary);
         std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         if (file.empty() || bytes.size() < 58) return false;
         bytes[54] = static_cast<char>(77);
         std::ofstream(s.folder / "other.bmp", std::ios::binary) << bytes;
         GXHANDLE picture = gxDrwGetObjectByName(s.drawing, 6, u"FilePic");
         return picture && gxImageLoad(picture, (s.folder / "other.bmp").u16string().c_str(), nullptr) == 1;
       },
       [](S& s) {
         const std::u16string file = PictureFile(s);
         if (!file.empty()) gxDrwAddImage(s.drawing, u"FilePic", file.c_str());
       }},
      {"viewport view", {"gxVportSetView"}, [](S& s) { return gxVportSetView(s.extra, 10, 20, 2, 0.5) == 1; },
       [](S& s) {
         s.extra = gxBlockAddViewport(gxDrwGetFirstObject(s.drawing, 11), 0, 0, 50, 50, 0, 0, 1, 0);
       }},
      {"bezier handle", {"gxBezierSetVerPrm"},
       [](S& s) { return gxBezierSetVerPrm(s.extra, g_bezierVertex, 1, 5, 0.5) == 1; },
       [](S& s) {
         s.extra = gxBlockAddBezier(s.model);
         gxBezierAddVer(s.extra, nullptr, 0, 400);
         g_bezierVertex = gxBezierAddVer(s.extra, nullptr, 20, 420);
         gxBezierAddVer(s.extra, nullptr, 40, 400);
         gxBezierEnd(s.extra);
       }},
  };
}

// The limits read back through the drawing's properties, which only gxDrwSetLimits
// sets; inside an undo group a change is one step, outside one it is none.
TEST_F(UndoRoundTrip, LimitsReadBackAndUndoAsOneStep) {
  const auto limits = [&] {
    std::string out;
    for (int id = 3201; id <= 3204; ++id) out += std::to_string(gxPropGetFloat(drawing, id)) + " ";
    return out + std::to_string(gxPropGetBool(drawing, 3205));
  };
  const std::string off = limits();
  EXPECT_EQ(gxDrwSetLimits(drawing, 50, 20, 10, 40), 1);
  const std::string first = limits();
  EXPECT_EQ(first, "10.000000 20.000000 50.000000 40.000000 1");
  EXPECT_EQ(gxPropPutFloat(drawing, 3201, 0), 0) << "the limits are set by gxDrwSetLimits only";
  EXPECT_EQ(limits(), first);
  EXPECT_EQ(gxDrwUndo(drawing, 0), 0) << "a change outside an undo group is no step";
  gxDrwUndoRecord(drawing, 0);
  ASSERT_EQ(gxDrwSetLimits(drawing, 0, 0, 0, 5), 1);
  gxDrwUndoRecord(drawing, 1);
  EXPECT_EQ(limits(), off);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(limits(), first);
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(limits(), off);
}

// What the host hears: each event of the refill with the type of its entity.
std::vector<std::pair<int, int>> g_refillEvents;
void OnRefillAdded(GXHANDLE r) { g_refillEvents.emplace_back(132, gxPropGetInt(gxPropGetHandle(r, 12007), 5030)); }
void OnRefillProp(GXHANDLE r) { g_refillEvents.emplace_back(135, gxPropGetInt(gxPropGetHandle(r, 12007), 5030)); }
void OnRefillErased(GXHANDLE r) { g_refillEvents.emplace_back(140, gxPropGetInt(gxPropGetHandle(r, 12007), 5030)); }

// A refill recorded for undo leaves the block as one that is not: the old entities
// go whatever their not-erasable flag, and the host hears the same events. Undo
// gives the old entities back with their flag.
TEST_F(UndoRoundTrip, ARecordedRefillLeavesTheBlockAndTellsTheHostAsAnUnrecordedOne) {
  struct Outcome {
    std::vector<int> live;  // types of the block's entities that are not erased
    std::vector<std::pair<int, int>> events;
  };
  gxEventsEnable(1);
  ASSERT_NE(gxEventSetProc(132, &OnRefillAdded, 0, nullptr), nullptr);
  ASSERT_NE(gxEventSetProc(135, &OnRefillProp, 0, nullptr), nullptr);
  ASSERT_NE(gxEventSetProc(140, &OnRefillErased, 0, nullptr), nullptr);
  const auto refill = [](bool recorded) {
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE part = gxDrwAddBlock(d, u"Part", 0, 0);
    GXHANDLE kept = gxBlockAddLine(part, 0, 0, 5, 5);
    gxBlockAddArc(part, 0, 0, 3, 0, 1);
    gxPropPutBool(kept, 5032, 1);
    gxBlockAddBlockRef(gxDrwGetFirstObject(d, 10), part, 10, 10, 1, 0);
    RefillSource source;
    Outcome out;
    g_refillEvents.clear();
    if (recorded) gxDrwUndoRecord(d, 0);
    EXPECT_EQ(gxDrwAddBlockFromDrw(d, u"Part", source.drawing, 1, nullptr), part);
    if (recorded) gxDrwUndoRecord(d, 1);
    out.events = g_refillEvents;
    for (GXHANDLE e = gxBlockGetFirstEnt(part); e; e = gxBlockGetNextEnt(part, e))
      if (!gxPropGetBool(e, 5031)) out.live.push_back(gxPropGetInt(e, 5030));
    if (recorded) {
      EXPECT_EQ(gxDrwUndo(d, 0), 1);
      EXPECT_EQ(gxPropGetBool(kept, 5031), 0) << "undo gives the old line back";
      EXPECT_EQ(gxPropGetBool(kept, 5032), 1) << "and its not-erasable flag";
      EXPECT_EQ(gxDrwUndo(d, 1), 1);
      EXPECT_EQ(gxPropGetBool(kept, 5031), 1) << "redo takes it out again";
    }
    gxDeleteDrawing(d);
    return out;
  };
  const Outcome unrecorded = refill(false);
  const Outcome recorded = refill(true);
  gxEventSetProc(132, nullptr, 0, nullptr);
  gxEventSetProc(135, nullptr, 0, nullptr);
  gxEventSetProc(140, nullptr, 0, nullptr);
  EXPECT_EQ(unrecorded.live, std::vector<int>{103}) << "the unrecorded refill leaves the source's circle";
  EXPECT_EQ(recorded.live, unrecorded.live);
  EXPECT_EQ(recorded.events, unrecorded.events);
}
}  // namespace

// A pixel or palette put changes a picture read from a file in place: the record
// still names that file, so a later load of another file reads the new file, and
// undo and redo of the put give back its pixels exactly.
TEST_F(UndoRoundTrip, APixelPutLeavesAPictureFromAFileLinkedToItsFile) {
  Scene s;
  s.folder = folder;
  const std::u16string first = PictureFile(s);
  ASSERT_FALSE(first.empty());
  // The same picture with its first pixel (blue, green, red) = (77, 0, 255).
  std::ifstream in(folder / "picture.bmp", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 58u);
  bytes[54] = static_cast<char>(77);
  const std::u16string second = (folder / "second.bmp").u16string();
  std::ofstream(folder / "second.bmp", std::ios::binary) << bytes;
  const auto pixel = [](GXHANDLE image, int column) {
    int r = -1, g = -1, b = -1;
    gxImageGetPixelRGB(image, column, 0, &r, &g, &b);
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
  };
  struct Case {
    const char* name;
    std::function<int(GXHANDLE)> put;
    bool undone;  // the put undone before the load
  };
  const std::vector<Case> cases = {
      {"a pixel colour", [](GXHANDLE image) { return gxImageSetPixelRGB(image, 0, 0, 1, 2, 3); }, false},
      {"a pixel colour undone", [](GXHANDLE image) { return gxImageSetPixelRGB(image, 0, 0, 1, 2, 3); }, true},
      {"a mirror", [](GXHANDLE image) { return gxImageProc(image, 2) == 0 ? 1 : 0; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE image = gxDrwAddImage(d, u"P", first.c_str());
    ASSERT_NE(image, nullptr);
    const std::string was = pixel(image, 0) + " " + pixel(image, 1);
    ASSERT_EQ(was, "255,0,0 0,255,0");
    gxDrwUndoRecord(d, 0);
    ASSERT_EQ(c.put(image), 1);
    gxDrwUndoRecord(d, 1);
    const std::string edited = pixel(image, 0) + " " + pixel(image, 1);
    ASSERT_NE(edited, was);
    ASSERT_EQ(gxDrwUndo(d, 0), 1);
    EXPECT_EQ(pixel(image, 0) + " " + pixel(image, 1), was);
    if (!c.undone) {
      ASSERT_EQ(gxDrwUndo(d, 1), 1);
      EXPECT_EQ(pixel(image, 0) + " " + pixel(image, 1), edited);
    }
    // The load reads the file it is given, not the pixels the drawing had.
    ASSERT_EQ(gxImageLoad(image, second.c_str(), nullptr), 1);
    EXPECT_EQ(pixel(image, 0), "255,0,77");
    EXPECT_EQ(pixel(image, 1), "0,255,0");
    gxDeleteDrawing(d);
  }
}

// An image record goes with its references only when nothing can bring one back:
// outside an undo group, while the undo list holds a step (a reference erased in
// it, or a block undo took away holding one), the delete is refused, so undo and
// redo never give back a reference naming a freed image. With the list empty the
// references go with the image; one that cannot be erased keeps it.
TEST_F(UndoRoundTrip, AnImageIsDeletedOnlyWhenNothingCanBringBackAReferenceToIt) {
  struct Case {
    const char* name;
    // Makes the drawing's state before the delete; the reference to watch.
    std::function<GXHANDLE(GXHANDLE d, GXHANDLE m, GXHANDLE image)> before;
    int deleted;
    // After the delete: undo or redo, and whether the reference names the image.
    std::function<void(GXHANDLE d)> after;
  };
  const auto ref = [](GXHANDLE block, GXHANDLE image) { return gxBlockAddImageRef(block, image, 0, 0, 10, 10, 0); };
  const std::vector<Case> cases = {
      {"a reference erased in a group on the undo list",
       [&](GXHANDLE d, GXHANDLE m, GXHANDLE image) {
         GXHANDLE r = ref(m, image);
         gxDrwUndoRecord(d, 0);
         gxEntErase(r, 1);
         gxDrwUndoRecord(d, 1);
         return r;
       },
       0, [](GXHANDLE d) { EXPECT_EQ(gxDrwUndo(d, 0), 1); }},
      {"a reference in a block undo holds",
       [&](GXHANDLE d, GXHANDLE, GXHANDLE image) {
         gxDrwUndoRecord(d, 0);
         GXHANDLE b = gxDrwAddBlock(d, u"Sheet", 0, 0);
         GXHANDLE r = ref(b, image);
         gxDrwUndoRecord(d, 1);
         gxDrwUndo(d, 0);
         return r;
       },
       0, [](GXHANDLE d) { EXPECT_EQ(gxDrwUndo(d, 1), 1); }},
      {"a shown reference while the undo list holds its add",
       [&](GXHANDLE d, GXHANDLE m, GXHANDLE image) {
         gxDrwUndoRecord(d, 0);
         GXHANDLE r = ref(m, image);
         gxDrwUndoRecord(d, 1);
         return r;
       },
       0, [](GXHANDLE d) { EXPECT_EQ(gxDrwUndo(d, 0), 1); EXPECT_EQ(gxDrwUndo(d, 1), 1); }},
      {"a reference that cannot be erased",
       [&](GXHANDLE, GXHANDLE m, GXHANDLE image) {
         GXHANDLE r = ref(m, image);
         gxPropPutBool(r, 5032, 1);
         return r;
       },
       0, [](GXHANDLE) {}},
      {"a shown reference with the undo list empty", [&](GXHANDLE, GXHANDLE m, GXHANDLE image) { return ref(m, image); },
       1, [](GXHANDLE) {}},
      {"an erased reference with the undo list empty",
       [&](GXHANDLE d, GXHANDLE m, GXHANDLE image) {
         GXHANDLE r = ref(m, image);
         gxDrwUndoRecord(d, 0);
         gxEntErase(r, 1);
         gxDrwUndoRecord(d, 1);
         gxDrwUndoRecord(d, 2);
         return r;
       },
       1, [](GXHANDLE) {}},
  };
  const unsigned char pixels[8] = {1, 2, 0, 0, 3, 4, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE m = gxDrwGetFirstObject(d, 10);
    GXHANDLE image = gxDrwAddImage2(d, u"Pic", 2, 2, 8, pixels, sizeof pixels);
    ASSERT_NE(image, nullptr);
    GXHANDLE r = c.before(d, m, image);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(gxDrwDeleteObject(d, image), c.deleted);
    c.after(d);
    if (c.deleted == 0) {
      EXPECT_EQ(gxDrwGetObjectByName(d, 6, u"Pic"), image);
      EXPECT_EQ(gxPropGetHandle(r, 5551), image);
      EXPECT_EQ(gxPropGetBool(r, 5031), 0);
    } else {
      EXPECT_EQ(gxDrwGetObjectByName(d, 6, u"Pic"), nullptr);
      // The reference went with the image: model space holds nothing.
      EXPECT_EQ(gxBlockGetFirstEnt(m), nullptr);
    }
    // Whatever undo and redo can still do reads no freed image.
    while (gxDrwUndo(d, 0) == 1) {
    }
    while (gxDrwUndo(d, 1) == 1) {
    }
    const std::u16string file = (folder / "image-delete.vxl").u16string();
    EXPECT_EQ(gxDrwSave(d, file.c_str(), 0, nullptr), 1);
    Dumper().Dump(d);
    gxDeleteDrawing(d);
  }
}

// An image deleted inside an undo group takes its shown references along in the
// same step: undo gives back the image with its references shown, redo takes both.
TEST_F(UndoRoundTrip, AnImageDeletedInAGroupComesBackWithItsReferences) {
  const unsigned char pixels[8] = {1, 2, 0, 0, 3, 4, 0, 0};
  GXHANDLE image = gxDrwAddImage2(drawing, u"Pic", 2, 2, 8, pixels, sizeof pixels);
  ASSERT_NE(image, nullptr);
  GXHANDLE r = gxBlockAddImageRef(model, image, 0, 0, 10, 10, 0);
  ASSERT_NE(r, nullptr);
  gxDrwUndoRecord(drawing, 0);
  ASSERT_EQ(gxDrwDeleteObject(drawing, image), 1);
  gxDrwUndoRecord(drawing, 1);
  EXPECT_EQ(gxDrwGetObjectByName(drawing, 6, u"Pic"), nullptr);
  EXPECT_EQ(gxPropGetBool(r, 5031), 1);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
    EXPECT_EQ(gxDrwGetObjectByName(drawing, 6, u"Pic"), image);
    EXPECT_EQ(gxPropGetBool(r, 5031), 0) << "the reference is shown again";
    EXPECT_EQ(gxPropGetHandle(r, 5551), image);
    ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
    EXPECT_EQ(gxDrwGetObjectByName(drawing, 6, u"Pic"), nullptr);
    EXPECT_EQ(gxPropGetBool(r, 5031), 1);
  }
}

// A put of an entity's record (its layer, line type, text style, block, picture)
// made in an undo group names the records before and after by their ids. Outside a
// group, a delete of either record is refused while the step is on the list, so
// that its undo and redo give the entity the record back, and gxDrwUndo answers 1
// only for a step it applied.
TEST_F(UndoRoundTrip, ARecordAPutOnTheUndoListNamesIsNotFreed) {
  struct Case {
    const char* name;
    int kind;  // the table, as gxDrwGetObjectByName takes it
    int prop;
    std::function<GXHANDLE(GXHANDLE d, const char16_t* name)> add;
    std::function<GXHANDLE(GXHANDLE d, GXHANDLE m, GXHANDLE first)> entity;
  };
  const unsigned char pixels[8] = {1, 2, 0, 0, 3, 4, 0, 0};
  const std::vector<Case> cases = {
      {"layer", 1, 5020, [](GXHANDLE d, const char16_t* n) { return gxDrwAddLayer(d, n, u"1", nullptr, 0); },
       [](GXHANDLE, GXHANDLE m, GXHANDLE) { return gxBlockAddLine(m, 0, 0, 10, 0); }},
      {"line type", 2, 5021, [](GXHANDLE d, const char16_t* n) { return gxDrwAddLinetype(d, n, u"A,2,-1"); },
       [](GXHANDLE, GXHANDLE m, GXHANDLE) { return gxBlockAddLine(m, 0, 0, 10, 0); }},
      {"text style", 3, 5401, [](GXHANDLE d, const char16_t* n) { return gxDrwAddTextStyle(d, n, u"", 0); },
       [](GXHANDLE, GXHANDLE m, GXHANDLE) { return gxBlockAddText(m, u"Hi", 0, 0); }},
      {"block", 10, 5531,
       [](GXHANDLE d, const char16_t* n) {
         GXHANDLE b = gxDrwAddBlock(d, n, 0, 0);
         gxBlockAddLine(b, 0, 0, 1, 1);
         return b;
       },
       [](GXHANDLE, GXHANDLE m, GXHANDLE first) { return gxBlockAddBlockRef(m, first, 0, 0, 1, 0); }},
      {"picture", 6, 5551,
       [&pixels](GXHANDLE d, const char16_t* n) { return gxDrwAddImage2(d, n, 2, 2, 8, pixels, sizeof pixels); },
       [](GXHANDLE, GXHANDLE m, GXHANDLE first) { return gxBlockAddImageRef(m, first, 0, 0, 10, 10, 0); }},
  };
  for (const Case& c : cases) {
    for (const bool redo : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (redo ? ", the put's redo" : ", the put's undo"));
      GXHANDLE d = gxCreateDrawing();
      GXHANDLE m = gxDrwGetFirstObject(d, 10);
      GXHANDLE first = c.add(d, u"First");
      GXHANDLE second = c.add(d, u"Second");
      ASSERT_TRUE(first && second);
      // On the first record with no step that names it, then put on the second in a group.
      GXHANDLE e = c.entity(d, m, first);
      ASSERT_NE(e, nullptr);
      ASSERT_EQ(gxPropPutHandle(e, c.prop, first), 1);
      gxDrwUndoRecord(d, 0);
      ASSERT_EQ(gxPropPutHandle(e, c.prop, second), 1);
      gxDrwUndoRecord(d, 1);
      // The record only the step names: the first before its undo, the second before its redo.
      GXHANDLE named = first;
      if (redo) {
        ASSERT_EQ(gxDrwUndo(d, 0), 1);
        named = second;
      }
      ASSERT_EQ(gxPropGetHandle(e, c.prop), redo ? first : second);
      EXPECT_EQ(gxDrwDeleteObject(d, named), 0);
      EXPECT_EQ(gxDrwUndo(d, redo ? 1 : 0), 1);
      EXPECT_EQ(gxDrwGetObjectByName(d, c.kind, redo ? u"Second" : u"First"), named);
      EXPECT_EQ(gxPropGetHandle(e, c.prop), named);
      gxDeleteDrawing(d);
    }
  }
}

// A step that keeps an entity's whole stored state (a copy of another's base
// properties), or the drawing's current record, names the records of its before
// and after by their ids. Outside a group, a delete of either is refused while the
// step is on the list, so that its undo and redo give the record back and answer 1
// only for what they applied.
TEST_F(UndoRoundTrip, ARecordAStoredStateOnTheUndoListNamesIsNotFreed) {
  struct Case {
    const char* name;
    int kind;  // the table, as gxDrwGetObjectByName takes it
    std::function<GXHANDLE(GXHANDLE d, const char16_t* name)> add;
    // Gives the object the first record, unrecorded; answers what the step edits.
    std::function<GXHANDLE(GXHANDLE d, GXHANDLE m, GXHANDLE first)> prepare;
    // The recorded step from the first record to the second.
    std::function<bool(GXHANDLE d, GXHANDLE m, GXHANDLE object, GXHANDLE second)> step;
    std::function<GXHANDLE(GXHANDLE object)> read;
  };
  auto addLayer = [](GXHANDLE d, const char16_t* n) { return gxDrwAddLayer(d, n, u"1", nullptr, 0); };
  auto addLinetype = [](GXHANDLE d, const char16_t* n) { return gxDrwAddLinetype(d, n, u"A,2,-1"); };
  // The source of the copy leaves the record at once, unrecorded, so that only the
  // step names it.
  auto copyBase = [](int prop) {
    return [prop](GXHANDLE d, GXHANDLE m, GXHANDLE line, GXHANDLE second) {
      GXHANDLE source = gxBlockAddLine(m, 0, 5, 10, 5);
      gxDrwUndoRecord(d, 1);
      const bool putSource = gxPropPutHandle(source, prop, second) == 1;
      gxDrwUndoRecord(d, 0);
      const bool copied = gxEntCopyBase(line, source) == 1;
      gxDrwUndoRecord(d, 1);
      // Layer "0" or the line type "ByLayer".
      gxPropPutHandle(source, prop, gxPropGetHandle(d, prop == 5020 ? 3152 : 3154));
      gxDrwUndoRecord(d, 0);
      return putSource && copied;
    };
  };
  auto current = [](int prop) {
    return [prop](GXHANDLE d, GXHANDLE, GXHANDLE, GXHANDLE second) { return gxPropPutHandle(d, prop, second) == 1; };
  };
  const std::vector<Case> cases = {
      {"an entity's layer by a copy of base properties", 1, addLayer,
       [](GXHANDLE, GXHANDLE m, GXHANDLE first) {
         GXHANDLE line = gxBlockAddLine(m, 0, 0, 10, 0);
         return gxPropPutHandle(line, 5020, first) == 1 ? line : nullptr;
       },
       copyBase(5020), [](GXHANDLE line) { return gxPropGetHandle(line, 5020); }},
      {"an entity's line type by a copy of base properties", 2, addLinetype,
       [](GXHANDLE, GXHANDLE m, GXHANDLE first) {
         GXHANDLE line = gxBlockAddLine(m, 0, 0, 10, 0);
         return gxPropPutHandle(line, 5021, first) == 1 ? line : nullptr;
       },
       copyBase(5021), [](GXHANDLE line) { return gxPropGetHandle(line, 5021); }},
      {"the current layer", 1, addLayer,
       [](GXHANDLE d, GXHANDLE, GXHANDLE first) { return gxPropPutHandle(d, 3051, first) == 1 ? d : nullptr; },
       current(3051), [](GXHANDLE d) { return gxPropGetHandle(d, 3051); }},
      {"the current line type", 2, addLinetype,
       [](GXHANDLE d, GXHANDLE, GXHANDLE first) { return gxPropPutHandle(d, 3052, first) == 1 ? d : nullptr; },
       current(3052), [](GXHANDLE d) { return gxPropGetHandle(d, 3052); }},
      {"the current text style", 3, [](GXHANDLE d, const char16_t* n) { return gxDrwAddTextStyle(d, n, u"", 0); },
       [](GXHANDLE d, GXHANDLE, GXHANDLE first) { return gxPropPutHandle(d, 3054, first) == 1 ? d : nullptr; },
       current(3054), [](GXHANDLE d) { return gxPropGetHandle(d, 3054); }},
  };
  for (const Case& c : cases) {
    for (const bool redo : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (redo ? ", the step's redo" : ", the step's undo"));
      GXHANDLE d = gxCreateDrawing();
      GXHANDLE m = gxDrwGetFirstObject(d, 10);
      GXHANDLE first = c.add(d, u"First");
      GXHANDLE second = c.add(d, u"Second");
      ASSERT_TRUE(first && second);
      GXHANDLE object = c.prepare(d, m, first);
      ASSERT_NE(object, nullptr);
      gxDrwUndoRecord(d, 0);
      ASSERT_TRUE(c.step(d, m, object, second));
      gxDrwUndoRecord(d, 1);
      GXHANDLE named = first;
      if (redo) {
        ASSERT_EQ(gxDrwUndo(d, 0), 1);
        named = second;
      }
      ASSERT_EQ(c.read(object), redo ? first : second);
      EXPECT_EQ(gxDrwDeleteObject(d, named), 0);
      EXPECT_EQ(gxDrwUndo(d, redo ? 1 : 0), 1);
      EXPECT_EQ(gxDrwGetObjectByName(d, c.kind, redo ? u"Second" : u"First"), named);
      EXPECT_EQ(c.read(object), named);
      gxDeleteDrawing(d);
    }
  }
}

// A block whose draw order a step on the list keeps stays while the step can put
// that order back or again.
TEST_F(UndoRoundTrip, ABlockWhoseOrderAStepOnTheUndoListKeepsIsNotFreed) {
  for (const bool redo : {false, true}) {
    SCOPED_TRACE(redo ? "the sort's redo" : "the sort's undo");
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE b = gxDrwAddBlock(d, u"Part", 0, 0);
    ASSERT_NE(b, nullptr);
    GXHANDLE a = gxBlockAddLine(b, 0, 0, 1, 0);
    GXHANDLE z = gxBlockAddLine(b, 0, 1, 1, 1);
    ASSERT_TRUE(a && z);
    std::vector<GxSortPair> pairs = {{gxPropGetInt(a, 5001), 2}, {gxPropGetInt(z, 5001), 1}, {0, 0}};
    gxDrwUndoRecord(d, 0);
    ASSERT_EQ(gxBlockSortEnts2(b, pairs.data()), 1);
    gxDrwUndoRecord(d, 1);
    ASSERT_EQ(gxBlockGetFirstEnt(b), z);
    if (redo) {
      ASSERT_EQ(gxDrwUndo(d, 0), 1);
    }
    if (gxDrwDeleteObject(d, b) != 0) {
      ADD_FAILURE() << "a block a step on the list orders was freed";
      gxDeleteDrawing(d);
      continue;
    }
    EXPECT_EQ(gxDrwGetObjectByName(d, 10, u"Part"), b);
    EXPECT_EQ(gxDrwUndo(d, redo ? 1 : 0), 1);
    EXPECT_EQ(gxBlockGetFirstEnt(b), redo ? z : a);
    gxDeleteDrawing(d);
  }
}

// A sort of the layer table on the undo list keeps no layer in use: a delete
// outside a group goes through, the sort forgets the layer, and its undo and redo
// order the layers that are left. A sort that moved nothing else goes with it.
std::vector<std::u16string> LayerOrder(GXHANDLE d) {
  std::vector<std::u16string> names;
  for (GXHANDLE r = gxDrwGetFirstObject(d, 1); r; r = gxDrwGetNextObject(d, r)) names.push_back(gxPropGetStr(r, 4002));
  return names;
}

TEST_F(UndoRoundTrip, ALayerASortOnTheUndoListOrdersIsDeletedAndTheSortOrdersTheRest) {
  for (const bool redo : {false, true}) {
    SCOPED_TRACE(redo ? "the sort's redo" : "the sort's undo");
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE zeta = gxDrwAddLayer(d, u"Zeta", u"1", nullptr, 0);
    ASSERT_EQ(gxPropPutInt(zeta, 4012, 5), 1);
    GXHANDLE alpha = gxDrwAddLayer(d, u"Alpha", u"2", nullptr, 0);
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(gxDrwAddLayer(d, u"Beta", u"3", nullptr, 0), nullptr);
    gxDrwUndoRecord(d, 0);
    ASSERT_EQ(gxDrwSortObjects(d, 1), 1);
    gxDrwUndoRecord(d, 1);
    ASSERT_EQ(LayerOrder(d), (std::vector<std::u16string>{u"0", u"Alpha", u"Beta", u"Zeta"}));
    if (redo) {
      ASSERT_EQ(gxDrwUndo(d, 0), 1);
    }
    const std::vector<std::u16string> unsorted = {u"0", u"Zeta", u"Beta"}, sorted = {u"0", u"Beta", u"Zeta"};
    EXPECT_EQ(gxDrwDeleteObject(d, alpha), 1) << "a layer only a sort orders is in use by nothing";
    EXPECT_EQ(gxDrwGetObjectByName(d, 1, u"Alpha"), nullptr);
    EXPECT_EQ(LayerOrder(d), redo ? unsorted : sorted);
    EXPECT_EQ(gxDrwUndo(d, redo ? 1 : 0), 1);
    EXPECT_EQ(LayerOrder(d), redo ? sorted : unsorted);
    EXPECT_EQ(gxDrwUndo(d, redo ? 0 : 1), 1);
    EXPECT_EQ(LayerOrder(d), redo ? unsorted : sorted);
    // Without Zeta the two orders are one: the step would do nothing, so it goes.
    EXPECT_EQ(gxDrwDeleteObject(d, zeta), 1);
    EXPECT_EQ(LayerOrder(d), (std::vector<std::u16string>{u"0", u"Beta"}));
    EXPECT_EQ(gxDrwUndo(d, 0), 0) << "nothing is left to undo";
    EXPECT_EQ(gxDrwUndo(d, 1), 0) << "nor to redo";
    EXPECT_EQ(LayerOrder(d), (std::vector<std::u16string>{u"0", u"Beta"}));
    gxDeleteDrawing(d);
  }
}

// The shape editor's temporary block goes when the editor is left, also when a
// sort of the block table on the undo list orders it: the sort stays one step and
// gives the other blocks their order back.
TEST_F(UndoRoundTrip, LeavingTheShapeEditorKeepsASortOfTheBlocksMadeMeanwhile) {
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  GXHANDLE zed = gxDrwAddBlock(drawing, u"Zed", 0, 0);
  ASSERT_NE(zed, nullptr);
  ASSERT_EQ(gxPropPutInt(zed, 4012, 5), 1);
  ASSERT_NE(gxDrwAddBlock(drawing, u"Ant", 0, 0), nullptr);
  ASSERT_EQ(gxBlockBeginShape(model), 1);
  gxBlockAddLine(model, 0, 0, 40, 0);
  gxBlockAddLine(model, 0, 20, 40, 20);
  GXHANDLE shape = gxBlockAddShape(model);
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(gxShapeEnd(shape), 1);
  gxDrwUndoRecord(drawing, 2);
  const auto blocks = [&] {
    std::vector<GXHANDLE> order;
    for (GXHANDLE b = gxDrwGetFirstObject(drawing, 10); b; b = gxDrwGetNextObject(drawing, b)) order.push_back(b);
    return order;
  };
  const std::vector<GXHANDLE> unsorted = blocks();
  ASSERT_EQ(unsorted.back(), gxDrwGetObjectByName(drawing, 10, u"Ant"));
  const auto tempBlock = [&] { return gxDrwGetObjectByName(drawing, 10, u"_Shape_tmp_block_"); };
  CommandHost h(host, cmdwin, drawing);
  ASSERT_NE(h.view, nullptr);
  const auto rightClick = [&](double x, double y) {
    const QPoint p = h.At(x, y);
    QTest::mouseMove(h.view, p);
    QTest::mouseClick(h.view, Qt::RightButton, Qt::NoModifier, p);
  };
  h.Click(20, 0);  // selects the shape
  ChooseFromNextMenu(h.view, 32193);  // "Edit Shape"
  rightClick(20, 0);
  ASSERT_NE(tempBlock(), nullptr);
  ASSERT_EQ(gxPropGetHandle(h.window, 323), tempBlock());

  gxDrwUndoRecord(drawing, 0);
  ASSERT_EQ(gxDrwSortObjects(drawing, 11), 1);
  gxDrwUndoRecord(drawing, 1);
  ASSERT_EQ(blocks().back(), zed);

  gxBlockSelectEnt(tempBlock(), nullptr, 0);
  ChooseFromNextMenu(h.view, 319);  // "Close shape"
  rightClick(-40, -60);
  ASSERT_EQ(gxPropGetHandle(h.window, 323), model);
  EXPECT_EQ(tempBlock(), nullptr) << "the temporary block went with the edit";
  std::vector<GXHANDLE> sorted = blocks();
  EXPECT_EQ(sorted.back(), zed);

  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(blocks(), unsorted) << "undo gives the blocks their order back";
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(blocks(), sorted);
}

// An entity moved in the draw order goes back after the entity it stood after
// (redo: after the one it was moved behind). When that one went for good (erased,
// then purged) its place is unknown, and the undo or redo says so; an entity only
// erased still gives it.
TEST_F(UndoRoundTrip, AMoveInTheDrawOrderAnswersWhetherItFoundItsPlace) {
  for (const bool purged : {false, true}) {
    for (const bool redo : {false, true}) {
      SCOPED_TRACE(std::string(redo ? "redo" : "undo") +
                   (purged ? ", the neighbour purged" : ", the neighbour erased"));
      GXHANDLE d = gxCreateDrawing();
      GXHANDLE m = gxDrwGetFirstObject(d, 10);
      GXHANDLE p = gxBlockAddLine(m, 0, 0, 1, 0);
      GXHANDLE x = gxBlockAddLine(m, 0, 1, 1, 1);
      GXHANDLE q = gxBlockAddLine(m, 0, 2, 1, 2);
      ASSERT_TRUE(p && x && q);
      gxDrwUndoRecord(d, 0);
      ASSERT_EQ(gxEntToTop(x), 1);
      gxDrwUndoRecord(d, 1);
      ASSERT_EQ(gxBlockGetLastEnt(m), x);
      if (redo) {
        ASSERT_EQ(gxDrwUndo(d, 0), 1);
        ASSERT_EQ(gxBlockGetNextEnt(m, p), x);
      }
      // The neighbour x goes back after (undo: p, redo: q), unrecorded.
      GXHANDLE neighbour = redo ? q : p;
      ASSERT_EQ(gxEntErase(neighbour, 1), 1);
      if (purged) {
        ASSERT_EQ(gxBlockPurge(m), 1);
      }
      const int answer = gxDrwUndo(d, redo ? 1 : 0);
      if (purged) {
        EXPECT_EQ(answer, 0) << "the step could not give the entity its place";
      } else {
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(gxBlockGetNextEnt(m, neighbour), x);
      }
      gxDeleteDrawing(d);
    }
  }
}

// A record a step on the list edits or adds stays while the step can give it its
// data back, or take it out and put it back again.
TEST_F(UndoRoundTrip, ARecordAStepOnTheUndoListEditsOrAddsIsNotFreed) {
  for (const bool redo : {false, true}) {
    SCOPED_TRACE(redo ? "a colour put's redo" : "a colour put's undo");
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE layer = gxDrwAddLayer(d, u"L", u"1", nullptr, 0);
    ASSERT_NE(layer, nullptr);
    gxDrwUndoRecord(d, 0);
    ASSERT_EQ(gxPropPutInt(layer, 4102, 5), 1);
    gxDrwUndoRecord(d, 1);
    if (redo) {
      ASSERT_EQ(gxDrwUndo(d, 0), 1);
    }
    if (gxDrwDeleteObject(d, layer) != 0) {
      ADD_FAILURE() << "a layer a step on the list edits was freed";
      gxDeleteDrawing(d);
      continue;
    }
    EXPECT_EQ(gxDrwGetObjectByName(d, 1, u"L"), layer);
    EXPECT_EQ(gxDrwUndo(d, redo ? 1 : 0), 1);
    EXPECT_EQ(gxPropGetInt(layer, 4102), redo ? 5 : 1);
    gxDeleteDrawing(d);
  }
  {
    SCOPED_TRACE("a layer added in a group");
    GXHANDLE d = gxCreateDrawing();
    gxDrwUndoRecord(d, 0);
    GXHANDLE layer = gxDrwAddLayer(d, u"L", u"1", nullptr, 0);
    gxDrwUndoRecord(d, 1);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(gxDrwDeleteObject(d, layer), 0);
    EXPECT_EQ(gxDrwUndo(d, 0), 1);
    EXPECT_EQ(gxDrwGetObjectByName(d, 1, u"L"), nullptr);
    EXPECT_EQ(gxDrwUndo(d, 1), 1);
    EXPECT_EQ(gxDrwGetObjectByName(d, 1, u"L"), layer);
    gxDeleteDrawing(d);
  }
}

// A block whose entity a step on the list edits stays while the step can give the
// entity its edit back or again: freed, the entity would be gone and the undo would
// do nothing.
TEST_F(UndoRoundTrip, ABlockAStepOnTheUndoListEditsAnEntityOfIsNotFreed) {
  struct Case {
    const char* name;
    std::function<bool(GXHANDLE d, GXHANDLE line)> edit;
    std::function<bool(GXHANDLE line)> edited;  // whether the line has the edit
  };
  const std::vector<Case> cases = {
      {"a line weight put", [](GXHANDLE, GXHANDLE line) { return gxPropPutInt(line, 5023, 30) == 1; },
       [](GXHANDLE line) { return gxPropGetInt(line, 5023) == 30; }},
      // The source is a line of model space with the line weight set unrecorded.
      {"a copy of base properties kept as the line's state",
       [](GXHANDLE d, GXHANDLE line) {
         GXHANDLE m = gxDrwGetFirstObject(d, 10);
         GXHANDLE source = gxBlockAddLine(m, 0, 5, 10, 5);
         gxDrwUndoRecord(d, 1);
         const bool put = gxPropPutInt(source, 5023, 30) == 1;
         gxDrwUndoRecord(d, 0);
         return put && gxEntCopyBase(line, source) == 1;
       },
       [](GXHANDLE line) { return gxPropGetInt(line, 5023) == 30; }},
  };
  for (const Case& c : cases) {
    for (const bool redo : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (redo ? ", its redo" : ", its undo"));
      GXHANDLE d = gxCreateDrawing();
      GXHANDLE b = gxDrwAddBlock(d, u"Part", 0, 0);
      ASSERT_NE(b, nullptr);
      GXHANDLE line = gxBlockAddLine(b, 0, 0, 1, 0);
      ASSERT_NE(line, nullptr);
      gxDrwUndoRecord(d, 0);
      ASSERT_TRUE(c.edit(d, line));
      gxDrwUndoRecord(d, 1);
      if (redo) {
        ASSERT_EQ(gxDrwUndo(d, 0), 1);
      }
      ASSERT_EQ(c.edited(line), !redo);
      if (gxDrwDeleteObject(d, b) != 0) {
        ADD_FAILURE() << "a block whose entity a step on the list edits was freed";
        gxDeleteDrawing(d);
        continue;
      }
      EXPECT_EQ(gxDrwUndo(d, redo ? 1 : 0), 1);
      EXPECT_EQ(c.edited(line), redo);
      gxDeleteDrawing(d);
    }
  }
}

// A viewport's record of a layer keeps a line type of its own: while a record
// names one, deleting it is refused (as for an entity), so the record never reads
// a freed line type, through the override or in the layer manager's column.
TEST_F(UndoRoundTrip, ALineTypeOnlyAViewportsLayerRecordNamesIsNotDeleted) {
  GXHANDLE layout = gxDrwAddBlockPaper(drawing, u"Sheet", 100, 0, 0, 0);
  ASSERT_NE(layout, nullptr);
  GXHANDLE vp = gxBlockAddViewport(layout, 0, 0, 20, 20, 0, 0, 0, 0);
  ASSERT_NE(vp, nullptr);
  GXHANDLE dash = gxDrwAddLinetype(drawing, u"Dash", u"5,-2");
  ASSERT_NE(dash, nullptr);
  GXHANDLE l1 = gxDrwAddLayer(drawing, u"L1", u"1", dash, 0);
  ASSERT_NE(l1, nullptr);
  ASSERT_EQ(gxVportLayerCmd(vp, 2, l1), 1);  // the viewport's record of L1 takes Dash
  ASSERT_EQ(gxPropPutStr(l1, 4111, u"Continuous"), 1);  // the layer itself lets go of it
  EXPECT_EQ(gxDrwDeleteObject(drawing, dash), 0) << "the viewport's record still names it";
  // The record's line type read through the override (freed, this read would fault).
  ASSERT_EQ(gxVportLayerCmd(vp, 4, nullptr), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(l1, 4111)), u"Dash");
  EXPECT_EQ(gxDrwGetObjectByName(drawing, 2, u"Dash"), dash);
  ASSERT_EQ(gxVportLayerCmd(vp, 5, nullptr), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(l1, 4111)), u"Continuous");
  // With the record gone the line type is free to go.
  ASSERT_EQ(gxVportLayerCmd(vp, 3, l1), 1);
  EXPECT_EQ(gxDrwDeleteObject(drawing, dash), 1);
}

// An operator edits a shape from its menu, moves one part in the shape editor and
// leaves it: the temporary block is gone, the shape has the moved part, undo gives
// the shape back as it was, redo moves the part again, and the shape can be edited
// again. Leaving by the block's menu and by Esc with "Yes".
TEST_F(UndoRoundTrip, AnEditInTheShapeEditorIsOneUndoStepOnTheShape) {
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  struct Case {
    const char* what;
    bool byEscape;
  };
  for (const Case c : {Case{"Close block from the menu", false}, Case{"Esc and Yes", true}}) {
    SCOPED_TRACE(c.what);
    gxBlockClear(model, nullptr);
    gxDrwUndoRecord(drawing, 2);
    ASSERT_EQ(gxBlockBeginShape(model), 1);
    gxBlockAddLine(model, 0, 0, 40, 0);
    gxBlockAddLine(model, 0, 20, 40, 20);
    GXHANDLE shape = gxBlockAddShape(model);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(gxShapeEnd(shape), 1);
    // The parts' ends, as the host reads them.
    const auto parts = [&] {
      std::vector<double> v;
      for (GXHANDLE p = gxShapeGetFirstEnt(shape); p; p = gxShapeGetNextEnt(shape, p)) {
        for (int g = 0; g < 2; ++g) {
          double x = 0, y = 0;
          gxEntGetGrip(p, g, &x, &y);
          v.push_back(std::round(x * 1000) / 1000);
          v.push_back(std::round(y * 1000) / 1000);
        }
      }
      return v;
    };
    const std::vector<double> before = parts();
    ASSERT_EQ(before, (std::vector<double>{0, 0, 40, 0, 0, 20, 40, 20}));
    const auto tempBlock = [&] { return gxDrwGetObjectByName(drawing, 10, u"_Shape_tmp_block_"); };
    CommandHost h(host, cmdwin, drawing);
    ASSERT_NE(h.view, nullptr);
    const auto rightClick = [&](double x, double y) {
      const QPoint p = h.At(x, y);
      QTest::mouseMove(h.view, p);
      QTest::mouseClick(h.view, Qt::RightButton, Qt::NoModifier, p);
    };
    const auto enter = [&] {
      gxBlockSelectEnt(model, nullptr, 0);
      h.Click(20, 0);  // selects the shape
      ChooseFromNextMenu(h.view, 32193);  // "Edit Shape"
      rightClick(20, 0);
      return tempBlock() != nullptr && gxPropGetHandle(h.window, 323) == tempBlock();
    };
    const auto leave = [&] {
      if (c.byEscape) {
        // Esc first empties a selection; with none it asks.
        for (int i = 0; i < 2 && gxPropGetHandle(h.window, 323) != model; ++i) {
          AnswerNextBox(h.view, QMessageBox::Yes);
          // The canvas has the keys, as when the operator works in it.
          host.activateWindow();
          if (!QTest::qWaitForWindowActive(&host)) return false;
          h.view->setFocus();
          h.Escape();
        }
      } else {
        // With nothing selected the menu is the edited block's.
        gxBlockSelectEnt(gxPropGetHandle(h.window, 323), nullptr, 0);
        ChooseFromNextMenu(h.view, 319);  // "Close shape"
        rightClick(-40, -60);
      }
      return gxPropGetHandle(h.window, 323) == model;
    };
    ASSERT_TRUE(enter()) << "the window edits the shape's temporary block";
    // MOVE the upper part by (7, 9).
    h.Click(20, 20);
    QTimer script;
    script.setSingleShot(true);
    QObject::connect(&script, &QTimer::timeout, [&] {
      h.Type("0,0");
      h.Type("7,9");
    });
    script.start(0);
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
      if (GXHANDLE running = gxPropGetHandle(h.window, 358)) gxCmdExit(running);
    });
    stop.start(2000);
    gxWndExeCommand(h.window, 308, 0);
    stop.stop();
    ASSERT_TRUE(leave()) << "the window shows model space again";
    EXPECT_EQ(tempBlock(), nullptr) << "the temporary block went with the edit";
    const std::vector<double> moved = parts();
    EXPECT_EQ(moved, (std::vector<double>{0, 0, 40, 0, 7, 29, 47, 29}));

    EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
    EXPECT_EQ(parts(), before) << "undo gives the shape back";
    EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
    EXPECT_EQ(parts(), moved) << "redo moves the part again";

    ASSERT_TRUE(enter()) << "the shape can be edited again";
    EXPECT_TRUE(leave());
    EXPECT_EQ(tempBlock(), nullptr);
    EXPECT_EQ(parts(), moved);

    // A change of the parts' draw order names the temporary block, not its
    // entities: leaving still takes the block away and makes the order one step.
    ASSERT_TRUE(enter());
    GXHANDLE temp = tempBlock();
    std::vector<GxSortPair> pairs;
    unsigned long long key = 1000;
    for (GXHANDLE e = gxBlockGetFirstEnt(temp); e; e = gxBlockGetNextEnt(temp, e))
      pairs.push_back({gxPropGetInt(e, 5001), key--});
    pairs.resize(200, GxSortPair{0, 0});
    ASSERT_EQ(gxDrwUndoRecord(drawing, 0), 1);
    ASSERT_EQ(gxBlockSortEnts2(temp, pairs.data()), 1);
    gxDrwUndoRecord(drawing, 1);
    ASSERT_TRUE(leave());
    EXPECT_EQ(tempBlock(), nullptr) << "the temporary block went after a draw-order change";
    const std::vector<double> reordered = parts();
    EXPECT_EQ(reordered, (std::vector<double>{7, 29, 47, 29, 0, 0, 40, 0}));
    EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
    EXPECT_EQ(parts(), moved) << "undo gives the order back";
    EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
    EXPECT_EQ(parts(), reordered);
    ASSERT_TRUE(enter()) << "the shape can be edited again after a draw-order change";
    EXPECT_TRUE(leave());
    EXPECT_EQ(tempBlock(), nullptr);
  }
}

namespace {

// ---- Fillings chosen in their dialog, extended data put as bytes ------------------

// The selected closed square takes the filling "F2" chosen in the fill-style box.
std::vector<CommandRow> FillingCommandRows() {
  using H = const CommandHost&;
  return {
      {"FILLINGS on a selection", 515, 0, [](Scene& s) { Sel(s, {&Scene::square}); },
       [](H) {
         QWidget* box = QApplication::activeModalWidget();
         if (!box) return;
         if (auto* combo = box->findChild<QComboBox*>(QStringLiteral("102")))
           combo->setCurrentIndex(combo->findText(QStringLiteral("F2")));
         QTest::keyClick(box, Qt::Key_Return);
       },
       [](Scene& s, H) { gxDrwAddFilling(s.drawing, u"F2"); }},
  };
}

// The line's text XData "abc" overwritten in place by the bytes of "xyz".
std::vector<Row> XDataBytesRows() {
  return {
      {"xdata bytes", {"gxPropPutHandle"},
       [](Scene& s) {
         static const char16_t bytes[] = u"xyz";
         return gxPropPutHandle(s.line, 5044, const_cast<char16_t*>(bytes)) == 1;
       },
       [](Scene& s) { gxPropPutStr(s.line, 5045, u"abc"); }},
  };
}


// Entities gone for good (purged, cleared, exploded and purged) take the steps that
// name only them off the undo list: undo goes on with the step before, which it
// does, and answers 0 once nothing is left. A step that names them and that undo
// could not carry out would answer 1 and change nothing.
TEST_F(UndoRoundTrip, EntitiesGoneForGoodLeaveNoStepThatUndoesNothing) {
  struct Case {
    const char* name;
    std::function<void(GXHANDLE d, GXHANDLE m, GXHANDLE layer, GXHANDLE gone)> step;  // recorded
    std::function<void(GXHANDLE d, GXHANDLE m, GXHANDLE layer)> free;                // not recorded
  };
  const std::vector<Case> cases = {
      {"gxBlockPurge", [](GXHANDLE, GXHANDLE, GXHANDLE, GXHANDLE gone) { gxEntErase(gone, 1); },
       [](GXHANDLE, GXHANDLE m, GXHANDLE) { EXPECT_EQ(gxBlockPurge(m), 1); }},
      {"gxBlockClear", [](GXHANDLE, GXHANDLE, GXHANDLE, GXHANDLE gone) { gxPropPutInt(gone, 5003, 0xFF0000); },
       [](GXHANDLE, GXHANDLE m, GXHANDLE layer) { EXPECT_EQ(gxBlockClear(m, layer), 1); }},
      {"gxLayerClear", [](GXHANDLE, GXHANDLE, GXHANDLE, GXHANDLE gone) { gxPropPutInt(gone, 5003, 0xFF0000); },
       [](GXHANDLE, GXHANDLE m, GXHANDLE layer) { EXPECT_EQ(gxLayerClear(layer, m), 1); }},
      {"gxLayerClear in every block",
       [](GXHANDLE, GXHANDLE, GXHANDLE, GXHANDLE gone) { gxPropPutInt(gone, 5003, 0xFF0000); },
       [](GXHANDLE, GXHANDLE, GXHANDLE layer) { EXPECT_EQ(gxLayerClear(layer, nullptr), 1); }},
      // The explode itself inside a group: the block reference's erase goes with it.
      {"gxDrwExplode in a group",
       [](GXHANDLE d, GXHANDLE m, GXHANDLE, GXHANDLE) {
         GXHANDLE last = gxBlockGetLastEnt(m);
         EXPECT_EQ(gxDrwExplode(d, 3), 1);
         EXPECT_NE(gxBlockGetLastEnt(m), last) << "the reference's circle comes after the added one";
       },
       {}},
      {"gxDrwExplode after an erase", [](GXHANDLE, GXHANDLE, GXHANDLE, GXHANDLE gone) { gxEntErase(gone, 1); },
       [](GXHANDLE d, GXHANDLE, GXHANDLE) { EXPECT_EQ(gxDrwExplode(d, 3), 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE m = gxDrwGetFirstObject(d, 10);
    GXHANDLE layer = gxDrwAddLayer(d, u"Gone", u"1", nullptr, 0);
    ASSERT_NE(layer, nullptr);
    // A closed polyline on its own layer (explode breaks it into lines).
    GXHANDLE gone = Pline(m, {{{0, 0, 0}}, {{20, 0, 0}}, {{20, 20, 0}}}, true);
    gxPropPutHandle(gone, 5020, layer);
    // A reference to a block of one circle (explode breaks it into the circle).
    GXHANDLE part = gxDrwAddBlock(d, u"Part", 0, 0);
    gxBlockAddCircle(part, 0, 0, 1, 0);
    ASSERT_NE(gxBlockAddBlockRef(m, part, 100, 0, 1, 0), nullptr);
    // The step before: a circle added.
    gxDrwUndoRecord(d, 0);
    GXHANDLE added = gxBlockAddCircle(m, 50, 50, 5, 0);
    gxDrwUndoRecord(d, 1);
    ASSERT_NE(added, nullptr);
    gxDrwUndoRecord(d, 0);
    c.step(d, m, layer, gone);
    gxDrwUndoRecord(d, 1);
    if (c.free) c.free(d, m, layer);
    EXPECT_EQ(gxDrwUndo(d, 0), 1);
    EXPECT_EQ(gxPropGetBool(added, 5031), 1) << "the undo takes back the circle's add";
    EXPECT_EQ(gxDrwUndo(d, 0), 0) << "nothing is left to undo";
    EXPECT_EQ(gxDrwUndo(d, 1), 1);
    EXPECT_EQ(gxPropGetBool(added, 5031), 0) << "the redo gives the circle back";
    EXPECT_EQ(gxDrwUndo(d, 1), 0) << "nothing is left to redo";
    gxDeleteDrawing(d);
  }
}

}  // namespace

namespace {

// ---- Viewport layer records, a new multi-line style, a shape's transform list ----

// A viewport on the scene's layout, with a record of its own for the layer "Cut"
// (and, with `both`, for layer "0" as well).
GXHANDLE ViewportWithRecords(Scene& s, bool both) {
  GXHANDLE vp = gxBlockAddViewport(gxDrwGetFirstObject(s.drawing, 11), 0, 0, 50, 50, 0, 0, 1, 0);
  gxVportLayerCmd(vp, 2, s.layer);
  if (both) gxVportLayerCmd(vp, 2, gxDrwGetObjectByName(s.drawing, 1, u"0"));
  return vp;
}

std::vector<Row> ViewportStyleTransformRows() {
  using S = Scene;
  return {
      {"viewport layer record added", {"gxVportLayerCmd"},
       [](S& s) { return gxVportLayerCmd(s.extra, 2, s.layer) == 1; },
       [](S& s) { s.extra = gxBlockAddViewport(gxDrwGetFirstObject(s.drawing, 11), 0, 0, 50, 50, 0, 0, 1, 0); }},
      {"viewport layer record removed", {"gxVportLayerCmd"},
       [](S& s) { return gxVportLayerCmd(s.extra, 3, s.layer) == 1; },
       [](S& s) { s.extra = ViewportWithRecords(s, true); }},
      {"viewport layer records cleared", {"gxVportLayerCmd"},
       [](S& s) { return gxVportLayerCmd(s.extra, 1, nullptr) == 1; },
       [](S& s) { s.extra = ViewportWithRecords(s, true); }},
      // In override mode a layer put is a put of the viewport's record of the layer.
      {"viewport layer colour put in override mode", {"gxVportLayerCmd", "gxPropPutStr"},
       [](S& s) {
         gxVportLayerCmd(s.extra, 4, nullptr);
         const bool put = gxPropPutStr(s.layer, 4101, u"5") == 1;
         gxVportLayerCmd(s.extra, 5, nullptr);
         return put;
       },
       [](S& s) { s.extra = ViewportWithRecords(s, false); }},
      {"viewport layer hidden in override mode", {"gxVportLayerCmd", "gxPropPutBool"},
       [](S& s) {
         gxVportLayerCmd(s.extra, 4, nullptr);
         const bool put = gxPropPutBool(s.layer, 4115, 0) == 1;
         gxVportLayerCmd(s.extra, 5, nullptr);
         return put;
       },
       [](S& s) { s.extra = ViewportWithRecords(s, false); }},
      {"multi-line style added and named", {"gxDrwAddMlineStyle", "gxMLStyleAddLine", "gxPropPutStr"},
       [](S& s) {
         GXHANDLE style = gxDrwAddMlineStyle(s.drawing, u"Triple");
         return style && gxMLStyleAddLine(style, 1, u"3", nullptr) == 1 && gxMLStyleAddLine(style, -1, u"4", nullptr) == 1 &&
                gxPropPutStr(s.mline, 5351, u"Triple") == 1;
       }},
      {"shape transformed", {"gxEntTransform"},
       [](S& s) {
         GxXformStack stack;
         stack.Push(0, 1, -1, 0, 5, 7);  // a quarter turn, then a shift
         return gxEntTransform(s.shape, &stack) == 1;
       }},
  };
}

// Answers the next modal box with Escape, from within its loop.
void EscapeNextBox(QWidget* owner, int tries = 100) {
  QTimer::singleShot(10, owner, [owner, tries] {
    if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Escape);
    else if (tries > 0) EscapeNextBox(owner, tries - 1);
  });
}

// Fills the next modal box's line edits and presses its button `button`, from
// within its loop.
void FillNextBox(QWidget* owner, std::map<QString, QString> edits, QString button, int tries = 100) {
  QTimer::singleShot(10, owner, [owner, edits, button, tries] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) {
      if (tries > 0) FillNextBox(owner, edits, button, tries - 1);
      return;
    }
    for (const auto& [id, text] : edits)
      if (auto* e = box->findChild<QLineEdit*>(id)) e->setText(text);
    if (auto* b = box->findChild<QPushButton*>(button)) b->click();
    else QTest::keyClick(box, Qt::Key_Escape);
  });
}

// In the block manager: selects the block, presses the button (whose box `answer`
// answers), then closes the manager.
void InBlockManager(const QString& block, const QString& button, const std::function<void(QWidget*)>& answer) {
  QWidget* box = QApplication::activeModalWidget();
  if (!box) return;
  auto* list = box->findChild<QListWidget*>(QStringLiteral("103"));
  auto* press = box->findChild<QPushButton*>(button);
  auto* close = box->findChild<QPushButton*>(QStringLiteral("111"));
  if (!list || !press || !close) {
    QTest::keyClick(box, Qt::Key_Escape);  // the row then fails, and the run goes on
    return;
  }
  const auto found = list->findItems(block, Qt::MatchExactly);
  if (!found.isEmpty()) list->setCurrentItem(found.front());
  answer(box);
  press->click();
  close->click();
}

// A TrueType text style made current: window texts take their font from it.
void CurrentTrueTypeStyle(Scene& s, const CommandHost&) {
  gxDrwAddTextStyle(s.drawing, u"Sans", u"DejaVuSans.ttf", 1);
  gxPropPutStr(s.drawing, 3054, u"Sans");
}

std::vector<CommandRow> DialogAndMenuCommandRows() {
  using H = const CommandHost&;
  auto none = [](Scene&) {};
  return {
      // Ended from its right-click menu: "Enter" (3) takes the curve, Escape ends.
      {"SPLINE", 206, 0, none,
       [](H h) {
         h.Type("5,5");
         h.Type("25,40");
         h.Type("45,5");
         ChooseFromNextMenu(h.view, 3);
         h.RightClick();
         h.Escape();
       }},
      // Its box gives sides, centre, radius and turn; the box it asks again is cancelled.
      {"RPOLYGON", 207, 0, none,
       [](H h) {
         EscapeNextBox(h.view);
         h.Answer({{"101", "5"}, {"105", "300"}, {"106", "150"}, {"109", "20"}, {"111", "10"}},
                  {{"104", false}, {"108", false}, {"110", false}});
       }},
      {"WTEXT", 213, 0, none,
       [](H h) {
         h.Answer({{"102", "Win"}, {"104", "2.5"}, {"112", "5"}, {"113", "7"}},
                  {{"122", false}, {"123", false}, {"124", false}});
       },
       CurrentTrueTypeStyle},
      {"ATEXT", 214, 0, none,
       [](H h) {
         h.Answer({{"102", "Round"}, {"104", "2"}, {"108", "20"}, {"110", "45"}, {"112", "300"}, {"113", "150"}},
                  {{"121", false}, {"122", false}, {"123", false}, {"124", false}});
       }},
      // Mode 1 goes on with the scene's open multi-line: a point, then "Enter" (1)
      // or "Close" (2) from its menu.
      {"MLINE continued", 242, 1, none,
       [](H h) {
         h.Type("40,160");
         ChooseFromNextMenu(h.view, 1);
         h.RightClick();
         h.Escape();
       }},
      {"MLINE continued and closed", 242, 1, none,
       [](H h) {
         h.Type("40,160");
         ChooseFromNextMenu(h.view, 2);
         h.RightClick();
         h.Escape();
       }},
      // The block manager: "Part" gets a comment, then "Edit" opens it in the window.
      // Its insert end (216) comes only from a button the manager keeps hidden, so
      // no operator reaches the command's insert branch from here.
      {"BLOCKS comment and edit", 509, 0, none,
       [](H) {
         QWidget* box = QApplication::activeModalWidget();
         if (!box) return;
         auto* list = box->findChild<QListWidget*>(QStringLiteral("103"));
         auto* comment = box->findChild<QPlainTextEdit*>(QStringLiteral("124"));
         auto* edit = box->findChild<QPushButton*>(QStringLiteral("113"));
         if (!list || !comment || !edit) {
           QTest::keyClick(box, Qt::Key_Escape);  // the row then fails, and the run goes on
           return;
         }
         const auto found = list->findItems(QStringLiteral("Part"), Qt::MatchExactly);
         if (!found.isEmpty()) list->setCurrentItem(found.front());
         comment->setPlainText(QStringLiteral("a part"));
         edit->click();
       }},
      {"BLOCKS rename", 509, 0, none,
       [](H) {
         InBlockManager(QStringLiteral("Part"), QStringLiteral("112"), [](QWidget* box) {
           FillNextBox(box, {{QStringLiteral("102"), QStringLiteral("Renamed")}}, QStringLiteral("1"));
         });
       }},
  };
}

// ---- The engine's own commands, one-shots and their rows ------------------------

// The ids of the commands a window of the engine holds, read from the engine itself
// (the header names no command table): a command added to the engine is then a row
// or left out here, or the guard fails.
std::vector<int> EngineCommandIds() {
  std::vector<int> ids;
  const std::string run =
      std::string("ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen '") + ENGINE_COMMAND_TABLE + "' 2>/dev/null";
  FILE* out = popen(run.c_str(), "r");
  if (!out) return ids;
  int id = 0;
  while (std::fscanf(out, "%d", &id) == 1) ids.push_back(id);
  if (pclose(out) != 0) ids.clear();
  return ids;
}

// The one-shot commands of the engine that change no drawing, or that other tests
// follow through their own steps.
const std::map<int, const char*>& OneShotsLeftOut() {
  static const std::map<int, const char*> list = {
      {101, "grid settings of the window"},
      {102, "object snap settings of the window"},
      {103, "polar tracking settings of the window"},
      {104, "selection options of the window"},
      {105, "find menu: selects entities by id or block references"},
      {106, "keyboard move settings of the window"},
      {117, "drawing aid switched by its key"},
      {1011, "drawing aid switched by its key"},
      {1012, "drawing aid switched by its key"},
      {1015, "drawing aid switched by its key"},
      {1016, "drawing aid of the window"},
      {118, "writes the built-in texts as a language file"},
      {141, "plug-in list"},
      {142, "moves the cursor"},
      {204, "line array box: its answer draws nothing"},
      {251, "TIN clear: the TIN surface"},
      {252, "TIN file load: the TIN surface"},
      {253, "TIN file save: writes a file"},
      {254, "TIN properties: the TIN surface"},
      {255, "TIN isolines made: the TIN surface"},
      {256, "TIN fill made: the TIN surface"},
      {258, "TIN points loaded: the TIN surface"},
      {261, "TIN duplicate points: the TIN surface"},
      {262, "TIN triangles deleted: the TIN surface"},
      {265, "TIN zoom: the view only"},
      {268, "TIN boundary made: the TIN surface"},
      {269, "TIN triangulation: the TIN surface"},
      {270, "TIN triangles outside the boundary: the TIN surface"},
      {271, "TIN points outside the boundary: the TIN surface"},
      {272, "TIN boundary cleared: the TIN surface"},
      {273, "TIN boundary file: writes a file"},
      {277, "TIN tiles: the TIN surface"},
      {278, "TIN heights: the TIN surface"},
      {279, "TIN step: the TIN surface"},
      {302, "copy: the clipboard only"},
      {304, "undo itself"},
      {305, "redo itself"},
      {348, "extents boxes shown: an engine-wide view switch"},
      {349, "jump lines shown: the view only"},
      {351, "empties the undo list, no drawing change"},
      {356, "comparison picture: the view only"},
      {422, "zoom to the selection: the view only"},
      {423, "next layout shown: the view only"},
      {424, "previous layout shown: the view only"},
      {425, "model space shown: the view only"},
      {426, "zoom to the viewport: the view only"},
      {427, "viewport made the working one: the view only"},
      {428, "paper space made the working one: the view only"},
      {429, "cancels the running command"},
      {430, "cancels the running command"},
      {433, "magnifier: the view only"},
      {523, "library options, no drawing data"},

      {319, "leaving a block edit: the edits inside are steps of their own, and the base-point shift it makes "
            "is one (LeavingABlockEditThatKeepsTheReferencesInPlaceIsAStepOfItsOwn); leaving the shape editor "
            "drops the steps made inside and records the shape's change as one step "
            "(AnEditInTheShapeEditorIsOneUndoStepOnTheShape, AHostGroupAroundAShapeEditHoldsOnlyTheShapesChange)"},
      // Added as gxBlockAddEcw and gxBlockAddPtArray add them: appended to the block
      // without an undo step.
      {234, "ECW file: the ECW image is appended without an undo step, as gxBlockAddEcw"},
      {236, "points-array file: the array is appended without an undo step, as gxBlockAddPtArray"},
      {244, "BRI file: the big raster image is appended without an undo step, as an ECW image is"},

  };
  return list;
}

// Clicks the buttons of the modal box the command has open, by their ids, in turn.
void ClickInBox(std::initializer_list<const char*> ids) {
  QWidget* box = QApplication::activeModalWidget();
  if (!box) return;
  for (const char* id : ids) {
    auto* b = box->findChild<QAbstractButton*>(QString::fromLatin1(id));
    if (!b) {
      QTest::keyClick(box, Qt::Key_Escape);  // the row then fails, and the run goes on
      return;
    }
    b->click();
    QApplication::processEvents();
  }
}

std::vector<CommandRow> OneShotCommandRows() {
  using H = const CommandHost&;
  auto none = [](H) {};
  auto nothing = [](Scene&) {};
  return {
      // The table managers: a new record, taken by OK.
      {"LAYER new", 501, 0, nothing, [](H) { ClickInBox({"104", "901"}); }},
      // The second layer in the list (under the 20-pixel header, rows of 18) made
      // the current one.
      {"LAYER current", 501, 0, nothing,
       [](H) {
         if (QWidget* box = QApplication::activeModalWidget())
           if (auto* grid = box->findChild<QWidget*>(QStringLiteral("109")))
             QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(60, 20 + 1 * 18 + 9));
         ClickInBox({"106", "901"});
       }},
      {"TSTYLE new", 507, 0, nothing, [](H) { ClickInBox({"101", "901"}); }},
      {"PSTYLE new", 511, 0, nothing, [](H) { ClickInBox({"101", "901"}); }},
      {"DSTYLE new", 512, 0, nothing, [](H) { ClickInBox({"110", "1"}); }},
      {"LAYOUT new", 516, 0, nothing, [](H) { ClickInBox({"102", "901"}); }},
      // A click on the fourth row's status cell (under the list's 20-pixel header,
      // rows of 18) chooses it; it is made the current line type.
      {"LTYPE current", 505, 0, nothing,
       [](H) {
         if (QWidget* box = QApplication::activeModalWidget())
           if (auto* grid = box->findChild<QWidget*>(QStringLiteral("105")))
             QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20 + 3 * 18 + 9));
         ClickInBox({"103", "901"});
       }},
      // The reference to the foreign drawing deleted from the first row's menu in the
      // list (under its 20-pixel header): the question answered Yes, the count OK.
      {"XREFS delete", 517, 0, nothing,
       [](H) {
         QWidget* box = QApplication::activeModalWidget();
         if (!box) return;
         auto* grid = box->findChild<QWidget*>(QStringLiteral("101"));
         if (!grid) {
           QTest::keyClick(box, Qt::Key_Escape);
           return;
         }
         QTimer answer;
         answer.setInterval(10);
         QObject::connect(&answer, &QTimer::timeout, [] {
           auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
           if (!question) return;
           if (QAbstractButton* yes = question->button(QMessageBox::Yes)) yes->click();
           else QTest::keyClick(question, Qt::Key_Return);
         });
         answer.start();
         ChooseFromNextMenu(box, 4);
         QTest::mouseClick(grid, Qt::RightButton, Qt::NoModifier, QPoint(30, 29));
         box->close();
       },
       [](Scene& s, H) {
         const std::u16string file = ForeignFile(s);
         if (!file.empty()) gxBlockAddXref(s.model, file.c_str(), 30, 40, 1, 1, 0);
       }},
      // A line added to the scene's style "Twin", chosen in the manager's list, kept by OK.
      {"MLSTYLE line added", 513, 0, nothing,
       [](H) {
         if (QWidget* box = QApplication::activeModalWidget())
           if (auto* list = box->findChild<QListWidget*>(QStringLiteral("102"))) {
             const auto twin = list->findItems(QStringLiteral("Twin"), Qt::MatchFixedString);
             if (!twin.isEmpty()) list->setCurrentItem(twin.front());
           }
         ClickInBox({"128", "1"});
       }},
      // The drawing's limits switched on: the sixth row of the limits page is a yes/no
      // value that a click on its value cell (the right of the list) flips.
      {"DRWPRM limits on", 522, 0, nothing,
       [](H) {
         QWidget* box = QApplication::activeModalWidget();
         if (!box) return;
         auto* tree = box->findChild<QTreeWidget*>(QStringLiteral("101"));
         auto* grid = box->findChild<QWidget*>(QStringLiteral("102"));
         if (tree && grid && tree->topLevelItemCount() > 4) {
           tree->setCurrentItem(tree->topLevelItem(4));
           QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(grid->width() - 40, 20 + 5 * 18 + 9));
         }
         ClickInBox({"901"});
       }},
      // The isolines of a small surface (triangulated, isolines every 2 units made
      // through their box) put into the drawing with their labels.
      {"TIN isolines into the drawing", 274, 0, nothing, none,
       [](Scene&, H h) {
         gxTIN_Clear();
         gxTIN_BndClear();
         for (int i = 0; i < 12; ++i)
           for (int j = 0; j < 12; ++j) gxTIN_AddPoint(600 + 10 * i, 200 + 10 * j, 100 + 0.9 * i + 0.4 * j);
         // The reports answered, the isoline box filled in, as they come up.
         QTimer answer;
         answer.setInterval(10);
         QObject::connect(&answer, &QTimer::timeout, [] {
           QWidget* modal = QApplication::activeModalWidget();
           if (!modal || !modal->isVisible()) return;
           auto* stepField = modal->findChild<QLineEdit*>(QStringLiteral("155"));
           auto* ok = modal->findChild<QAbstractButton*>(QStringLiteral("1"));
           if (stepField && ok) {
             stepField->setText(QStringLiteral("2"));
             ok->click();
             return;
           }
           // The boundary's distance box: 0.
           if (!qobject_cast<QMessageBox*>(modal))
             if (auto* edit = modal->findChild<QLineEdit*>()) edit->setText(QStringLiteral("0"));
           QTest::keyClick(modal, Qt::Key_Return);
         });
         answer.start();
         gxWndExeCommand(h.window, 268, 0);
         gxWndExeCommand(h.window, 269, 0);
         gxWndExeCommand(h.window, 255, 0);
       }},
      // The selected picture reference placed 60 wide, its height in proportion.
      {"image resolution", 331, 0, [](Scene& s) { Sel(s, {&Scene::imageRef}); },
       [](H h) { h.Answer({{"125", "60"}}, {{"141", true}}); }},
      // The selected picture reference is shown at its pixel size, as one step.
      {"unscaled images", 350, 0, [](Scene& s) { Sel(s, {&Scene::imageRef}); }, none},
      {"cut", 301, 0, [](Scene& s) { Sel(s, {&Scene::pline, &Scene::circle}); }, none},
      // What the copy put on the clipboard goes in at a typed point.
      {"CBPASTE", 303, 0, [](Scene& s) { gxBlockSelectEnt(s.model, nullptr, 0); },
       [](H h) { h.Type("300,150"); h.Escape(); },
       [](Scene& s, H h) {
         Sel(s, {&Scene::circle, &Scene::line});
         gxWndExeCommand(h.window, 302, 0);
       }},
      // The colour box answered "ByBlock": with nothing selected it becomes the
      // drawing's colour (503) or fill colour (504); a selection takes it instead.
      {"window colour, nothing selected", 503, 0, [](Scene& s) { gxBlockSelectEnt(s.model, nullptr, 0); },
       [](H) { ClickInBox({"109", "1"}); }},
      {"window fill colour, nothing selected", 504, 0, [](Scene& s) { gxBlockSelectEnt(s.model, nullptr, 0); },
       [](H) { ClickInBox({"109", "1"}); }},
      {"window colour, a selection", 503, 0, [](Scene& s) { Sel(s, {&Scene::line, &Scene::circle}); },
       [](H) { ClickInBox({"109", "1"}); }},
      {"window fill colour, a selection", 504, 0, [](Scene& s) { Sel(s, {&Scene::circle}); },
       [](H) { ClickInBox({"109", "1"}); }},
      // The block shown in the window scaled by 2 about the point (0, 0).
      {"scale block", 113, 0, [](Scene&) {}, [](H h) { h.Answer({{"103", "2"}, {"106", "0"}, {"109", "0"}}, {}); },
       [](Scene& s, H h) { gxWndSetBlock(h.window, s.part); }},
  };
}

}  // namespace

// The block manager's Delete marks a block that nothing references, which the host's
// getters still find; the manager lists it no more. Undo lists it again, redo not.
TEST_F(UndoRoundTrip, ABlockDeletedInTheBlockManagerIsListedAgainAfterUndo) {
  gxBlockAddLine(gxDrwAddBlock(drawing, u"Spare", 0, 0), 0, 0, 1, 1);
  gxDrwUndoRecord(drawing, 2);
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  CommandHost h(host, cmdwin, drawing);
  ASSERT_NE(h.view, nullptr);
  const auto listed = [&] {
    bool found = false;
    QTimer::singleShot(0, h.view, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      if (auto* list = box->findChild<QListWidget*>(QStringLiteral("103")))
        found = !list->findItems(QStringLiteral("Spare"), Qt::MatchExactly).isEmpty();
      if (auto* close = box->findChild<QPushButton*>(QStringLiteral("111"))) close->click();
      else QTest::keyClick(box, Qt::Key_Escape);
    });
    gxWndExeCommand(h.window, 509, 0);
    return found;
  };
  ASSERT_TRUE(listed());
  QTimer::singleShot(0, h.view, [] {
    InBlockManager(QStringLiteral("Spare"), QStringLiteral("115"),
                   [](QWidget* box) { FillNextBox(box, {}, QStringLiteral("1")); });
  });
  gxWndExeCommand(h.window, 509, 0);
  EXPECT_FALSE(listed());
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_TRUE(listed());
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_FALSE(listed());
}

namespace {

// ---- Steps whose work outlives their entities, and the shape editor's block -----

// A host keeps an undo group open while the operator edits a shape: leaving the
// editor takes the temporary block away for good, the group holds the shape's
// change only, and undo and redo never bring the block back. The group opened
// before entering the editor, and opened once inside it.
TEST_F(UndoRoundTrip, AHostGroupAroundAShapeEditHoldsOnlyTheShapesChange) {
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  for (const bool openBeforeEntering : {true, false}) {
    SCOPED_TRACE(openBeforeEntering ? "group opened before entering" : "group opened inside the editor");
    gxBlockClear(model, nullptr);
    gxDrwUndoRecord(drawing, 2);
    ASSERT_EQ(gxBlockBeginShape(model), 1);
    gxBlockAddLine(model, 0, 0, 40, 0);
    gxBlockAddLine(model, 0, 20, 40, 20);
    GXHANDLE shape = gxBlockAddShape(model);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(gxShapeEnd(shape), 1);
    const auto parts = [&] {
      std::vector<double> v;
      for (GXHANDLE p = gxShapeGetFirstEnt(shape); p; p = gxShapeGetNextEnt(shape, p))
        for (int g = 0; g < 2; ++g) {
          double x = 0, y = 0;
          gxEntGetGrip(p, g, &x, &y);
          v.push_back(std::round(x * 1000) / 1000);
          v.push_back(std::round(y * 1000) / 1000);
        }
      return v;
    };
    const std::vector<double> before = parts();
    const auto tempBlock = [&] { return gxDrwGetObjectByName(drawing, 10, u"_Shape_tmp_block_"); };
    CommandHost h(host, cmdwin, drawing);
    ASSERT_NE(h.view, nullptr);
    const auto enter = [&] {
      gxBlockSelectEnt(model, nullptr, 0);
      h.Click(20, 0);  // selects the shape
      ChooseFromNextMenu(h.view, 32193);  // "Edit Shape"
      const QPoint p = h.At(20, 0);
      QTest::mouseMove(h.view, p);
      QTest::mouseClick(h.view, Qt::RightButton, Qt::NoModifier, p);
      return tempBlock() != nullptr && gxPropGetHandle(h.window, 323) == tempBlock();
    };
    const auto leave = [&] {
      gxWndExeCommand(h.window, 319, 0);  // "Close shape"
      return gxPropGetHandle(h.window, 323) == model;
    };
    if (openBeforeEntering) {
      ASSERT_EQ(gxDrwUndoRecord(drawing, 0), 1);
    }
    ASSERT_TRUE(enter());
    if (!openBeforeEntering) {
      ASSERT_EQ(gxDrwUndoRecord(drawing, 0), 1);
    }
    // The upper part moved by (7, 9) in the editor.
    GXHANDLE upper = gxBlockGetNextEnt(tempBlock(), gxBlockGetFirstEnt(tempBlock()));
    ASSERT_NE(upper, nullptr);
    ASSERT_EQ(gxEntMove(upper, 7, 9), 1);
    ASSERT_TRUE(leave());
    gxDrwUndoRecord(drawing, 1);
    EXPECT_EQ(tempBlock(), nullptr);
    const std::vector<double> moved = parts();
    ASSERT_EQ(moved, (std::vector<double>{0, 0, 40, 0, 7, 29, 47, 29}));

    EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
    EXPECT_EQ(parts(), before) << "undo gives the shape back";
    EXPECT_EQ(tempBlock(), nullptr) << "undo does not bring the temporary block back";
    EXPECT_EQ(gxDrwUndo(drawing, 0), 0) << "the group was the only step";
    EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
    EXPECT_EQ(parts(), moved) << "redo moves the part again";
    EXPECT_EQ(tempBlock(), nullptr) << "redo does not bring the temporary block back";
    EXPECT_EQ(gxDrwUndo(drawing, 1), 0);
    ASSERT_TRUE(enter()) << "the shape can be edited again";
    EXPECT_TRUE(leave());
    EXPECT_EQ(tempBlock(), nullptr);
    EXPECT_EQ(parts(), moved);
  }
}

// A refill gives the block another base point and description. Its entities,
// old and new, then go for good (the block emptied): undo still gives the block
// its own data back.
TEST_F(UndoRoundTrip, UndoOfARefillWhoseEntitiesAreGoneStillGivesTheBlockItsData) {
  GXHANDLE d = gxCreateDrawing();
  GXHANDLE m = gxDrwGetFirstObject(d, 10);
  GXHANDLE part = gxDrwAddBlock(d, u"Part", 1, 2);
  gxBlockAddCircle(part, 0, 0, 1, 0);
  gxBlockAddBlockRef(m, part, 10, 10, 1, 0);
  GXHANDLE other = gxCreateDrawing();
  GXHANDLE source = gxDrwAddBlock(other, u"Part", 7, 8);
  gxBlockAddLine(source, 0, 0, 3, 3);
  gxPropPutStr(source, 4003, u"from the other drawing");
  gxDrwUndoRecord(d, 0);
  ASSERT_EQ(gxDrwAddBlockFromDrw(d, u"Part", other, 1, nullptr), part);
  gxDrwUndoRecord(d, 1);
  ASSERT_EQ(gxPropGetFloat(part, 4801), 7.0);
  ASSERT_EQ(gxBlockClear(part, nullptr), 1);
  EXPECT_EQ(gxDrwUndo(d, 0), 1);
  EXPECT_EQ(gxPropGetFloat(part, 4801), 1.0);
  EXPECT_EQ(gxPropGetFloat(part, 4802), 2.0);
  EXPECT_EQ(Narrow(gxPropGetStr(part, 4003)), "");
  EXPECT_EQ(gxDrwUndo(d, 1), 1);
  EXPECT_EQ(gxPropGetFloat(part, 4801), 7.0);
  EXPECT_EQ(Narrow(gxPropGetStr(part, 4003)), "from the other drawing");
  gxDeleteDrawing(other);
  gxDeleteDrawing(d);
}

// Steps that keep their entities inside their data (a draw order, a hatch's
// boundaries), a replacing step whose old side went, and an add whose entity a
// shape took in: once their entities are gone for good they leave the list, and
// undo goes on with the step before (a circle added to another block).
TEST_F(UndoRoundTrip, StepsThatCouldOnlyDoNothingOrDestroyLeaveWithTheirEntities) {
  struct Case {
    const char* name;
    std::function<void(GXHANDLE d, GXHANDLE m)> step;  // recorded
    std::function<void(GXHANDLE d, GXHANDLE m)> free;  // not recorded
    bool hatched = false;  // the first circle bounds an associative hatch
  };
  const std::vector<Case> cases = {
      {"draw order, then gxBlockClear",
       [](GXHANDLE, GXHANDLE m) {
         std::vector<GxSortPair> pairs;
         unsigned long long key = 1000;
         for (GXHANDLE e = gxBlockGetFirstEnt(m); e; e = gxBlockGetNextEnt(m, e))
           pairs.push_back({gxPropGetInt(e, 5001), key--});
         pairs.resize(200, GxSortPair{0, 0});
         EXPECT_EQ(gxBlockSortEnts2(m, pairs.data()), 1);
       },
       [](GXHANDLE, GXHANDLE m) { EXPECT_EQ(gxBlockClear(m, nullptr), 1); }},
      {"a hatch's boundary erased, then purged",
       [](GXHANDLE, GXHANDLE m) { EXPECT_EQ(gxEntErase(gxBlockGetFirstEnt(m), 1), 1); },
       [](GXHANDLE, GXHANDLE m) { EXPECT_EQ(gxBlockPurge(m), 1); }, true},
      {"a block reference exploded, then purged",
       [](GXHANDLE, GXHANDLE m) {
         GXHANDLE ref = nullptr;
         for (GXHANDLE e = gxBlockGetFirstEnt(m); e; e = gxBlockGetNextEnt(m, e))
           if (gxPropGetInt(e, 5030) == 105) ref = e;
         ASSERT_NE(ref, nullptr);
         EXPECT_EQ(gxEntExplode(ref, 0, 1), 1);
       },
       [](GXHANDLE, GXHANDLE m) { EXPECT_EQ(gxBlockPurge(m), 1); }},
      {"a line added, then taken into a shape",
       [](GXHANDLE, GXHANDLE m) { EXPECT_NE(gxBlockAddLine(m, 0, 50, 30, 50), nullptr); },
       [](GXHANDLE, GXHANDLE m) { EXPECT_NE(gxBlockAddShape(m), nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GXHANDLE d = gxCreateDrawing();
    GXHANDLE m = gxDrwGetFirstObject(d, 10);
    gxBlockAddCircle(m, 0, 0, 10, 0);
    gxBlockAddLine(m, 20, 0, 40, 0);
    GXHANDLE part = gxDrwAddBlock(d, u"Part", 0, 0);
    gxBlockAddCircle(part, 0, 0, 1, 0);
    ASSERT_NE(gxBlockAddBlockRef(m, part, 100, 0, 1, 0), nullptr);
    if (c.hatched) {
      gxBlockSelectEnt(m, gxBlockGetFirstEnt(m), 1);
      ASSERT_NE(gxBlockAddHatch(m, u"", u"0,0,0,0,0.01", 100, 0), nullptr);
      gxBlockSelectEnt(m, nullptr, 0);
    }
    GXHANDLE elsewhere = gxDrwAddBlock(d, u"Elsewhere", 0, 0);
    gxDrwUndoRecord(d, 0);
    GXHANDLE added = gxBlockAddCircle(elsewhere, 50, 50, 5, 0);
    gxDrwUndoRecord(d, 1);
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(gxBlockBeginShape(m), 1);
    gxDrwUndoRecord(d, 0);
    c.step(d, m);
    gxDrwUndoRecord(d, 1);
    c.free(d, m);
    int shown = 0;
    for (GXHANDLE e = gxBlockGetFirstEnt(m); e; e = gxBlockGetNextEnt(m, e)) shown += !gxPropGetBool(e, 5031);
    EXPECT_EQ(gxDrwUndo(d, 0), 1);
    EXPECT_EQ(gxPropGetBool(added, 5031), 1) << "the undo takes back the circle's add";
    int shownAfter = 0;
    for (GXHANDLE e = gxBlockGetFirstEnt(m); e; e = gxBlockGetNextEnt(m, e)) shownAfter += !gxPropGetBool(e, 5031);
    EXPECT_EQ(shownAfter, shown) << "nothing in model space goes or comes back";
    EXPECT_EQ(gxDrwUndo(d, 0), 0) << "nothing is left to undo";
    EXPECT_EQ(gxDrwUndo(d, 1), 1);
    EXPECT_EQ(gxPropGetBool(added, 5031), 0) << "the redo gives the circle back";
    EXPECT_EQ(gxDrwUndo(d, 1), 0) << "nothing is left to redo";
    gxDeleteDrawing(d);
  }
}

// A layer a viewport's layer record names stays while the record does: deleted,
// a later layer could take its place in the record.
TEST_F(UndoRoundTrip, ALayerAViewportsLayerRecordNamesIsNotDeleted) {
  GXHANDLE layout = gxDrwAddBlockPaper(drawing, u"Sheet", 100, 0, 0, 0);
  ASSERT_NE(layout, nullptr);
  GXHANDLE vp = gxBlockAddViewport(layout, 0, 0, 20, 20, 0, 0, 0, 0);
  ASSERT_NE(vp, nullptr);
  GXHANDLE l1 = gxDrwAddLayer(drawing, u"L1", u"1", nullptr, 0);
  ASSERT_NE(l1, nullptr);
  ASSERT_EQ(gxVportLayerCmd(vp, 2, l1), 1);  // the viewport keeps a record of L1
  EXPECT_EQ(gxDrwDeleteObject(drawing, l1), 0) << "the viewport's record still names it";
  EXPECT_EQ(gxDrwGetObjectByName(drawing, 1, u"L1"), l1);
  ASSERT_EQ(gxVportLayerCmd(vp, 3, l1), 1);  // the record goes
  EXPECT_EQ(gxDrwDeleteObject(drawing, l1), 1);
  EXPECT_EQ(gxDrwGetObjectByName(drawing, 1, u"L1"), nullptr);
}

}  // namespace

namespace {

// ---- The layer order window, the block manager's bulk delete, order steps --------

std::vector<long long> EntityOrder(GXHANDLE block) {
  std::vector<long long> ids;
  for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) ids.push_back(gxPropGetInt(e, 5001));
  return ids;
}

QWidget* LayerOrderWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("GxLayerWnd") && w->isVisible()) return w;
  return nullptr;
}

}  // namespace

// The operator drags the first layer of the layer order window (502) below the
// second: the layers' order, the table's order and the entities' order change
// together, and a host's group holds them as one step that undo and redo take back
// and give again.
TEST_F(UndoRoundTrip, ADropInTheLayerOrderWindowIsOneUndoStep) {
  GXHANDLE l1 = gxDrwAddLayer(drawing, u"L1", u"1", nullptr, 0);
  GXHANDLE l2 = gxDrwAddLayer(drawing, u"L2", u"2", nullptr, 0);
  ASSERT_NE(l1, nullptr);
  ASSERT_NE(l2, nullptr);
  // One line on each of "0", L1 and L2, in that order.
  gxBlockAddLine(model, 0, 5, 10, 5);
  gxPropPutHandle(gxBlockAddLine(model, 0, 10, 10, 10), 5020, l1);
  gxPropPutHandle(gxBlockAddLine(model, 0, 0, 10, 0), 5020, l2);
  gxDrwUndoRecord(drawing, 2);
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  CommandHost h(host, cmdwin, drawing);
  gxWndExeCommand(h.window, 502, 0);
  QWidget* layers = LayerOrderWindow();
  ASSERT_NE(layers, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(layers));
  const auto tableBefore = LayerOrder(drawing);
  const auto entitiesBefore = EntityOrder(model);
  gxDrwUndoRecord(drawing, 0);
  // Rows are 20 pixels high; the name starts right of the lamp.
  QTest::mousePress(layers, Qt::LeftButton, Qt::NoModifier, QPoint(60, 10));
  QTest::mouseMove(layers, QPoint(60, 30));
  QTest::mouseMove(layers, QPoint(60, 50));
  QTest::mouseRelease(layers, Qt::LeftButton, Qt::NoModifier, QPoint(60, 50));
  gxDrwUndoRecord(drawing, 1);
  const auto tableAfter = LayerOrder(drawing);
  const auto entitiesAfter = EntityOrder(model);
  ASSERT_NE(tableAfter, tableBefore) << "the drop reorders the layers";
  ASSERT_NE(entitiesAfter, entitiesBefore) << "and the entities by their layers";
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(LayerOrder(drawing), tableBefore);
  EXPECT_EQ(EntityOrder(model), entitiesBefore);
  EXPECT_EQ(gxDrwUndo(drawing, 0), 0) << "the drop was one step";
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(LayerOrder(drawing), tableAfter);
  EXPECT_EQ(EntityOrder(model), entitiesAfter);
  layers->close();
}

// The layer manager's Delete marks a layer that only a sort on the undo list
// orders, and OK purges it: the sort then orders the layers that are left.
TEST_F(UndoRoundTrip, TheLayerManagerPurgesALayerASortOnTheUndoListOrders) {
  GXHANDLE zeta = gxDrwAddLayer(drawing, u"Zeta", u"1", nullptr, 0);
  ASSERT_EQ(gxPropPutInt(zeta, 4012, 5), 1);
  ASSERT_NE(gxDrwAddLayer(drawing, u"Alpha", u"2", nullptr, 0), nullptr);
  ASSERT_NE(gxDrwAddLayer(drawing, u"Beta", u"3", nullptr, 0), nullptr);
  gxDrwUndoRecord(drawing, 2);
  gxDrwUndoRecord(drawing, 0);
  ASSERT_EQ(gxDrwSortObjects(drawing, 1), 1);
  gxDrwUndoRecord(drawing, 1);
  ASSERT_EQ(LayerOrder(drawing), (std::vector<std::u16string>{u"0", u"Alpha", u"Beta", u"Zeta"}));
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  CommandHost h(host, cmdwin, drawing);
  ASSERT_NE(h.view, nullptr);
  // Alpha is the second row (under the 20-pixel header, rows of 18): Delete, OK.
  QTimer::singleShot(0, h.view, [] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    if (auto* grid = box->findChild<QWidget*>(QStringLiteral("109")))
      QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(60, 20 + 1 * 18 + 9));
    ClickInBox({"105", "901"});
  });
  gxWndExeCommand(h.window, 501, 0);
  EXPECT_EQ(gxDrwGetObjectByName(drawing, 1, u"Alpha"), nullptr) << "the marked layer was kept";
  EXPECT_EQ(LayerOrder(drawing), (std::vector<std::u16string>{u"0", u"Beta", u"Zeta"}));
  // The manager's session is a step of its own, its purge with it; the sort under
  // it then orders all four again.
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(LayerOrder(drawing), (std::vector<std::u16string>{u"0", u"Alpha", u"Beta", u"Zeta"}));
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(LayerOrder(drawing), (std::vector<std::u16string>{u"0", u"Zeta", u"Alpha", u"Beta"}));
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(LayerOrder(drawing), (std::vector<std::u16string>{u"0", u"Beta", u"Zeta"}));
}

// The block manager's Delete with "all unused" ticked marks every block nothing
// references: one step, which lists them all again on undo, as the single Delete.
TEST_F(UndoRoundTrip, DeletingAllUnusedBlocksInTheBlockManagerIsOneUndoStep) {
  gxBlockAddLine(gxDrwAddBlock(drawing, u"Spare", 0, 0), 0, 0, 1, 1);
  gxBlockAddLine(gxDrwAddBlock(drawing, u"Other", 0, 0), 0, 0, 2, 2);
  GXHANDLE used = gxDrwAddBlock(drawing, u"Used", 0, 0);
  gxBlockAddLine(used, 0, 0, 3, 3);
  ASSERT_NE(gxBlockAddBlockRef(model, used, 10, 10, 1, 0), nullptr);
  gxDrwUndoRecord(drawing, 2);
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  CommandHost h(host, cmdwin, drawing);
  ASSERT_NE(h.view, nullptr);
  const auto listed = [&] {
    std::set<QString> names;
    QTimer::singleShot(0, h.view, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      if (auto* list = box->findChild<QListWidget*>(QStringLiteral("103")))
        for (int i = 0; i < list->count(); ++i) names.insert(list->item(i)->text());
      if (auto* close = box->findChild<QPushButton*>(QStringLiteral("111"))) close->click();
      else QTest::keyClick(box, Qt::Key_Escape);
    });
    gxWndExeCommand(h.window, 509, 0);
    return names;
  };
  const std::set<QString> all = {QStringLiteral("Other"), QStringLiteral("Spare"), QStringLiteral("Used")};
  ASSERT_EQ(listed(), all);
  QTimer::singleShot(0, h.view, [] {
    InBlockManager(QStringLiteral("Spare"), QStringLiteral("115"), [](QWidget* box) {
      QTimer::singleShot(10, box, [box] {
        QWidget* ask = QApplication::activeModalWidget();
        if (!ask || ask == box) return;
        if (auto* unused = ask->findChild<QCheckBox*>(QStringLiteral("103"))) unused->setChecked(true);
        AnswerNextBox(box, QMessageBox::Ok);  // the count of blocks deleted
        if (auto* yes = ask->findChild<QPushButton*>(QStringLiteral("1"))) yes->click();
        else QTest::keyClick(ask, Qt::Key_Escape);
      });
    });
  });
  gxWndExeCommand(h.window, 509, 0);
  EXPECT_EQ(listed(), std::set<QString>{QStringLiteral("Used")});
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(listed(), all);
  EXPECT_EQ(gxDrwUndo(drawing, 0), 0) << "the delete was one step";
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(listed(), std::set<QString>{QStringLiteral("Used")});
}

// A rename the block table refuses (an empty name when "Block 1" to "Block 999" are
// all taken) changes nothing, so what could be redone stays.
TEST_F(UndoRoundTrip, ARefusedBlockRenameKeepsWhatCouldBeRedone) {
  for (int i = 1; i <= 999; ++i) {
    const std::u16string name = u"Block " + QString::number(i).toStdU16String();
    ASSERT_NE(gxDrwAddBlock(drawing, name.c_str(), 0, 0), nullptr);
  }
  gxDrwAddBlock(drawing, u"Part", 0, 0);
  gxDrwUndoRecord(drawing, 2);
  gxDrwUndoRecord(drawing, 0);
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 5, 5);
  gxDrwUndoRecord(drawing, 1);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  CommandHost h(host, cmdwin, drawing);
  ASSERT_NE(h.view, nullptr);
  QTimer::singleShot(0, h.view, [] {
    InBlockManager(QStringLiteral("Part"), QStringLiteral("112"), [](QWidget* box) {
      FillNextBox(box, {{QStringLiteral("102"), QString()}}, QStringLiteral("1"));
    });
  });
  gxWndExeCommand(h.window, 509, 0);
  EXPECT_NE(gxDrwGetObjectByName(drawing, 10, u"Part"), nullptr) << "the rename was refused";
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1) << "the line's add can still be redone";
  EXPECT_EQ(gxPropGetBool(line, 5031), 0);
}

// An order step whose moved entities were purged is left with one order on both
// sides: it goes, and the host's undo takes back the step before it.
TEST_F(UndoRoundTrip, AnOrderLeftTheSameByAPurgeIsNoStep) {
  GXHANDLE d = gxCreateDrawing();
  GXHANDLE m = gxDrwGetFirstObject(d, 10);
  GXHANDLE a = gxBlockAddLine(m, 0, 0, 1, 0);
  GXHANDLE b = gxBlockAddLine(m, 0, 1, 1, 1);
  GXHANDLE c = gxBlockAddLine(m, 0, 2, 1, 2);
  GXHANDLE elsewhere = gxDrwAddBlock(d, u"Elsewhere", 0, 0);
  gxDrwUndoRecord(d, 0);
  GXHANDLE added = gxBlockAddCircle(elsewhere, 50, 50, 5, 0);
  gxDrwUndoRecord(d, 1);
  ASSERT_NE(added, nullptr);
  gxDrwUndoRecord(d, 0);
  // C first: [A, B, C] becomes [C, A, B].
  const GxSortPair pairs[] = {
      {gxPropGetInt(c, 5001), 1}, {gxPropGetInt(a, 5001), 2}, {gxPropGetInt(b, 5001), 3}, {0, 0}};
  ASSERT_EQ(gxBlockSortEnts2(m, pairs), 1);
  gxDrwUndoRecord(d, 1);
  ASSERT_EQ(EntityOrder(m).front(), gxPropGetInt(c, 5001));
  ASSERT_EQ(gxEntErase(c, 1), 1);
  ASSERT_EQ(gxBlockPurge(m), 1);
  EXPECT_EQ(gxDrwUndo(d, 0), 1);
  EXPECT_EQ(gxPropGetBool(added, 5031), 1) << "the undo takes back the circle's add";
  EXPECT_EQ(gxDrwUndo(d, 0), 0) << "nothing is left to undo";
  gxDeleteDrawing(d);
}

namespace {

// ---- The property window's drawing rows ----------------------------------------------

// The rows of the property window with nothing selected that take input, in the
// order the arrow keys walk them.
const int kPropertyWindowInputRows[] = {3081, 3086, 3051, 3052, 3053, 3065, 3063, 3064, 3066, 3054, 3055,
                                        3056, 323,  4801, 4802, 316,  317,  318,  319,  304,  320};

// A property window beside a view window of the drawing, with nothing selected,
// worked as an operator works it: the arrow keys walk to a row, Return opens its
// editor, Return in the edit field or a choice in the list applies the value.
class PropertyWindowAtHand {
 public:
  PropertyWindowAtHand(QWidget& host, GXHANDLE cmdwin, GXHANDLE drawing) : view_(host, cmdwin, drawing) {
    // The window adds the dotted line type it draws with when it first paints.
    for (int i = 0; i < 100 && !gxDrwGetObjectByName(drawing, 2, u"CustomDot"); ++i) {
      gxWndRedraw(view_.window);
      QApplication::processEvents();
    }
    host.resize(920, 440);
    props_ = gxCreateProps(&host);
    gxPropsResize(props_, 620, 0, 300, 440);
    gxWndSetProps(view_.window, props_);
    grid_ = host.findChild<QWidget*>(QStringLiteral("GxPropGridWnd"));
  }
  ~PropertyWindowAtHand() {
    gxWndSetProps(view_.window, nullptr);
    gxDeleteProps(props_);
  }
  PropertyWindowAtHand(const PropertyWindowAtHand&) = delete;
  PropertyWindowAtHand& operator=(const PropertyWindowAtHand&) = delete;

  bool Ready() const { return props_ && grid_; }
  GXHANDLE Window() const { return view_.window; }

  // The row's editor, opened from a freshly read sheet: an edit field or a list.
  QWidget* Open(int id) {
    gxPropsUpdate(props_, 1);
    const int* row = std::find(std::begin(kPropertyWindowInputRows), std::end(kPropertyWindowInputRows), id);
    if (row == std::end(kPropertyWindowInputRows)) return nullptr;
    for (const int* r = std::begin(kPropertyWindowInputRows); r <= row; ++r) QTest::keyClick(grid_, Qt::Key_Down);
    QTest::keyClick(grid_, Qt::Key_Return);
    return Editor();
  }
  // What the row shows, as its editor opens with it; the editor is left unapplied.
  QString Shown(int id) {
    QWidget* editor = Open(id);
    QString text = QStringLiteral("<no editor>");
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) text = edit->text();
    else if (auto* list = qobject_cast<QComboBox*>(editor)) text = list->currentText();
    if (editor) QTest::keyClick(editor, Qt::Key_Escape);
    return text;
  }
  bool Type(int id, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(Open(id));
    if (!edit) return false;
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    return true;
  }
  // Chooses the list item with the text.
  bool Choose(int id, const QString& item) {
    auto* list = qobject_cast<QComboBox*>(Open(id));
    if (!list) return false;
    const int at = list->findText(item);
    if (at < 0 || at == list->currentIndex()) return false;
    list->setCurrentIndex(at);
    return true;
  }
  // Chooses the first item other than the shown one that stands for a value of
  // the drawing (not the colour window's item).
  bool ChooseAnother(int id) {
    auto* list = qobject_cast<QComboBox*>(Open(id));
    if (!list) return false;
    for (int i = 0; i < list->count(); ++i) {
      if (i == list->currentIndex() || list->itemData(i).toLongLong() < 0) continue;
      list->setCurrentIndex(i);
      return true;
    }
    return false;
  }

  // Walks the freshly read sheet row by row to the first of its first `most` rows
  // whose edit field opens with `shown` (the rows of a selection, whose order the
  // drawing rows' list does not give); null when none does.
  QLineEdit* OpenRowShowing(const QString& shown, int most = 6) {
    for (int n = 1; n <= most; ++n) {
      gxPropsUpdate(props_, 1);
      for (int i = 0; i < n; ++i) QTest::keyClick(grid_, Qt::Key_Down);
      QTest::keyClick(grid_, Qt::Key_Return);
      QWidget* editor = Editor();
      auto* edit = qobject_cast<QLineEdit*>(editor);
      if (edit && edit->text() == shown) return edit;
      if (editor) QTest::keyClick(editor, Qt::Key_Escape);
    }
    return nullptr;
  }
  // Types `text` into the row that shows `shown`.
  bool TypeOver(const QString& shown, const QString& text) {
    QLineEdit* edit = OpenRowShowing(shown);
    if (!edit) return false;
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    return true;
  }

 private:
  QWidget* Editor() const {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (auto* edit = grid_->findChild<QLineEdit*>(QStringLiteral("PropEditField"))) return edit;
    return grid_->findChild<QComboBox*>(QStringLiteral("702"));
  }

  CommandHost view_;
  GXHANDLE props_ = nullptr;
  QWidget* grid_ = nullptr;
};

struct PropertyWindowRow {
  const char* name;
  int id;
  std::function<bool(PropertyWindowAtHand&)> act;  // what the operator does
  std::function<void(Scene&)> prepare = {};
};

}  // namespace

// Each drawing row typed or chosen in the property window, with no group of the
// host's around it, is one undo step of its own: undo gives back the drawing and
// what the row shows, redo gives both again, and nothing before it is undone.
TEST_F(UndoRoundTrip, EveryDrawingRowOfThePropertyWindowIsOneUndoStepOfItsOwn) {
  const PropertyWindowRow rows[] = {
      {"current colour", 3081, [](PropertyWindowAtHand& w) { return w.ChooseAnother(3081); },
       // A second colour in the used-colour list, for the row to choose from.
       [](Scene& s) { gxPropPutInt(s.drawing, 3081, static_cast<int>(0x80000001u)); }},
      {"current fill colour", 3086, [](PropertyWindowAtHand& w) { return w.ChooseAnother(3086); },
       [](Scene& s) { gxPropPutInt(s.drawing, 3086, static_cast<int>(0x80000003u)); }},
      {"current layer", 3051, [](PropertyWindowAtHand& w) { return w.Choose(3051, QStringLiteral("Cut")); }},
      {"current linetype", 3052, [](PropertyWindowAtHand& w) { return w.ChooseAnother(3052); }},
      {"linetype scale", 3053, [](PropertyWindowAtHand& w) { return w.Type(3053, QStringLiteral("2.5")); }},
      {"current lineweight", 3065, [](PropertyWindowAtHand& w) { return w.Type(3065, QStringLiteral("0.3")); }},
      {"default lineweight", 3066, [](PropertyWindowAtHand& w) { return w.Type(3066, QStringLiteral("0.6")); }},
      {"lineweight scale", 3064, [](PropertyWindowAtHand& w) { return w.Type(3064, QStringLiteral("0.5")); }},
      {"block base point x", 4801, [](PropertyWindowAtHand& w) { return w.Type(4801, QStringLiteral("12.5")); }},
      {"block base point y", 4802, [](PropertyWindowAtHand& w) { return w.Type(4802, QStringLiteral("-4")); }},
  };
  Dumper dumper;
  Tally tally;
  HostApp();
  for (const PropertyWindowRow& row : rows) {
    SCOPED_TRACE(row.name);
    QWidget host;
    GXHANDLE cmdwin = ShowWithCommandLine(host);
    ASSERT_NE(cmdwin, nullptr);
    Scene s;
    s.folder = folder;
    s.drawing = gxCreateDrawing();
    s.model = gxDrwGetFirstObject(s.drawing, 10);
    Build(s);
    if (row.prepare) row.prepare(s);
    std::string fault;
    {
      PropertyWindowAtHand w(host, cmdwin, s.drawing);
      ASSERT_TRUE(w.Ready());
      gxDrwUndoRecord(s.drawing, 2);
      const auto before = dumper.Dump(s.drawing);
      const QString shownBefore = w.Shown(row.id);
      const bool done = row.act(w);
      const auto after = dumper.Dump(s.drawing);
      const QString shownAfter = w.Shown(row.id);
      const auto differs = [&](const std::vector<std::string>& dump, const std::vector<std::string>& want,
                               const QString& wantShown) {
        std::string d = Difference(want, dump);
        const QString shown = w.Shown(row.id);
        if (d.empty() && shown != wantShown)
          d = "the row shows " + shown.toStdString() + ", not " + wantShown.toStdString();
        return d;
      };
      if (!done) {
        fault = "the operator could not give the value";
      } else if (Difference(before, after).empty() && shownBefore == shownAfter) {
        fault = "the row changed nothing";
      } else {
        for (int round = 1; round <= 2 && fault.empty(); ++round) {
          const int undone = gxDrwUndo(s.drawing, 0);
          if (std::string d = differs(dumper.Dump(s.drawing), before, shownBefore); !d.empty())
            fault = "undo " + std::to_string(round) + ": " + d;
          else if (undone != 1)
            fault = "undo " + std::to_string(round) + " answered " + std::to_string(undone);
          const int redone = gxDrwUndo(s.drawing, 1);
          if (std::string d = differs(dumper.Dump(s.drawing), after, shownAfter); fault.empty() && !d.empty())
            fault = "redo " + std::to_string(round) + ": " + d;
          else if (fault.empty() && redone != 1)
            fault = "redo " + std::to_string(round) + " answered " + std::to_string(redone);
        }
        if (fault.empty() && (gxDrwUndo(s.drawing, 0) != 1 || gxDrwUndo(s.drawing, 0) != 0))
          fault = "the row was not one step";
      }
    }
    ++tally.operations;
    if (!fault.empty()) {
      ++tally.wrong;
      tally.faults.push_back(std::string(row.name) + " (" + std::to_string(row.id) + "): " + fault.substr(0, 200));
    }
    gxDeleteDrawing(s.drawing);
  }
  for (const std::string& f : tally.faults) ADD_FAILURE() << f;
  std::printf("undo round trips: %d operations, %d wrong, 0 left out (property window)\n", tally.operations,
              tally.wrong);
  EXPECT_EQ(tally.wrong, 0);
}

// The view rows change how the window shows the drawing, not the drawing, and a
// drawing row given the value it has changes nothing: none of them is a step, so
// what could be redone stays.
TEST_F(UndoRoundTrip, ThePropertyWindowsViewRowsKeepWhatCouldBeRedone) {
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  PropertyWindowAtHand w(host, cmdwin, drawing);
  ASSERT_TRUE(w.Ready());
  gxDrwUndoRecord(drawing, 2);
  gxDrwUndoRecord(drawing, 0);
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 5, 5);
  gxDrwUndoRecord(drawing, 1);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  const QString width = w.Shown(318);
  ASSERT_TRUE(w.Type(318, QStringLiteral("333")));
  EXPECT_NE(w.Shown(318), width) << "the view is wider";
  ASSERT_TRUE(w.Type(316, QStringLiteral("40")));
  ASSERT_TRUE(w.Type(304, QStringLiteral("0.5")));
  const int rulers = gxPropGetBool(w.Window(), 320);
  w.Open(320);  // Return on a choice row switches it to its next state
  EXPECT_NE(gxPropGetBool(w.Window(), 320), rulers);
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1) << "the line's add can still be redone";
  EXPECT_EQ(gxPropGetBool(line, 5031), 0);
  gxDrwUndoRecord(drawing, 0);
  GXHANDLE circle = gxBlockAddCircle(model, 0, 0, 5, 0);
  gxDrwUndoRecord(drawing, 1);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  // The scale is 1; typed as "1" the text differs from the one shown, the value not.
  const QString scale = w.Shown(3053);
  ASSERT_NE(scale, QStringLiteral("1"));
  ASSERT_TRUE(w.Type(3053, QStringLiteral("1")));
  EXPECT_EQ(w.Shown(3053), scale);
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1) << "the same linetype scale again changed nothing";
  EXPECT_EQ(gxPropGetBool(circle, 5031), 0);
}


// ---- The line-type, text-style and point-style managers --------------------------
// Their edits take effect at once and stay on Cancel; what one session of a manager
// changed is one undo step, the removal of marked records at OK with it.

// Clicks a cell of the open manager's list (child "105", under its 20-pixel header,
// rows of 18): a second click on the same row opens the cell's editor.
void ClickManagerCell(int x, int row, int times = 1, const QString& list = QStringLiteral("105")) {
  QWidget* box = QApplication::activeModalWidget();
  QWidget* grid = box ? box->findChild<QWidget*>(list) : nullptr;
  if (!grid) return;
  for (int i = 0; i < times; ++i) QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(x, 20 + row * 18 + 9));
}

// Types `text` into a cell of the manager's list through its editor.
void EditManagerCell(int x, int row, const QString& text, const QString& list = QStringLiteral("105")) {
  ClickManagerCell(x, row, 2, list);
  QWidget* box = QApplication::activeModalWidget();
  QWidget* grid = box ? box->findChild<QWidget*>(list) : nullptr;
  auto* edit = grid ? grid->findChild<QLineEdit*>(QStringLiteral("102")) : nullptr;
  if (!edit) return;  // nothing changes, and the row fails
  edit->setText(text);
  QTest::keyClick(edit, Qt::Key_Return);
}

void ChooseInList(const char* list, const char* item) {
  if (QWidget* box = QApplication::activeModalWidget())
    if (auto* l = box->findChild<QListWidget*>(QString::fromLatin1(list))) {
      const auto found = l->findItems(QString::fromLatin1(item), Qt::MatchFixedString);
      if (!found.isEmpty()) l->setCurrentItem(found.front());
    }
}

void ChooseFirstDimStyle() {
  if (QWidget* box = QApplication::activeModalWidget())
    if (auto* list = box->findChild<QListWidget*>(QStringLiteral("102"))) list->setCurrentRow(0);
}

// The records the rows edit sort first by name ("A..."), so they are the first row.
std::vector<CommandRow> TableManagerEditRows() {
  using H = const CommandHost&;
  auto nothing = [](Scene&) {};
  auto dash = [](Scene& s, H) { gxDrwAddLinetype(s.drawing, u"ADash", u"A,1,-1"); };
  auto text = [](Scene& s, H) { gxDrwAddTextStyle(s.drawing, u"AText", u"simplex", 0); };
  auto styledText = [](Scene& s, H) {
    GXHANDLE style = gxDrwAddTextStyle(s.drawing, u"AText", u"simplex", 0);
    gxPropPutHandle(s.drawing, 3054, style);
    // No height, width or oblique of its own: the style's.
    gxBlockAddText2(s.model, u"Kerf 12", 10, 10, 0, 0.0, 0.0, 0.0, 0.0);
  };
  auto point = [](Scene& s, H) { gxDrwAddPntStyle(s.drawing, u"APoint", nullptr, 1, nullptr, 2.5, 1); };
  auto dim = [](Scene& s, H) { gxDrwAddDimStyle(s.drawing, u"ADim"); };
  auto filling = [](Scene& s, H) { gxDrwAddFilling(s.drawing, u"AFill"); };
  auto sheet = [](Scene& s, H) { gxDrwAddBlockPaper(s.drawing, u"Sheet", 0, 1, 297, 210); };
  // Line-type columns: status 50, name 150, length 50, scale 50, refs 50, description 200.
  // Text styles: status 50, name 150, font 150, solid 50, height 50, width 50, oblique 50.
  // Point styles: status 45, name 120, block 120, scale 50, text style 120, height 50, snap 50.
  return {
      {"LTYPE rename", 505, 0, nothing,
       [](H) {
         EditManagerCell(125, 0, QStringLiteral("Renamed"));
         ClickInBox({"901"});
       },
       dash},
      {"LTYPE scale", 505, 0, nothing,
       [](H) {
         EditManagerCell(275, 0, QStringLiteral("2.5"));
         ClickInBox({"901"});
       },
       dash},
      {"LTYPE description, kept on Cancel", 505, 0, nothing,
       [](H) {
         EditManagerCell(450, 0, QStringLiteral("Dashes"));
         ClickInBox({"2"});
       },
       dash},
      {"LTYPE current, kept on Cancel", 505, 0, nothing,
       [](H) {
         ClickManagerCell(10, 0);
         ClickInBox({"103", "2"});
       },
       dash},
      {"LTYPE delete", 505, 0, nothing,
       [](H) {
         ClickManagerCell(10, 0);
         ClickInBox({"102", "901"});
       },
       dash},
      {"LTYPE marked, kept on Cancel", 505, 0, nothing,
       [](H) {
         ClickManagerCell(10, 0);
         ClickInBox({"102", "2"});
       },
       dash},
      {"TSTYLE rename", 507, 0, nothing,
       [](H) {
         EditManagerCell(125, 0, QStringLiteral("Renamed"));
         ClickInBox({"901"});
       },
       text},
      {"TSTYLE height, kept on Cancel", 507, 0, nothing,
       [](H) {
         EditManagerCell(425, 0, QStringLiteral("4.5"));
         ClickInBox({"2"});
       },
       text},
      {"TSTYLE oblique", 507, 0, nothing,
       [](H) {
         EditManagerCell(525, 0, QStringLiteral("15"));
         ClickInBox({"901"});
       },
       text},
      // A text of the style is laid out by it: undo and redo lay it out again.
      {"TSTYLE height, a text uses it", 507, 0, nothing,
       [](H) {
         EditManagerCell(425, 0, QStringLiteral("4.5"));
         ClickInBox({"901"});
       },
       styledText},
      {"TSTYLE width, a text uses it", 507, 0, nothing,
       [](H) {
         EditManagerCell(475, 0, QStringLiteral("1.8"));
         ClickInBox({"901"});
       },
       styledText},
      {"TSTYLE oblique, kept on Cancel, a text uses it", 507, 0, nothing,
       [](H) {
         EditManagerCell(525, 0, QStringLiteral("20"));
         ClickInBox({"2"});
       },
       styledText},
      {"TSTYLE current", 507, 0, nothing,
       [](H) {
         ClickManagerCell(10, 0);
         ClickInBox({"103", "901"});
       },
       text},
      {"TSTYLE delete", 507, 0, nothing,
       [](H) {
         ClickManagerCell(10, 0);
         ClickInBox({"102", "901"});
       },
       text},
      {"PSTYLE rename", 511, 0, nothing,
       [](H) {
         EditManagerCell(105, 0, QStringLiteral("Renamed"));
         ClickInBox({"901"});
       },
       point},
      {"PSTYLE snap, kept on Cancel", 511, 0, nothing,
       [](H) {
         ClickManagerCell(530, 0);
         ClickInBox({"2"});
       },
       point},
      {"PSTYLE height", 511, 0, nothing,
       [](H) {
         EditManagerCell(480, 0, QStringLiteral("3.5"));
         ClickInBox({"901"});
       },
       point},
      {"PSTYLE current, kept on Cancel", 511, 0, nothing,
       [](H) {
         ClickManagerCell(10, 0);
         ClickInBox({"103", "2"});
       },
       point},
      {"PSTYLE delete", 511, 0, nothing,
       [](H) {
         ClickManagerCell(10, 0);
         ClickInBox({"102", "901"});
       },
       point},
      // The dimension styles list (102) holds "ADim" first, before "Standard".
      {"DSTYLE current", 512, 0, nothing,
       [](H) {
         ChooseFirstDimStyle();
         ClickInBox({"112", "1"});
       },
       dim},
      {"DSTYLE delete, kept on Cancel", 512, 0, nothing,
       [](H) {
         ChooseFirstDimStyle();
         ClickInBox({"111", "2"});
       },
       dim},
      {"DSTYLE rename", 512, 0, nothing,
       [](H) {
         ChooseFirstDimStyle();
         if (QWidget* box = QApplication::activeModalWidget())
           FillNextBox(box, {{QStringLiteral("102"), QStringLiteral("Renamed")}}, QStringLiteral("1"));
         ClickInBox({"113", "1"});
       },
       dim},
      // The geometry page (114) edits the style chosen: its arrow size (249).
      {"DSTYLE arrow size", 512, 0, nothing,
       [](H) {
         ChooseFirstDimStyle();
         if (QWidget* box = QApplication::activeModalWidget())
           FillNextBox(box, {{QStringLiteral("249"), QStringLiteral("0.75")}}, QStringLiteral("1"));
         ClickInBox({"114", "2"});
       },
       dim},
      // The layouts list (106: status 50, name 150) holds model space, then "Sheet".
      {"LAYOUT rename", 516, 0, nothing,
       [](H) {
         EditManagerCell(125, 1, QStringLiteral("Renamed"), QStringLiteral("106"));
         ClickInBox({"901"});
       },
       sheet},
      {"LAYOUT marked, kept on Cancel", 516, 0, nothing,
       [](H) {
         ClickManagerCell(10, 1, 1, QStringLiteral("106"));
         ClickInBox({"103", "2"});
       },
       sheet},
      // With nothing selected the fillings command opens the filling styles manager;
      // "AFill" is chosen in its list (101).
      {"FILLINGS manager delete", 515, 0, nothing,
       [](H) {
         ChooseInList("101", "AFill");
         ClickInBox({"124", "901"});
       },
       filling},
      // OK makes the record shown the table's current one.
      {"FILLINGS manager current", 515, 0, nothing,
       [](H) {
         ChooseInList("101", "AFill");
         ClickInBox({"901"});
       },
       filling},
      {"FILLINGS manager line on, kept on Cancel", 515, 0, nothing,
       [](H) {
         ChooseInList("101", "AFill");
         ClickInBox({"106", "2"});
       },
       filling},
      {"FILLINGS manager rename", 515, 0, nothing,
       [](H) {
         ChooseInList("101", "AFill");
         if (QWidget* box = QApplication::activeModalWidget())
           FillNextBox(box, {{QStringLiteral("102"), QStringLiteral("Renamed")}}, QStringLiteral("1"));
         ClickInBox({"125", "901"});
       },
       filling},
  };
}

// The drawing's native image: line-type scales, text-style heights and the marks of
// records, which no property reads, are in it.
std::vector<char> SavedImage(GXHANDLE drawing) {
  const long long size = gxDrwSaveMem(drawing, nullptr, 0);
  std::vector<char> bytes(static_cast<std::size_t>(std::max(0LL, size)));
  if (size > 0 && gxDrwSaveMem(drawing, bytes.data(), static_cast<int>(size)) != size) bytes.clear();
  return bytes;
}

// Runs a manager's row on a new drawing inside a host's group, and compares the
// drawing's properties and its saved image after undo and redo with those before
// and after; empty when both match.
std::string RunManagerRow(const CommandRow& c, QWidget& host, GXHANDLE cmdwin, Dumper& dumper) {
  Scene s;
  s.drawing = gxCreateDrawing();
  s.model = gxDrwGetFirstObject(s.drawing, 10);
  std::string fault;
  {
    CommandHost w(host, cmdwin, s.drawing);
    for (int i = 0; i < 100 && !gxDrwGetObjectByName(s.drawing, 2, u"CustomDot"); ++i) {
      gxWndRedraw(w.window);
      QApplication::processEvents();
    }
    if (c.show) c.show(s, w);
    gxDrwUndoRecord(s.drawing, 2);
    const auto before = dumper.Dump(s.drawing);
    const auto imageBefore = SavedImage(s.drawing);
    gxDrwUndoRecord(s.drawing, 0);
    QTimer::singleShot(0, w.view, [&] {
      c.input(w);
      if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Escape);
    });
    gxWndExeCommand(w.window, c.id, c.argument);
    gxDrwUndoRecord(s.drawing, 1);
    const auto after = dumper.Dump(s.drawing);
    const auto imageAfter = SavedImage(s.drawing);
    if (imageBefore.empty() || imageAfter.empty()) fault = "the drawing was not saved";
    else if (imageAfter == imageBefore) fault = "the operation changed nothing";
    for (int round = 1; round <= 2 && fault.empty(); ++round) {
      const std::string r = std::to_string(round);
      if (gxDrwUndo(s.drawing, 0) != 1) fault = "undo " + r + " answered 0";
      else if (std::string d = Difference(before, dumper.Dump(s.drawing)); !d.empty()) fault = "undo " + r + ": " + d;
      else if (SavedImage(s.drawing) != imageBefore) fault = "undo " + r + ": the saved drawing differs";
      else if (gxDrwUndo(s.drawing, 1) != 1) fault = "redo " + r + " answered 0";
      else if (std::string d = Difference(after, dumper.Dump(s.drawing)); !d.empty()) fault = "redo " + r + ": " + d;
      else if (SavedImage(s.drawing) != imageAfter) fault = "redo " + r + ": the saved drawing differs";
    }
  }
  gxDeleteDrawing(s.drawing);
  return fault;
}

TEST_F(UndoRoundTrip, EveryEditOfTheTableManagersUndoesAndRedoesExactly) {
  Dumper dumper;
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  int operations = 0, wrong = 0;
  for (const CommandRow& c : TableManagerEditRows()) {
    ++operations;
    const std::string fault = RunManagerRow(c, host, cmdwin, dumper);
    if (fault.empty()) continue;
    ++wrong;
    ADD_FAILURE() << c.name << ": " << fault;
  }
  std::printf("undo round trips (table managers): %d operations, %d wrong\n", operations, wrong);
}

// Outside a host's group, what one session of the line-type manager changed (a
// rename and a scale) is one step of its own.
TEST_F(UndoRoundTrip, OneSessionOfTheLineTypeManagerIsOneUndoStep) {
  GXHANDLE dash = gxDrwAddLinetype(drawing, u"ADash", u"A,1,-1");
  ASSERT_NE(dash, nullptr);
  gxDrwUndoRecord(drawing, 2);
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  CommandHost h(host, cmdwin, drawing);
  for (int i = 0; i < 100 && !gxDrwGetObjectByName(drawing, 2, u"CustomDot"); ++i) {
    gxWndRedraw(h.window);
    QApplication::processEvents();
  }
  const auto name = [&] { return QString::fromStdU16String(gxPropGetStr(dash, 4002)); };
  const auto before = SavedImage(drawing);
  QTimer::singleShot(0, h.view, [] {
    EditManagerCell(125, 0, QStringLiteral("Renamed"));
    EditManagerCell(275, 0, QStringLiteral("2.5"));
    ClickInBox({"901"});
  });
  gxWndExeCommand(h.window, 505, 0);
  const auto after = SavedImage(drawing);
  ASSERT_EQ(name(), QStringLiteral("Renamed"));
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(name(), QStringLiteral("ADash"));
  EXPECT_TRUE(SavedImage(drawing) == before) << "the scale is back too";
  EXPECT_EQ(gxDrwUndo(drawing, 0), 0) << "the session was one step";
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_TRUE(SavedImage(drawing) == after);
}

// A manager closed with nothing changed opens no group: what could be redone stays.
TEST_F(UndoRoundTrip, AManagerThatChangedNothingKeepsWhatCouldBeRedone) {
  gxDrwUndoRecord(drawing, 2);
  gxDrwUndoRecord(drawing, 0);
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 5, 5);
  gxDrwUndoRecord(drawing, 1);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  CommandHost h(host, cmdwin, drawing);
  // The fillings command with nothing selected opens the filling styles manager.
  for (const auto& [id, ok] : std::vector<std::pair<int, const char*>>{
           {505, "901"}, {507, "901"}, {511, "901"}, {512, "1"}, {516, "901"}, {515, "901"}}) {
    QTimer::singleShot(0, h.view, [ok = ok] {
      QWidget* box = QApplication::activeModalWidget();
      ClickInBox({ok});
      if (box && QApplication::activeModalWidget() == box) QTest::keyClick(box, Qt::Key_Escape);
    });
    gxWndExeCommand(h.window, id, 0);
  }
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1) << "the line's add can still be redone";
  EXPECT_EQ(gxPropGetBool(line, 5031), 0);
}

// Outside a host's group the filling styles manager's Delete (made while it is
// open) is a step of the session: undo brings the filling back, redo takes it again.
TEST_F(UndoRoundTrip, AFillingDeletedInItsManagerComesBackOnUndo) {
  ASSERT_NE(gxDrwAddFilling(drawing, u"AFill"), nullptr);
  gxDrwUndoRecord(drawing, 2);
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  CommandHost h(host, cmdwin, drawing);
  QTimer::singleShot(0, h.view, [] {
    ChooseInList("101", "AFill");
    ClickInBox({"124", "901"});
  });
  gxWndExeCommand(h.window, 515, 0);
  ASSERT_EQ(gxDrwGetObjectByName(drawing, 9, u"AFill"), nullptr) << "the manager deleted it";
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_NE(gxDrwGetObjectByName(drawing, 9, u"AFill"), nullptr);
  EXPECT_EQ(gxDrwUndo(drawing, 0), 0) << "the session was one step";
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(gxDrwGetObjectByName(drawing, 9, u"AFill"), nullptr);
}

namespace {

// ---- The layer manager's session and the layer order window's switches ----------

// Where the layer manager's cells are clicked: under the list's 20-pixel header, in
// rows of 18, at the middle of the default column widths (Status 50, Name 150,
// On 50, Lock 50, Colour 80).
constexpr int kLayerNameX = 125;
constexpr int kLayerOnX = 225;
constexpr int kLayerColourX = 340;

QWidget* LayerManagerList() {
  QWidget* box = QApplication::activeModalWidget();
  return box ? box->findChild<QWidget*>(QStringLiteral("109")) : nullptr;
}

// One click in the layer manager's list. QTest's clicks are stamped a double-click
// time apart, so the next click is one of its own; no wait is needed (a row's
// script must not wait: the row's guard would end the dialog meanwhile).
void ClickLayerCell(int row, int x) {
  QWidget* grid = LayerManagerList();
  if (!grid) return;
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(x, 20 + row * 18 + 9));
}

// A second click on a row's name opens its editor: the new name, taken by Return.
void RenameLayerRow(int row, const char* name) {
  ClickLayerCell(row, kLayerNameX);
  ClickLayerCell(row, kLayerNameX);
  QWidget* grid = LayerManagerList();
  auto* edit = grid ? grid->findChild<QLineEdit*>(QStringLiteral("102")) : nullptr;
  if (!edit) return;
  edit->setText(QString::fromLatin1(name));
  QTest::keyClick(edit, Qt::Key_Return);
}

// The colour picker that a click in the manager opens over it: the colour typed,
// taken by OK.
void AnswerColourPicker(QWidget* manager, const QString& colour, int tries = 200) {
  QTimer::singleShot(10, manager, [manager, colour, tries] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box == manager) {
      if (tries > 0) AnswerColourPicker(manager, colour, tries - 1);
      return;
    }
    if (auto* e = box->findChild<QLineEdit*>(QStringLiteral("113"))) e->setText(colour);
    if (auto* ok = box->findChild<QPushButton*>(QStringLiteral("1"))) ok->click();
    else QTest::keyClick(box, Qt::Key_Escape);
  });
}

void ChangeLayerColour(int row) {
  AnswerColourPicker(QApplication::activeModalWidget(), QStringLiteral("10,20,30"));
  ClickLayerCell(row, kLayerColourX);
}

// The layer order window (502) opened, a click on a row's lamp (rows of 20 pixels,
// the lamp left of x 17), and the window closed by the command again. The command
// switches the window: one left hidden is closed by the first.
void InLayerOrderWindow(const CommandHost& h, int row, Qt::MouseButton button) {
  gxWndExeCommand(h.window, 502, 0);
  if (!LayerOrderWindow()) gxWndExeCommand(h.window, 502, 0);
  QWidget* order = LayerOrderWindow();
  if (!order || !QTest::qWaitForWindowExposed(order)) return;
  QTest::mouseClick(order, button, Qt::NoModifier, QPoint(8, row * 20 + 10));
  gxWndExeCommand(h.window, 502, 0);
}

// In the scene's list: "0", "Cut" (the square's), "Held" (locked, empty).
std::vector<CommandRow> LayerSessionCommandRows() {
  using H = const CommandHost&;
  auto nothing = [](Scene&) {};
  auto none = [](H) {};
  return {
      {"LAYER off", 501, 0, nothing, [](H) { ClickLayerCell(1, kLayerOnX); ClickInBox({"901"}); }},
      {"LAYER off, cancelled", 501, 0, nothing, [](H) { ClickLayerCell(1, kLayerOnX); ClickInBox({"2"}); }},
      {"LAYER colour", 501, 0, nothing, [](H) { ChangeLayerColour(1); ClickInBox({"901"}); }},
      {"LAYER rename", 501, 0, nothing, [](H) { RenameLayerRow(1, "Kerf"); ClickInBox({"901"}); }},
      {"LAYER delete at OK", 501, 0, nothing,
       [](H) {
         ClickLayerCell(2, kLayerNameX);
         ClickInBox({"105", "901"});
       }},
      // Clear Layer (the list's menu on a layer with objects) is left out by contract;
      // its row is never run.
      {"LAYER clear layer", 501, 0, nothing, [](H) { ClickInBox({"2"}); }},
      {"LAYER ORDER lamp", 502, 0, nothing, none, {}, [](H h) { InLayerOrderWindow(h, 1, Qt::LeftButton); }},
      // "Cut" isolated: "0", and the block reference on it, go off.
      {"LAYER ORDER isolate", 502, 0, nothing, none, {}, [](H h) { InLayerOrderWindow(h, 1, Qt::RightButton); }},
  };
}

// A drawing of layers "0", "Cut" (a line on it) and "Held" (empty, off), with
// the window a host shows it in.
struct LayerSessionHost {
  explicit LayerSessionHost(GXHANDLE drawing, GXHANDLE model) : drawing(drawing), app(HostApp()) {
    cut = gxDrwAddLayer(drawing, u"Cut", u"1", nullptr, 0);
    held = gxDrwAddLayer(drawing, u"Held", u"3", nullptr, 0);
    gxPropPutBool(held, 4115, 0);
    gxPropPutHandle(gxBlockAddLine(model, 0, 0, 10, 0), 5020, cut);
    cmdwin = ShowWithCommandLine(host);
    if (cmdwin) window = std::make_unique<CommandHost>(host, cmdwin, drawing);
    // The window adds the line type it draws with when it first paints.
    for (int i = 0; window && i < 100 && !gxDrwGetObjectByName(drawing, 2, u"CustomDot"); ++i) {
      gxWndRedraw(window->window);
      QApplication::processEvents();
    }
    gxDrwUndoRecord(drawing, 2);
    // A step before the session's: its undo comes second.
    gxDrwUndoRecord(drawing, 0);
    line = gxBlockAddLine(model, 0, 5, 10, 5);
    gxDrwUndoRecord(drawing, 1);
  }
  // The layer manager opened by the window's command, `script` run in it.
  void Manager(std::function<void()> script) const {
    QTimer::singleShot(0, window->view, [script] { script(); });
    gxWndExeCommand(window->window, 501, 0);
  }
  bool Visible(GXHANDLE layer) const { return gxPropGetBool(layer, 4115) == 1; }
  bool Named(const char16_t* name) const { return gxDrwGetObjectByName(drawing, 1, name) != nullptr; }
  bool LineThere() const { return gxPropGetBool(line, 5031) == 0; }

  GXHANDLE drawing;
  GXHANDLE cut = nullptr, held = nullptr, line = nullptr;
  QApplication& app;  // before the host widget, which needs it
  QWidget host;
  GXHANDLE cmdwin = nullptr;
  std::unique_ptr<CommandHost> window;
};

}  // namespace

// What one session of the layer manager changes (a switch, a colour, a name and the
// delete at OK) is one undo step of its own: undo gives every layer back as it
// was, a second undo takes back the step before, and redo gives it all again.
TEST_F(UndoRoundTrip, ALayerManagerSessionIsOneUndoStepOfItsOwn) {
  LayerSessionHost s(drawing, model);
  ASSERT_NE(s.window, nullptr);
  Dumper dumper;
  const auto before = dumper.Dump(drawing);
  // Held, shown last, is marked deleted first: the clicks after it leave it marked.
  s.Manager([] {
    ClickLayerCell(2, kLayerNameX);
    ClickInBox({"105"});
    ClickLayerCell(1, kLayerOnX);
    ChangeLayerColour(1);
    RenameLayerRow(1, "Kerf");
    ClickInBox({"901"});
  });
  const auto after = dumper.Dump(drawing);
  ASSERT_FALSE(s.Visible(s.cut));
  ASSERT_TRUE(s.Named(u"Kerf"));
  ASSERT_FALSE(s.Named(u"Held")) << "the marked layer went at OK";
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(Difference(before, dumper.Dump(drawing)), "");
  EXPECT_TRUE(s.Named(u"Held"));
  EXPECT_TRUE(s.Named(u"Cut"));
  EXPECT_TRUE(s.LineThere()) << "the session was one step";
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_FALSE(s.LineThere());
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(Difference(after, dumper.Dump(drawing)), "");
  EXPECT_FALSE(s.Named(u"Held"));
}

// A session that changed nothing records nothing: what could be redone stays.
TEST_F(UndoRoundTrip, ALayerManagerSessionThatChangesNothingKeepsWhatCouldBeRedone) {
  LayerSessionHost s(drawing, model);
  ASSERT_NE(s.window, nullptr);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  s.Manager([] { ClickInBox({"901"}); });
  s.Manager([] { ClickInBox({"2"}); });
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1) << "the line's add can still be redone";
  EXPECT_TRUE(s.LineThere());
}

// The current layer renamed: undo gives the old name back, and the step before is
// the one the next undo takes back.
TEST_F(UndoRoundTrip, UndoOfARenameOfTheCurrentLayerGivesTheNameBack) {
  LayerSessionHost s(drawing, model);
  ASSERT_NE(s.window, nullptr);
  ASSERT_EQ(gxPropPutHandle(drawing, 3051, s.cut), 1);
  gxDrwUndoRecord(drawing, 2);
  gxDrwUndoRecord(drawing, 0);
  GXHANDLE line = gxBlockAddLine(model, 0, 7, 10, 7);
  gxDrwUndoRecord(drawing, 1);
  s.Manager([] {
    RenameLayerRow(1, "Kerf");
    ClickInBox({"901"});
  });
  ASSERT_TRUE(s.Named(u"Kerf"));
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_TRUE(s.Named(u"Cut"));
  EXPECT_FALSE(s.Named(u"Kerf"));
  EXPECT_EQ(gxPropGetHandle(drawing, 3051), s.cut);
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(gxPropGetBool(line, 5031), 1) << "the second undo takes back the line's add";
}

// A right click on a lamp in the layer order window isolates the layer as one
// step. After its undo, the next right click isolates again: it does not end the
// isolation undo took back (which would switch the layers by what they remembered
// before it).
TEST_F(UndoRoundTrip, AnIsolationUndoTookBackIsNotEndedByTheNextRightClick) {
  LayerSessionHost s(drawing, model);
  ASSERT_NE(s.window, nullptr);
  GXHANDLE zero = gxDrwGetObjectByName(drawing, 1, u"0");
  ASSERT_NE(zero, nullptr);
  InLayerOrderWindow(*s.window, 1, Qt::RightButton);
  ASSERT_TRUE(s.Visible(s.cut));
  ASSERT_FALSE(s.Visible(zero)) << "Cut isolated";
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_TRUE(s.Visible(zero));
  EXPECT_FALSE(s.Visible(s.held));
  EXPECT_TRUE(s.LineThere()) << "the isolation was one step";
  InLayerOrderWindow(*s.window, 1, Qt::RightButton);
  EXPECT_TRUE(s.Visible(s.cut));
  EXPECT_FALSE(s.Visible(zero)) << "isolated anew";
  EXPECT_FALSE(s.Visible(s.held));
  // Undone and redone, the isolation is still the one the next right click ends.
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
  InLayerOrderWindow(*s.window, 1, Qt::RightButton);
  EXPECT_TRUE(s.Visible(zero)) << "the isolation ended";
  EXPECT_FALSE(s.Visible(s.held));
  EXPECT_TRUE(s.Visible(s.cut));
}

namespace {

// A drag in the layer order window (502) from a row's name to `toY`, the window
// opened and closed again by its command.
void DragInLayerOrderWindow(const CommandHost& h, int fromRow, int toY) {
  gxWndExeCommand(h.window, 502, 0);
  if (!LayerOrderWindow()) gxWndExeCommand(h.window, 502, 0);
  QWidget* order = LayerOrderWindow();
  if (!order || !QTest::qWaitForWindowExposed(order)) return;
  QTest::mousePress(order, Qt::LeftButton, Qt::NoModifier, QPoint(60, fromRow * 20 + 10));
  QTest::mouseMove(order, QPoint(60, toY));
  QTest::mouseRelease(order, Qt::LeftButton, Qt::NoModifier, QPoint(60, toY));
  gxWndExeCommand(h.window, 502, 0);
}

std::vector<std::u16string> Without(std::vector<std::u16string> names, const std::u16string& gone) {
  std::erase(names, gone);
  return names;
}

}  // namespace

// A drop in the layer order window only orders the layers: an empty layer deleted
// outside a group afterwards goes, and undo and redo of the drop order the rest.
TEST_F(UndoRoundTrip, ALayerDeletedAfterADropGoesAndTheDropOrdersTheRest) {
  LayerSessionHost s(drawing, model);
  ASSERT_NE(s.window, nullptr);
  const auto before = LayerOrder(drawing);
  // "0" dragged below the last row.
  DragInLayerOrderWindow(*s.window, 0, 70);
  const auto after = LayerOrder(drawing);
  ASSERT_NE(after, before) << "the drop reorders the layers";
  EXPECT_EQ(gxDrwDeleteObject(drawing, s.held), 1) << "the drop keeps no layer in use";
  EXPECT_FALSE(s.Named(u"Held"));
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(LayerOrder(drawing), Without(before, u"Held"));
  EXPECT_TRUE(s.LineThere()) << "the undo took back the drop, not the step before";
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(LayerOrder(drawing), Without(after, u"Held"));
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_FALSE(s.LineThere());
}

// The layer manager's Delete and OK after a drop remove the layer; the drop stays
// a step of its own.
TEST_F(UndoRoundTrip, TheLayerManagerDeletesALayerADropOnTheUndoListOrdered) {
  LayerSessionHost s(drawing, model);
  ASSERT_NE(s.window, nullptr);
  const auto before = LayerOrder(drawing);
  DragInLayerOrderWindow(*s.window, 0, 70);
  ASSERT_NE(LayerOrder(drawing), before);
  // The manager lists by name: "0", "Cut", "Held".
  s.Manager([] {
    ClickLayerCell(2, kLayerNameX);
    ClickInBox({"105", "901"});
  });
  EXPECT_FALSE(s.Named(u"Held")) << "the marked layer was kept";
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_TRUE(s.Named(u"Held")) << "the delete at OK comes back";
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(LayerOrder(drawing), before);
  EXPECT_TRUE(s.LineThere());
}

// A session of the layer manager keeps only the layers it changed: a layer it left
// alone can be deleted outside a group afterwards, and the session still undoes.
TEST_F(UndoRoundTrip, ALayerManagerSessionHoldsNoLayerItLeftAlone) {
  LayerSessionHost s(drawing, model);
  ASSERT_NE(s.window, nullptr);
  s.Manager([] {
    ClickLayerCell(1, kLayerOnX);
    ClickInBox({"901"});
  });
  ASSERT_FALSE(s.Visible(s.cut));
  EXPECT_EQ(gxDrwDeleteObject(drawing, s.held), 1) << "the session holds a layer it did not change";
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_TRUE(s.Visible(s.cut));
  EXPECT_TRUE(s.LineThere()) << "the undo took back the session, not the step before";
}

// ---- The property window after undo: the view's lineweights, the entity rows ------

// The view draws lineweights by the drawing's display mode and scale (3063, 3064).
// Whatever gives them back or again, undo and redo of the property window's rows or
// of a host's puts in a group, the window draws by what the drawing has; a host's
// own setting of the window (345, 346) holds until the drawing's changes.
TEST_F(UndoRoundTrip, TheViewDrawsLineweightsByTheDrawingsModeAfterUndoAndRedo) {
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  PropertyWindowAtHand w(host, cmdwin, drawing);
  ASSERT_TRUE(w.Ready());
  gxDrwUndoRecord(drawing, 2);
  using Lineweights = std::pair<int, double>;
  // As the view repaints by itself (a host's gxWndRedraw takes the drawing's
  // values anew, and would hide a window that does not follow them).
  const auto drawn = [&] {
    QApplication::processEvents();
    return Lineweights{gxPropGetInt(w.Window(), 345), gxPropGetFloat(w.Window(), 346)};
  };
  const auto drawings = [&] { return Lineweights{gxPropGetInt(drawing, 3063), gxPropGetFloat(drawing, 3064)}; };
  const Lineweights start = drawn();
  ASSERT_EQ(start, drawings());
  ASSERT_EQ(start.first, 2) << "the scale row applies in the pixel mode only";
  // Each row is a step of its own (the mode row is a choice, whose editor cannot
  // be opened to read it without taking its next mode; the scale row is in the
  // table of drawing rows too).
  ASSERT_TRUE(w.Type(3064, QStringLiteral("0.5")));
  w.Open(3063);  // Return on the choice row takes its next mode
  const Lineweights typed = drawings();
  ASSERT_NE(typed.first, start.first);
  ASSERT_DOUBLE_EQ(typed.second, 0.5);
  EXPECT_EQ(drawn(), typed);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(drawings(), (Lineweights{start.first, 0.5})) << "the mode row undone";
  EXPECT_EQ(drawn(), drawings());
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(drawings(), start) << "the scale row undone";
  EXPECT_EQ(drawn(), start);
  EXPECT_EQ(gxDrwUndo(drawing, 0), 0) << "two rows, two steps";
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(drawings(), (Lineweights{start.first, 0.5})) << "the scale row redone";
  EXPECT_EQ(drawn(), drawings());
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(drawings(), typed) << "the mode row redone";
  EXPECT_EQ(drawn(), typed);

  gxDrwUndoRecord(drawing, 0);
  ASSERT_EQ(gxPropPutInt(drawing, 3063, 1), 1);
  ASSERT_EQ(gxPropPutFloat(drawing, 3064, 2.0), 1);
  gxDrwUndoRecord(drawing, 1);
  EXPECT_EQ(drawn(), (Lineweights{1, 2.0})) << "the host's puts";
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(drawn(), typed) << "the host's puts undone";
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(drawn(), (Lineweights{1, 2.0})) << "the host's puts redone";

  ASSERT_EQ(gxPropPutInt(w.Window(), 345, 0), 1);
  EXPECT_EQ(drawn().first, 0) << "the window's own mode, until the drawing's changes";
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(drawn(), typed);
}

// An entity row given a text that changes nothing ("04711" for 4711, a value the
// entity refuses, an entity that is locked) is no step: what could be redone
// stays. One that changes the entity is one step of its own.
TEST_F(UndoRoundTrip, AnEntityRowThatChangesNothingKeepsWhatCouldBeRedone) {
  HostApp();
  QWidget host;
  GXHANDLE cmdwin = ShowWithCommandLine(host);
  ASSERT_NE(cmdwin, nullptr);
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 5, 5);
  ASSERT_EQ(gxPropPutInt(line, 5002, 4711), 1);
  PropertyWindowAtHand w(host, cmdwin, drawing);
  ASSERT_TRUE(w.Ready());
  gxDrwUndoRecord(drawing, 2);
  ASSERT_EQ(gxBlockSelectEnt(model, line, 1), 1);
  // A circle added and undone, for redo to bring back.
  const auto circleUndone = [&] {
    gxDrwUndoRecord(drawing, 0);
    GXHANDLE circle = gxBlockAddCircle(model, 20, 20, 5, 0);
    gxDrwUndoRecord(drawing, 1);
    EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
    return circle;
  };
  const QString key = QStringLiteral("4711");
  {
    SCOPED_TRACE("the same key");
    GXHANDLE circle = circleUndone();
    ASSERT_TRUE(w.TypeOver(key, QStringLiteral("04711")));
    EXPECT_EQ(gxPropGetInt(line, 5002), 4711);
    EXPECT_EQ(gxDrwUndo(drawing, 1), 1) << "the circle's add can still be redone";
    EXPECT_EQ(gxPropGetBool(circle, 5031), 0);
  }
  {
    SCOPED_TRACE("a locked line");
    ASSERT_EQ(gxPropPutBool(line, 5026, 1), 1);
    GXHANDLE circle = circleUndone();
    ASSERT_TRUE(w.TypeOver(key, QStringLiteral("12")));
    EXPECT_EQ(gxPropGetInt(line, 5002), 4711) << "a locked line keeps its key";
    EXPECT_EQ(gxDrwUndo(drawing, 1), 1) << "the circle's add can still be redone";
    EXPECT_EQ(gxPropGetBool(circle, 5031), 0);
    ASSERT_EQ(gxPropPutBool(line, 5026, 0), 1);
  }
  {
    SCOPED_TRACE("a new key");
    circleUndone();
    const int steps = [&] {
      int n = 0;
      while (gxDrwUndo(drawing, 0) == 1) ++n;
      for (int i = 0; i < n; ++i) gxDrwUndo(drawing, 1);
      return n;
    }();
    ASSERT_TRUE(w.TypeOver(key, QStringLiteral("12")));
    EXPECT_EQ(gxPropGetInt(line, 5002), 12);
    EXPECT_EQ(gxDrwUndo(drawing, 1), 0) << "a change drops what could be redone";
    ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
    EXPECT_EQ(gxPropGetInt(line, 5002), 4711);
    int more = 0;
    while (gxDrwUndo(drawing, 0) == 1) ++more;
    EXPECT_EQ(more, steps) << "the row was one step";
    for (int i = 0; i <= more; ++i) gxDrwUndo(drawing, 1);
    EXPECT_EQ(gxPropGetInt(line, 5002), 12);
  }
}

// The tests a left-out reason names are found in either bracket form, "(Test)" or
// "(what covers it: Test)".
TEST(UndoRoundTripReasons, TheTestsAReasonNamesAreReadFromEitherBracketForm) {
  EXPECT_EQ(TestsNamedIn("kept (AManagerThatChangedNothingKeepsWhatCouldBeRedone)"),
            std::vector<std::string>{"AManagerThatChangedNothingKeepsWhatCouldBeRedone"});
  EXPECT_EQ(TestsNamedIn("no data (the rows are steps of their own: TheViewDrawsLineweightsByTheDrawingsMode, "
                         "AnEntityRowThatChangesNothingKeepsWhatCouldBeRedone)"),
            (std::vector<std::string>{"TheViewDrawsLineweightsByTheDrawingsMode",
                                      "AnEntityRowThatChangesNothingKeepsWhatCouldBeRedone"}));
  EXPECT_TRUE(TestsNamedIn("no drawing data (nothing: a few words)").empty());
  const auto props = std::find_if(LeftOutExports().begin(), LeftOutExports().end(),
                                  [](const LeftOut& l) { return std::string(l.pattern) == "gxProps*"; });
  ASSERT_NE(props, LeftOutExports().end());
  EXPECT_EQ(TestsNamedIn(props->reason),
            std::vector<std::string>{"EveryDrawingRowOfThePropertyWindowIsOneUndoStepOfItsOwn"});
}

// The isolated layer deleted by a host outside a group is freed at once: the next
// right click in the layer order window isolates the layer it was given, reading
// nothing of the freed one, and ending that isolation gives the other layers the
// states they had before the first.
TEST_F(UndoRoundTrip, ARightClickAfterTheIsolatedLayerWasDeletedIsolatesAnew) {
  LayerSessionHost s(drawing, model);
  ASSERT_NE(s.window, nullptr);
  GXHANDLE zero = gxDrwGetObjectByName(drawing, 1, u"0");
  ASSERT_NE(zero, nullptr);
  InLayerOrderWindow(*s.window, 2, Qt::RightButton);
  ASSERT_TRUE(s.Visible(s.held));
  ASSERT_FALSE(s.Visible(s.cut)) << "Held isolated";
  gxDrwUndoRecord(drawing, 2);
  ASSERT_EQ(gxDrwDeleteObject(drawing, s.held), 1);
  ASSERT_FALSE(s.Named(u"Held"));
  InLayerOrderWindow(*s.window, 1, Qt::RightButton);
  EXPECT_TRUE(s.Visible(s.cut));
  EXPECT_FALSE(s.Visible(zero)) << "Cut isolated, not an isolation ended";
  // Ending it gives "0" its own state back, not the one the first isolation left.
  InLayerOrderWindow(*s.window, 1, Qt::RightButton);
  EXPECT_TRUE(s.Visible(zero)) << "the isolation ended";
  EXPECT_TRUE(s.Visible(s.cut));
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_FALSE(s.Visible(zero)) << "undo gives the isolation of Cut back";
  EXPECT_TRUE(s.Visible(s.cut));
  EXPECT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_FALSE(s.Visible(s.cut)) << "undo gives the states the click found";
  EXPECT_FALSE(s.Visible(zero));
}

// The isolated layer deleted at OK, then another lamp right-clicked: the other
// layers get their own states back before the new isolation, and undo of both gives
// back the first isolation with its layer, which the next right click ends.
TEST_F(UndoRoundTrip, AnIsolationAfterTheIsolatedLayersDeleteUndoesBackToTheFirstOne) {
  LayerSessionHost s(drawing, model);
  ASSERT_NE(s.window, nullptr);
  GXHANDLE zero = gxDrwGetObjectByName(drawing, 1, u"0");
  ASSERT_NE(zero, nullptr);
  InLayerOrderWindow(*s.window, 2, Qt::RightButton);
  ASSERT_FALSE(s.Visible(zero)) << "Held isolated";
  s.Manager([] {
    ClickLayerCell(2, kLayerNameX);
    ClickInBox({"105", "901"});
  });
  ASSERT_FALSE(s.Named(u"Held"));
  InLayerOrderWindow(*s.window, 1, Qt::RightButton);
  EXPECT_TRUE(s.Visible(s.cut));
  EXPECT_FALSE(s.Visible(zero)) << "Cut isolated";
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  ASSERT_TRUE(s.Named(u"Held"));
  EXPECT_TRUE(s.Visible(s.held));
  EXPECT_FALSE(s.Visible(zero)) << "Held isolated again";
  InLayerOrderWindow(*s.window, 2, Qt::RightButton);
  EXPECT_TRUE(s.Visible(zero)) << "the right click ended the isolation undo gave back";
  EXPECT_TRUE(s.Visible(s.cut));
}

// The isolated layer deleted at OK in the layer manager: undo gives back the layer
// and its isolation, so the next right click on its lamp ends the isolation; redo
// takes both away again.
TEST_F(UndoRoundTrip, UndoOfTheIsolatedLayersDeleteGivesTheIsolationBack) {
  LayerSessionHost s(drawing, model);
  ASSERT_NE(s.window, nullptr);
  GXHANDLE zero = gxDrwGetObjectByName(drawing, 1, u"0");
  ASSERT_NE(zero, nullptr);
  InLayerOrderWindow(*s.window, 2, Qt::RightButton);
  ASSERT_TRUE(s.Visible(s.held));
  ASSERT_FALSE(s.Visible(zero)) << "Held isolated";
  s.Manager([] {
    ClickLayerCell(2, kLayerNameX);
    ClickInBox({"105", "901"});
  });
  ASSERT_FALSE(s.Named(u"Held"));
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  ASSERT_TRUE(s.Named(u"Held"));
  // Redone and undone again: the isolation follows the layer both ways.
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  ASSERT_FALSE(s.Named(u"Held"));
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  InLayerOrderWindow(*s.window, 2, Qt::RightButton);
  EXPECT_TRUE(s.Visible(zero)) << "the isolation ended";
  EXPECT_TRUE(s.Visible(s.cut));
  EXPECT_FALSE(s.Visible(s.held)) << "Held off again, as before the isolation";
}

// Redo of the isolated layer's delete takes the isolation away with it: the next
// right click isolates the layer clicked.
TEST_F(UndoRoundTrip, RedoOfTheIsolatedLayersDeleteTakesTheIsolationAway) {
  LayerSessionHost s(drawing, model);
  ASSERT_NE(s.window, nullptr);
  GXHANDLE zero = gxDrwGetObjectByName(drawing, 1, u"0");
  ASSERT_NE(zero, nullptr);
  InLayerOrderWindow(*s.window, 2, Qt::RightButton);
  s.Manager([] {
    ClickLayerCell(2, kLayerNameX);
    ClickInBox({"105", "901"});
  });
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  ASSERT_FALSE(s.Named(u"Held"));
  InLayerOrderWindow(*s.window, 1, Qt::RightButton);
  EXPECT_TRUE(s.Visible(s.cut));
  EXPECT_FALSE(s.Visible(zero)) << "Cut isolated";
}

// OK in the layer manager of a read-only drawing removes no marked layer, so it
// records nothing: what could be redone stays, and the drawing is not modified.
TEST_F(UndoRoundTrip, OkOnAReadOnlyDrawingWithAMarkedLayerKeepsWhatCouldBeRedone) {
  LayerSessionHost s(drawing, model);
  ASSERT_NE(s.window, nullptr);
  s.Manager([] {
    ClickLayerCell(2, kLayerNameX);
    ClickInBox({"105", "2"});
  });
  ASSERT_TRUE(s.Named(u"Held")) << "marked, kept by Cancel";
  // A step of its own after the marking session's, undone so that it can be redone.
  gxDrwUndoRecord(drawing, 0);
  GXHANDLE line = gxBlockAddLine(model, 0, 9, 10, 9);
  gxDrwUndoRecord(drawing, 1);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  ASSERT_EQ(gxPropGetBool(line, 5031), 1);
  ASSERT_EQ(gxPropPutBool(drawing, 3004, 1), 1);
  ASSERT_EQ(gxPropPutBool(drawing, 3005, 0), 1);
  s.Manager([] { ClickInBox({"901"}); });
  EXPECT_TRUE(s.Named(u"Held"));
  EXPECT_EQ(gxPropGetBool(drawing, 3005), 0) << "not modified";
  EXPECT_EQ(gxDrwUndo(drawing, 1), 1) << "the line's add can still be redone";
  EXPECT_EQ(gxPropGetBool(line, 5031), 0);
}
