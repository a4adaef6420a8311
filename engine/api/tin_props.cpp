/*
 * Gives a host numbered properties on TIN points, triangles and the one surface model, with the
 * values passing through the shared property register. A get finds the object, picks the value by
 * id and places it in the register slot of the requested type; a put takes the value out of that
 * slot and hands it to the object or the model. Both answer 1 when done and 0 for a dead handle,
 * an unknown id or a type that does not fit. InstallTinProps must run before any of this can be
 * reached. Two settings live here instead of in the model: the file kind and the selected colour
 * entry, which has to be chosen before a point type's colour is read or written.
 */
#include "engine/api/tin_props.h"

#include <cmath>
#include <string>

#include "engine/api/prop_dispatch.h"
#include "engine/api/prop_register.h"
#include "engine/core/object_registry.h"
#include "engine/tin/tin_model.h"

namespace gx {

using tin::CTinModel;
using tin::CTinPoint;
using tin::CTinTrian;
using tin::TheTinModel;

// Properties 732 to 734 use it, so a host gets the same point handles there as from the gxTIN_
// exports and can pass them to either side.
void* TinPointHandle(const tin::CTinPoint* p);

namespace {

int g_tinFileKind = 0;
// Index of the point type whose colour property 1843 reads and writes; property 1842 moves it.
int g_tinColorEntry = 0;

// Serves int and bool requests alike and fills both slots, so 3 is read as 3 or as true. The truth
// value comes from the full 64 bits, while the int slot keeps only the low 32.
int TinGiveInt(int type, std::int64_t v) {
  if (type != kPropInt && type != kPropBool) return 0;
  PropRegister().intValue = static_cast<std::int32_t>(v);
  PropRegister().boolValue = v != 0 ? 1 : 0;
  return 1;
}
// There is no conversion between kinds: a double property asked for as an int gives 0 and leaves
// the register alone.
int TinGiveDouble(int type, double v) {
  if (type != kPropDouble) return 0;
  PropRegister().doubleValue = v;
  return 1;
}
// The view may point into a temporary, as it does for DataPath, so it is good only for the
// duration of this call.
int TinGiveText(int type, std::u16string_view v) {
  if (type != kPropString) return 0;
  PropRegister().SetText(v);
  return 1;
}
int TinGiveHandle(int type, void* v) {
  if (type != kPropHandle) return 0;
  PropRegister().handleValue = v;
  return 1;
}
// Reads the slot that matches the requested type. On a mismatch out keeps its value, so callers
// return before using it.
bool TinTakeInt(int type, int& out) {
  if (type == kPropInt) out = PropRegister().intValue;
  else if (type == kPropBool) out = PropRegister().boolValue;
  else return false;
  return true;
}
bool TinTakeDouble(int type, double& out) {
  if (type != kPropDouble) return false;
  out = PropRegister().doubleValue;
  return true;
}
bool TinTakeText(int type, std::u16string& out) {
  if (type != kPropString) return false;
  out.assign(PropRegister().Text());
  return true;
}

CTinPoint* TinPointOf(void* handle) {
  return static_cast<CTinPoint*>(static_cast<CQvObject*>(ResolveHandle(ObjectKind::kTinPoint, handle)));
}
CTinTrian* TinTrianOf(void* handle) {
  return static_cast<CTinTrian*>(static_cast<CQvObject*>(ResolveHandle(ObjectKind::kTinTriangle, handle)));
}

std::u16string DataPath(const CTinModel& m, const CTinPoint& p) {
  std::u16string path = m.imagesFolder;
  // A backslash is added only between a non-empty folder and the data, and only if neither kind of
  // separator is there yet. "img" with "a.jpg" gives "img\a.jpg", "img/" gives "img/a.jpg", and an
  // empty folder leaves "a.jpg" alone.
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path.push_back(u'\\');
  return path + p.data;
}

int TinPointGet(void* handle, int id, int type) {
  CTinPoint* p = TinPointOf(handle);
  if (!p) return 0;
  switch (id) {
    case 701: return TinGiveInt(type, p->number);
    case 702: return TinGiveDouble(type, p->x);
    case 703: return TinGiveDouble(type, p->y);
    case 704: return TinGiveDouble(type, p->z);
    case 705: return TinGiveText(type, p->name);
    case 706: return TinGiveText(type, p->note);
    case 707: return TinGiveInt(type, p->type);
    case 708: return TinGiveText(type, p->data);
    case 709: return TinGiveText(type, DataPath(TheTinModel(), *p));
    default:
      if (id >= 710 && id <= 719) {
        std::u16string line;
        p->GetDataLine(id - 710, line);  // data that does not split gives an empty text
        return TinGiveText(type, line);
      }
      return 0;
  }
}

// The number (701) and the full data path (709) can be read but not put: neither has a case here,
// so they end in the default branch with 0. A put checks the type before it changes anything.
int TinPointPut(void* handle, int id, int type) {
  CTinPoint* p = TinPointOf(handle);
  if (!p) return 0;
  CTinModel& m = TheTinModel();
  double d = 0;
  int i = 0;
  std::u16string text;
  switch (id) {
    case 702:
    case 703:
    case 704:
      if (!TinTakeDouble(type, d)) return 0;
      (id == 702 ? p->x : id == 703 ? p->y : p->z) = d;
      // The triangles at the point follow it.
      if (m.HasPoint(p)) m.UpdateTrianglesOfPoint(p);
      return 1;
    case 705:
      if (!TinTakeText(type, text)) return 0;
      p->SetName(text);
      return 1;
    case 706:
      if (!TinTakeText(type, text)) return 0;
      p->SetNote(text);
      return 1;
    case 707:
      if (!TinTakeInt(type, i)) return 0;
      m.SetPointType(p, i);  // a type without a colour is ignored, the put still answers 1
      return 1;
    case 708:
      if (!TinTakeText(type, text)) return 0;
      p->SetData(text);
      return 1;
    default:
      if (id >= 710 && id <= 719) {
        if (!TinTakeText(type, text)) return 0;
        // Here the answer depends on the point, which can refuse the line, whereas the name, note
        // and data puts answer 1 once the type fits.
        return p->SetDataLine(id - 710, text) ? 1 : 0;
      }
      return 0;
  }
}

int TinTrianGet(void* handle, int id, int type) {
  CTinTrian* t = TinTrianOf(handle);
  if (!t) return 0;
  // Nine ids cover three entries of three coordinates: the quotient picks the entry of t->v, the
  // remainder x, y or z. For 740 the offset is 5, so 5 / 3 = 1 and 5 % 3 = 2 give the z of
  // t->v[1].
  if (id >= 735 && id <= 743) {
    const CTinPoint* v = t->v[(id - 735) / 3];
    const int k = (id - 735) % 3;
    return TinGiveDouble(type, k == 0 ? v->x : k == 1 ? v->y : v->z);
  }
  switch (id) {
    case 731: return TinGiveInt(type, t->number);
    case 732:
    case 733:
    case 734: return TinGiveHandle(type, TinPointHandle(t->v[id - 732]));
    case 744: return TinGiveDouble(type, t->cx);
    case 745: return TinGiveDouble(type, t->cy);
    case 746: return TinGiveDouble(type, t->cz);
    case 747: return TinGiveDouble(type, t->nx);
    case 748: return TinGiveDouble(type, t->ny);
    case 749: return TinGiveDouble(type, t->nz);
    case 750: return TinGiveDouble(type, t->Aspect());
    // The box holds the low x and y followed by the high x and y, with the z range kept apart; the
    // ids run low x, y, z, then high x, y, z, then the sizes. With box {0, 0, 10, 4} and zRange
    // {2, 5}, 757 to 759 give 10, 4 and 3.
    case 751: return TinGiveDouble(type, t->box[0]);
    case 752: return TinGiveDouble(type, t->box[1]);
    case 753: return TinGiveDouble(type, t->zRange[0]);
    case 754: return TinGiveDouble(type, t->box[2]);
    case 755: return TinGiveDouble(type, t->box[3]);
    case 756: return TinGiveDouble(type, t->zRange[1]);
    case 757: return TinGiveDouble(type, t->box[2] - t->box[0]);
    case 758: return TinGiveDouble(type, t->box[3] - t->box[1]);
    case 759: return TinGiveDouble(type, t->zRange[1] - t->zRange[0]);
    case 760: return TinGiveInt(type, t->flags);
    case 761: return TinGiveInt(type, t->IsSelected() ? 1 : 0);
    default: return 0;
  }
}

int TinTrianPut(void* handle, int id, int type) {
  CTinTrian* t = TinTrianOf(handle);
  int i = 0;
  // The type is tested before the id, which works because both writable properties, 760 and 761,
  // are integers or booleans.
  if (!t || !TinTakeInt(type, i)) return 0;
  if (id == 760) {
    // The whole flag byte is replaced, not merged, and higher bits are dropped: 0x1FF stores 0xFF.
    // A host that wants to change one bit has to read 760 first.
    t->flags = static_cast<std::uint8_t>(i & 0xFF);
    return 1;
  }
  if (id == 761) {
    t->SetSelected(i != 0);
    return 1;
  }
  return 0;
}

// The five element colours of the display: triangles, triangle numbers, isolines,
// bold isolines and the boundary.
constexpr int kElementColour[5] = {0, 2, 4, 5, 6};

// The handle is ignored, as there is only one surface.
int TinModelGet(void*, int id, int type) {
  CTinModel& m = TheTinModel();
  if (m.marker != 0x2DCAC578) return 0;
  // Three ranges are handled by offset before the switch. Ids 1821 to 1834 are display switches 0
  // to 13; 1846 is the third element colour, colors[4]; 1861 to 1867 become the LandXmlText values
  // 0 to 6, so the order of that enum must match the ids.
  if (id >= 1821 && id <= 1834) return TinGiveInt(type, m.display[id - 1821] ? 1 : 0);
  if (id >= 1844 && id <= 1848) return TinGiveInt(type, m.colors[kElementColour[id - 1844]]);
  if (id >= 1861 && id <= 1867) return TinGiveText(type, m.GetLandXmlText(static_cast<tin::LandXmlText>(id - 1861)));
  switch (id) {
    case 1801: return TinGiveText(type, m.fileName);
    case 1805: return TinGiveDouble(type, m.extents[0]);
    case 1806: return TinGiveDouble(type, m.extents[2]);
    // The ids go axis by axis, low then high, but the array keeps low x, low y, high x, high y,
    // low z, high z; hence the crossed indexes. With {0, 10, 100, 50, 2, 7}, 1806 gives 100, 1807
    // gives 10, and the sizes 1811 to 1813 are 100, 40 and 5.
    case 1807: return TinGiveDouble(type, m.extents[1]);
    case 1808: return TinGiveDouble(type, m.extents[3]);
    case 1809: return TinGiveDouble(type, m.extents[4]);
    case 1810: return TinGiveDouble(type, m.extents[5]);
    case 1811: return TinGiveDouble(type, m.extents[2] - m.extents[0]);
    case 1812: return TinGiveDouble(type, m.extents[3] - m.extents[1]);
    case 1813: return TinGiveDouble(type, m.extents[5] - m.extents[4]);
    case 1814: return TinGiveInt(type, static_cast<std::int64_t>(m.PointCount()));
    case 1815: return TinGiveInt(type, static_cast<std::int64_t>(m.TriangleCount()));
    case 1816: return TinGiveInt(type, m.BoundaryCount());
    case 1817: return TinGiveInt(type, static_cast<std::int64_t>(m.IsolineCount()));
    case 1841: return TinGiveInt(type, m.PointTypeCount());
    case 1842: return TinGiveInt(type, g_tinColorEntry);
    case 1843: return TinGiveInt(type, m.GetPointTypeColor(g_tinColorEntry));
    case 1851: return TinGiveDouble(type, m.isolineStep);
    case 1852: return TinGiveInt(type, m.boldStep);
    case 1853: return TinGiveDouble(type, m.isolineBase);
    case 1854: return TinGiveInt(type, m.smooth ? 1 : 0);
    case 1859: return TinGiveText(type, m.imagesFolder);
    case 1870: return TinGiveInt(type, g_tinFileKind);
    case 1871: return TinGiveInt(type, m.stepPointsTaken);
    case 1872: return TinGiveInt(type, m.stepTrianglesMade);
    default: return 0;
  }
}

int TinModelPut(void*, int id, int type) {
  CTinModel& m = TheTinModel();
  if (m.marker != 0x2DCAC578) return 0;
  int i = 0;
  double d = 0;
  std::u16string text;
  if (id >= 1821 && id <= 1834) {
    if (!TinTakeInt(type, i)) return 0;
    m.display[id - 1821] = i != 0 ? 1 : 0;
    return 1;
  }
  if (id >= 1844 && id <= 1848) {
    if (!TinTakeInt(type, i)) return 0;
    // Only the low 24 bits are a colour here: 0xFF112233 is stored as 0x112233.
    m.colors[kElementColour[id - 1844]] = static_cast<std::uint32_t>(i) & 0xFFFFFF;
    return 1;
  }
  if (id >= 1861 && id <= 1867) {
    if (!TinTakeText(type, text)) return 0;
    m.SetLandXmlText(static_cast<tin::LandXmlText>(id - 1861), text);
    return 1;
  }
  switch (id) {
    case 1841:
      // The model keeps at least one point type: its colour table is never empty.
      return TinTakeInt(type, i) && m.SetPointTypeCount(i) ? 1 : 0;
    case 1842:
      // With 5 point types the entries 0 to 4 can be selected. A refused index leaves the earlier
      // selection in force for 1843.
      if (!TinTakeInt(type, i) || i < 0 || i >= m.PointTypeCount()) return 0;
      g_tinColorEntry = i;
      return 1;
    case 1843:
      if (!TinTakeInt(type, i)) return 0;
      m.SetPointTypeColor(g_tinColorEntry, static_cast<std::uint32_t>(i) & 0xFFFFFF);
      return 1;
    case 1851:
      if (!TinTakeDouble(type, d)) return 0;
      // The value goes to the setter without a range check. From here down to the images folder, 1
      // means that the type fitted, not that the setter accepted the value.
      m.SetIsolineStep(d);
      return 1;
    case 1852:
      if (!TinTakeInt(type, i)) return 0;
      m.SetBoldStep(i);
      return 1;
    case 1853:
      if (!TinTakeDouble(type, d)) return 0;
      m.SetIsolineBase(d);
      return 1;
    case 1854:
      if (!TinTakeInt(type, i)) return 0;
      m.SetSmooth(i != 0);
      return 1;
    case 1859:
      if (!TinTakeText(type, text)) return 0;
      m.SetImagesFolder(text);
      return 1;
    case 1870:
      if (!TinTakeInt(type, i)) return 0;
      // Any integer is kept as given; the model is not told, and TinFileKindSetting hands it to
      // the rest of the engine.
      g_tinFileKind = i;
      return 1;
    default: return 0;
  }
}

}  // namespace

int TinFileKindSetting() { return g_tinFileKind; }

void InstallTinProps() {
  // The getter and putter of an owner are registered as a pair. All six share one signature, so a
  // swapped pair would still compile and make reads act as writes.
  SetPropHandlers(PropOwner::kTinPoint, &TinPointGet, &TinPointPut);
  SetPropHandlers(PropOwner::kTinTriangle, &TinTrianGet, &TinTrianPut);
  SetPropHandlers(PropOwner::kTinModel, &TinModelGet, &TinModelPut);
}

}  // namespace gx
