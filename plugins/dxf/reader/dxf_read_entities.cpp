// The ENTITIES section, the entity dispatcher, the groups every entity may carry, and
// the readers of the simple entity kinds.
#include <cmath>

#include "plugins/dxf/reader/dxf_entity_reader.h"

namespace {

// Angles given in degrees are stored in radians: 90 * kDegree is about 1.5708.
constexpr double kDegree = 3.141592653589793 / 180.0;

// Sets x, y or z of a point from a group whose code is base, base + 10 or base + 20.
bool TakeCoordinate(const DxfItem& p, int64_t base, DxfPoint& out) {
  // With base 11 the codes 11, 21 and 31 set x, y and z. The result tells whether the group was
  // taken, so callers can chain several points with ||.
  if (p.code == base)
    out.x = DxfToReal(p);
  else if (p.code == base + 10)
    out.y = DxfToReal(p);
  else if (p.code == base + 20)
    out.z = DxfToReal(p);
  else
    return false;
  return true;
}

// kNone stands for a name outside the table below, kSkip for a kind that is known but whose groups
// are passed over.
enum class Kind { kNone, kPoint, kLine, kCircle, kArc, kEllipse, kXline, kRay, kSolid, kTrace, k3dFace, kViewport,
                  kWipeout, kText, kMText, kInsert, kDimension, kSkip, kPolyline, kVertex, kSeqEnd, kLwPolyline,
                  kSpline, kHatch, kAttdef, kAttrib };

Kind KindOf(std::string_view name) {
  struct Entry {
    std::string_view name;
    Kind kind;
  };
  static constexpr Entry kKinds[] = {
      {"3DFACE", Kind::k3dFace},     {"ARC", Kind::kArc},           {"ATTDEF", Kind::kAttdef},
      {"ATTRIB", Kind::kAttrib},      {"CIRCLE", Kind::kCircle},     {"ELLIPSE", Kind::kEllipse},
      {"HATCH", Kind::kHatch},       {"IMAGE", Kind::kSkip},        {"INSERT", Kind::kInsert},
      {"LINE", Kind::kLine},         {"LWPOLYLINE", Kind::kLwPolyline}, {"MTEXT", Kind::kMText},
      {"POINT", Kind::kPoint},       {"POLYLINE", Kind::kPolyline}, {"SPLINE", Kind::kSpline},
      {"RAY", Kind::kRay},           {"SEQEND", Kind::kSeqEnd},     {"SOLID", Kind::kSolid},
      {"TEXT", Kind::kText},         {"TRACE", Kind::kTrace},       {"VERTEX", Kind::kVertex},
      {"VIEWPORT", Kind::kViewport}, {"XLINE", Kind::kXline},       {"WIPEOUT", Kind::kWipeout},
      {"DIMENSION", Kind::kDimension},
  };
  for (const Entry& e : kKinds)
    if (e.name == name) return e.kind;
  return Kind::kNone;
}

}  // namespace

// ---- Sections and runs --------------------------------------------------------------

bool CDxfDoc::ReadEntities() {
  for (; cursor != nullptr; cursor = NextPair(cursor)) {
    Progress(1, 0);
    // ReadEntityRun steps back before an ENDBLK, so the loop meets that pair again here. Passing
    // it on to the run once more would step back each time and never advance.
    if (cursor->code != 0 || cursor->Is("ENDBLK")) continue;
    if (cursor->Is("ENDSEC")) return true;
    if (!ReadEntityRun()) return false;
  }
  // The pairs ran out before an ENDSEC, which counts as a failed read.
  return false;
}

// Reads entities up to an ENDBLK or ENDSEC. One reader serves the whole run, because it remembers
// the last INSERT for the ATTRIB entities after it. The groups of an unknown entity fall through
// the code test until the next name.
bool CDxfDoc::ReadEntityRun() {
  DxfEntityReader reader(*this);
  for (; cursor != nullptr; cursor = NextPair(cursor)) {
    Progress(1, 0);
    if (cursor->code != 0) continue;
    if (cursor->Is("ENDBLK") || cursor->Is("ENDSEC")) {
      // Left for the caller, whose own loop advances first and then finds the end mark.
      cursor = PrevPair(cursor);
      return true;
    }
    if (DxfEntityReader::IsKnown(cursor->View())) {
      const DxfItem* name = cursor;
      // Readers start at the first group after the name and leave the cursor on the last pair of
      // the entity, so the loop step lands on the next name. For an entity without groups that
      // last pair is its own name.
      cursor = NextPair(cursor);
      if (!reader.Read(name)) return false;
    }
  }
  return true;
}

// The block being read takes precedence over the owner named by group 330, and model space is the
// last resort. With no target the result is null and the entity is destroyed with the parameter.
CDxfEntity* CDxfDoc::PlaceEntity(std::unique_ptr<CDxfEntity> entity) {
  CDxfBlock* target = curBlock ? curBlock : entity->ownerBlock ? entity->ownerBlock : modelSpace;
  return target ? target->AddEntity(std::move(entity)) : nullptr;
}

// Returns true for a group it recognises, even when the value is out of range and ignored, and
// false for one the caller must interpret by the entity's kind.
bool CDxfDoc::ReadCommonGroup(CDxfEntity& e, const DxfItem& p) {
  switch (p.code) {
    case 5:
      e.handle = DxfHandleFromText(p.View());
      RaiseMaxHandle(e.handle);
      break;
    case 6:
      if (CDxfLtype* ltype = FindLtype(DecodeText(p))) e.ltype = ltype;
      break;
    case 8: {
      const std::u16string name = DecodeText(p);
      CDxfLayer* layer = FindLayer(name);
      // A layer that was not found is added under the name the entity gives, so a layer need not
      // be defined before it is used.
      if (layer == nullptr) layer = AddLayer(name);
      if (layer != nullptr) e.layer = layer;
      break;
    }
    case 39: e.thickness = DxfToReal(p); break;
    case 48: {
      const double v = DxfToReal(p);
      if (v > 0.0 && v < 1000.0) e.ltScale = v;
      break;
    }
    case 60: e.invisible = DxfToInt(p) != 0; break;
    case 62: {
      const int32_t v = DxfToInt(p);
      if (v >= 0 && v <= 256) e.color = v;
      break;
    }
    // Recognised but without effect; returning true keeps the caller from reading them as groups
    // of its kind.
    case 67:
    case 430:
    case 440: break;
    case 210: e.extrusion.x = DxfToReal(p); break;
    case 220: e.extrusion.y = DxfToReal(p); break;
    case 230: e.extrusion.z = DxfToReal(p); break;
    case 330:
      // Reactor and boundary-object references share the code with the owner; only a
      // block is an owner, so a handle that names none leaves the owner as it was.
      if (CDxfBlock* owner = FindBlockByHandle(DxfHandleFromText(p.View()))) e.ownerBlock = owner;
      break;
    case 370: {
      const int32_t v = DxfToInt(p);
      if (v >= -3 && v <= 9999) e.lineWeight = v;
      break;
    }
    case 420: e.trueColor = DxfTrueColor(DxfToInt(p)); break;
    default: return false;
  }
  // A group 5 that comes later still replaces this number. An entity with no common group at all
  // does not get one here.
  if (e.handle == 0) e.handle = TakeNextHandle();
  return true;
}

// ---- Dispatcher ---------------------------------------------------------------------

bool DxfEntityReader::IsKnown(std::string_view name) { return KindOf(name) != Kind::kNone; }

// Clears what belongs to the previous entity, then hands over to the reader of the kind. The
// cursor must already stand on the pair after the name. A false result stops the whole run.
bool DxfEntityReader::Read(const DxfItem* name) {
  m_name = name;
  // Zero means not yet computed; CheckCount fills it in when an entity first declares a positive
  // count.
  m_entityEnd = 0;
  m_placed = nullptr;
  const Kind kind = KindOf(name->View());
  // The attributes of an INSERT follow it up to their SEQEND.
  if (kind != Kind::kAttrib) m_lastInsert = nullptr;
  switch (kind) {
    case Kind::kPoint: return ReadPoint();
    case Kind::kLine: return ReadLine();
    case Kind::kCircle: return ReadCircle();
    case Kind::kArc: return ReadArc();
    case Kind::kEllipse: return ReadEllipse();
    case Kind::kXline: return ReadXline(false);
    case Kind::kRay: return ReadXline(true);
    case Kind::kSolid: return ReadCorners(kDxfSolid);
    case Kind::kTrace: return ReadCorners(kDxfTrace);
    case Kind::k3dFace: return ReadCorners(kDxf3dFace);
    case Kind::kViewport: return ReadViewport();
    case Kind::kWipeout: return ReadWipeout();
    case Kind::kText: return ReadText();
    case Kind::kMText: return ReadMText();
    case Kind::kInsert: return ReadInsert();
    case Kind::kDimension: return ReadDimension();
    case Kind::kSkip: return SkipEntity();
    case Kind::kPolyline: return ReadPolyline();
    case Kind::kVertex: return ReadVertex();
    case Kind::kSeqEnd: return ReadSeqEnd();
    case Kind::kLwPolyline: return ReadLwPolyline();
    case Kind::kSpline: return ReadSpline();
    case Kind::kHatch: return ReadHatch();
    case Kind::kAttdef: return ReadAttdef();
    case Kind::kAttrib: return ReadAttrib();
    case Kind::kNone: break;
  }
  return true;
}

// Reports a file that stops before the code-0 pair that closes an entity. Even the last entity of
// a section needs one after it, such as ENDSEC.
bool DxfEntityReader::EndedInside() {
  return m_doc.Fail("the file ends inside the " + std::string(m_name->View()) + " entity that starts at " +
                    m_doc.Where(m_name));
}

// Accepts a count when at least that many groups still follow in the entity. Zero and below claim
// no groups and pass.
bool DxfEntityReader::CheckCount(const DxfItem& pair, int32_t count, const char* what) {
  if (count <= 0) return true;
  // Ordinal of the next code-0 pair, or one past the last pair, found once per entity. For a count
  // at ordinal 100 with 20 groups after it the end is 121 and left is 20; another count at 102
  // gets 18 without a new scan.
  if (m_entityEnd == 0) m_entityEnd = pair.Ordinal() + DxfGroupsToNextCode0(&pair) + 1;
  const uint64_t left = m_entityEnd - pair.Ordinal() - 1;
  // Every item takes a group of its own, so a larger count is damage and must not size
  // an allocation.
  if (static_cast<uint64_t>(count) <= left) return true;
  return m_doc.Fail("the " + std::string(m_name->View()) + " entity at " + m_doc.Where(m_name) + " declares " +
                    std::to_string(count) + " " + what + " but holds only " + std::to_string(left) + " more groups");
}

// Passes over the groups and places nothing, leaving the cursor on the entity's last pair as the
// other readers do.
bool DxfEntityReader::SkipEntity() {
  for (DxfItem*& p = m_doc.cursor; p != nullptr; p = CDxfDoc::NextPair(p)) {
    if (p->code == 0) {
      p = CDxfDoc::PrevPair(p);
      return true;
    }
  }
  return EndedInside();
}

// ---- Simple kinds -----------------------------------------------------------------------

bool DxfEntityReader::ReadPoint() {
  auto e = std::make_unique<CDxfEntPoint>(&m_doc);
  // Moving e hands over ownership but leaves the object in place, so r stays valid in the lambda
  // below. The other readers rely on this too.
  CDxfEntPoint& r = *e;
  return ReadEntity(std::move(e), [&](const DxfItem& p) {
    TakeCoordinate(p, 10, r.pos);
    return true;
  });
}

bool DxfEntityReader::ReadLine() {
  auto e = std::make_unique<CDxfEntLine>(&m_doc);
  CDxfEntLine& r = *e;
  return ReadEntity(std::move(e), [&](const DxfItem& p) {
    TakeCoordinate(p, 10, r.start) || TakeCoordinate(p, 11, r.end);
    return true;
  });
}

bool DxfEntityReader::ReadCircle() {
  auto e = std::make_unique<CDxfEntCircle>(&m_doc);
  CDxfEntCircle& r = *e;
  return ReadEntity(std::move(e), [&](const DxfItem& p) {
    if (p.code == 40) r.radius = DxfToReal(p);
    else TakeCoordinate(p, 10, r.center);
    return true;
  });
}

bool DxfEntityReader::ReadArc() {
  auto e = std::make_unique<CDxfEntArc>(&m_doc);
  CDxfEntArc& r = *e;
  return ReadEntity(std::move(e), [&](const DxfItem& p) {
    switch (p.code) {
      case 40: r.radius = DxfToReal(p); break;
      case 50: r.startAngle = DxfToReal(p) * kDegree; break;
      case 51: r.endAngle = DxfToReal(p) * kDegree; break;
      default: TakeCoordinate(p, 10, r.center);
    }
    return true;
  });
}

bool DxfEntityReader::ReadEllipse() {
  auto e = std::make_unique<CDxfEntEllipse>(&m_doc);
  CDxfEntEllipse& r = *e;
  return ReadEntity(std::move(e), [&](const DxfItem& p) {
    switch (p.code) {
      case 40: r.ratio = DxfToReal(p); break;
      // The parameters are already radians in the file, unlike the angles of an ARC, and are not
      // scaled.
      case 41: r.startParam = DxfToReal(p); break;
      case 42: r.endParam = DxfToReal(p); break;
      default: TakeCoordinate(p, 10, r.center) || TakeCoordinate(p, 11, r.majorAxis);
    }
    return true;
  });
}

// A ray has the same groups as a construction line and is filled through the base type; the flag
// just picks the class that is created.
bool DxfEntityReader::ReadXline(bool ray) {
  std::unique_ptr<CDxfEntXline> e;
  if (ray)
    e = std::make_unique<CDxfEntRay>(&m_doc);
  else
    e = std::make_unique<CDxfEntXline>(&m_doc);
  CDxfEntXline& r = *e;
  return ReadEntity(std::move(e), [&](const DxfItem& p) {
    TakeCoordinate(p, 10, r.base) || TakeCoordinate(p, 11, r.dir);
    return true;
  });
}

// SOLID, TRACE and 3DFACE share four corners with the codes 10 to 13 for x, 20 to 23 for y and 30
// to 33 for z. The kind picks the class, the use of group 70 and the treatment of a missing
// corner.
bool DxfEntityReader::ReadCorners(DxfEntityKind kind) {
  std::unique_ptr<CDxfEntCorners> e;
  if (kind == kDxfSolid)
    e = std::make_unique<CDxfEntSolid>(&m_doc);
  else if (kind == kDxfTrace)
    e = std::make_unique<CDxfEntTrace>(&m_doc);
  else
    e = std::make_unique<CDxfEnt3dFace>(&m_doc);
  CDxfEntCorners& r = *e;
  bool fourth = false;
  auto take = [&](const DxfItem& p) {
    if (kind == kDxf3dFace && p.code == 70) {
      static_cast<CDxfEnt3dFace&>(r).edgeFlags = DxfToInt(p);
      return true;
    }
    // Code 22, for example, fails for corners 0 and 1 and sets y of corner 2.
    for (int i = 0; i < 4; ++i) {
      if (TakeCoordinate(p, 10 + i, r.corners[i])) {
        // One coordinate of the last corner is enough for it to count as given.
        fourth = fourth || i == 3;
        break;
      }
    }
    return true;
  };
  // SOLID and 3DFACE with three corners repeat the third; a TRACE keeps what it was given.
  auto finish = [&](CDxfEntCorners& c) {
    // Left to finish, as a missing fourth corner shows only once the entity has ended.
    if (!fourth && kind != kDxfTrace) c.corners[3] = c.corners[2];
  };
  return ReadEntity(std::move(e), take, finish);
}

bool DxfEntityReader::ReadViewport() {
  auto e = std::make_unique<CDxfEntViewport>(&m_doc);
  CDxfEntViewport& r = *e;
  return ReadEntity(std::move(e), [&](const DxfItem& p) {
    if (p.code == 40) r.width = DxfToReal(p);
    else if (p.code == 41) r.height = DxfToReal(p);
    else TakeCoordinate(p, 10, r.center);
    return true;
  });
}

bool DxfEntityReader::ReadWipeout() {
  auto e = std::make_unique<CDxfEntWipeout>(&m_doc);
  CDxfEntWipeout& r = *e;
  CVertex* last = nullptr;
  return ReadEntity(std::move(e), [&](const DxfItem& p) {
    switch (p.code) {
      case 13: r.imageSizeU = DxfToReal(p); break;
      case 23: r.imageSizeV = DxfToReal(p); break;
      case 14:
        // Each 14 group starts a clip vertex and the 24 after it gives its y. The count in group
        // 91 is stored and does not limit them.
        last = r.AddVertex();
        last->x = DxfToReal(p);
        break;
      case 24:
        if (last) last->y = DxfToReal(p);
        break;
      case 70: {
        const int32_t v = DxfToInt(p);
        r.showImage = r.showImage || (v & 1);
        r.showUnaligned = r.showUnaligned || (v & 2);
        r.useClip = r.useClip || (v & 4);
        r.transparent = r.transparent || (v & 8);
        break;
      }
      case 71: r.clipType = DxfToInt(p); break;
      case 91: r.clipCount = DxfToInt(p); break;
      case 280: r.clipState = DxfToInt(p); break;
      case 281: r.brightness = DxfToInt(p); break;
      case 282: r.contrast = DxfToInt(p); break;
      case 283: r.fade = DxfToInt(p); break;
      default: TakeCoordinate(p, 10, r.pos) || TakeCoordinate(p, 11, r.uVector) || TakeCoordinate(p, 12, r.vVector);
    }
    return true;
  });
}

bool DxfEntityReader::ReadText() {
  auto e = std::make_unique<CDxfEntText>(&m_doc);
  CDxfEntText& r = *e;
  auto take = [&](const DxfItem& p) {
    switch (p.code) {
      case 1: r.SetText(m_doc.DecodeText(p)); break;
      case 7: r.style = m_doc.FindStyle(m_doc.DecodeText(p)); break;
      case 40: r.height = DxfToReal(p); break;
      case 41: r.widthFactor = DxfToReal(p); break;
      case 50: r.rotation = DxfToReal(p) * kDegree; break;
      case 51: r.oblique = DxfToReal(p) * kDegree; break;
      case 71: {
        const int32_t v = DxfToInt(p);
        r.backward = (v & 2) != 0;
        r.upsideDown = (v & 4) != 0;
        break;
      }
      case 72: r.hJust = DxfToInt(p); break;
      case 73: r.vJust = DxfToInt(p); break;
      default:
        // Any coordinate of the second point marks it as present, so a text aligned at the origin
        // still differs from one without that point.
        if (!TakeCoordinate(p, 10, r.pos) && TakeCoordinate(p, 11, r.alignPos)) r.hasAlignPos = true;
    }
    return true;
  };
  auto finish = [&](CDxfEntText& t) {
    // Covers a text without a group 7 as well as one whose style lookup gave null.
    if (t.style == nullptr) t.style = m_doc.FirstStyle();
  };
  return ReadEntity(std::move(e), take, finish);
}

bool DxfEntityReader::ReadMText() {
  auto e = std::make_unique<CDxfEntMText>(&m_doc);
  CDxfEntMText& r = *e;
  DxfPoint direction;
  bool embedded = false;
  // The buffer lives in the document and is reused, so the text of the previous MTEXT must go
  // first.
  m_doc.mtextBuffer.clear();
  auto take = [&](const DxfItem& p) {
    // Column data of an embedded object follows group 101 and repeats the groups of
    // the text's own place, direction, width and height with other meanings.
    if (embedded) return true;
    switch (p.code) {
      case 1:
      // A long text comes in several 3 groups and a closing 1, which are joined in file order and
      // set as a whole in finish.
      case 3: m_doc.mtextBuffer += m_doc.DecodeText(p); break;
      case 7: r.style = m_doc.FindStyle(m_doc.DecodeText(p)); break;
      case 40: r.height = DxfToReal(p); break;
      case 41: r.refWidth = DxfToReal(p); break;
      case 42: r.hWidth = DxfToReal(p); break;
      case 43: r.vHeight = DxfToReal(p); break;
      case 44: r.spacingFactor = DxfToReal(p); break;
      case 45: r.bgScale = DxfToReal(p); break;
      case 48: r.colWidth = DxfToReal(p); break;
      case 49: r.colGutter = DxfToReal(p); break;
      // Degrees, as the tools that write multi-line texts give it.
      case 50: r.rotation = DxfToReal(p) * kDegree; break;
      case 63: r.bgColor = DxfToInt(p); break;
      case 71: r.attach = DxfToInt(p); break;
      case 72: r.direction = DxfToInt(p); break;
      case 73: r.spacingStyle = DxfToInt(p); break;
      case 75: r.colType = DxfToInt(p); break;
      case 76: r.colCount = DxfToInt(p); break;
      case 78: r.colFlow = DxfToInt(p); break;
      case 79: r.colAutoHeight = DxfToInt(p); break;
      case 90: r.bgFlags = DxfToInt(p); break;
      case 101: embedded = true; break;
      default: TakeCoordinate(p, 10, r.pos) || TakeCoordinate(p, 11, direction);
    }
    return true;
  };
  auto finish = [&](CDxfEntMText& t) {
    // A direction vector overrides the angle of group 50, whichever came first, and so it waits
    // for the end of the entity. A vector of zeros is the same as none.
    if (direction.x != 0.0 || direction.y != 0.0 || direction.z != 0.0) {
      t.rotation = DirAngle(direction.x, direction.y);
      t.worldDirection = true;
    }
    t.SetText(m_doc.mtextBuffer);
  };
  return ReadEntity(std::move(e), take, finish);
}

// The definition goes through ReadEntity like the other kinds, while ReadAttrib stores attributes
// on their INSERT. The flags of group 70 are kept undecoded.
bool DxfEntityReader::ReadAttdef() {
  auto e = std::make_unique<CDxfEntAttdef>(&m_doc);
  CDxfEntAttdef& r = *e;
  return ReadEntity(std::move(e), [&](const DxfItem& p) {
    switch (p.code) {
      case 1: r.value.assign(m_doc.DecodeText(p)); break;
      case 2: r.tag.assign(m_doc.DecodeText(p)); break;
      case 3: r.prompt.assign(m_doc.DecodeText(p)); break;
      case 40: r.height = DxfToReal(p); break;
      case 41: r.widthFactor = DxfToReal(p); break;
      case 50: r.rotation = DxfToReal(p) * kDegree; break;
      case 51: r.oblique = DxfToReal(p) * kDegree; break;
      case 70: r.flags = DxfToInt(p); break;
      default: TakeCoordinate(p, 10, r.pos);
    }
    return true;
  });
}

bool DxfEntityReader::ReadAttrib() {
  // The attribute is kept on the INSERT it follows: its tag and value, and the whole
  // text as the file places and shows it. Groups after an embedded object (101) repeat
  // the text's own groups with other meanings.
  CDxfEntAttrib a(&m_doc);
  bool embedded = false;
  for (DxfItem*& p = m_doc.cursor; p != nullptr; p = CDxfDoc::NextPair(p)) {
    m_doc.Progress(1, 0);
    const DxfItem& g = *p;
    // This test comes before the embedded one, or the end of an attribute with an embedded object
    // would be missed and the next entity swallowed.
    if (g.code == 0) {
      p = CDxfDoc::PrevPair(p);
      // Without an INSERT before it, or without a tag, the attribute is read and dropped.
      if (m_lastInsert != nullptr && !a.tag.empty()) {
        if (a.style == nullptr) a.style = m_doc.FirstStyle();
        // Hidden either by group 60 or by bit 1 of the attribute's own flags.
        a.invisible = a.invisible || (a.flags & 1) != 0;
        // Both lists get one entry here, so an attribute adds to them in step. The second takes a
        // copy, because a ends with this call.
        m_lastInsert->attribValues.emplace_back(a.tag, a.text);
        m_lastInsert->attribTexts.push_back(a);
      }
      return true;
    }
    if (embedded) continue;
    if (m_doc.ReadCommonGroup(a, g)) continue;
    switch (g.code) {
      case 1: a.SetText(m_doc.DecodeText(g)); break;
      case 2: a.tag.assign(m_doc.DecodeText(g)); break;
      case 7: a.style = m_doc.FindStyle(m_doc.DecodeText(g)); break;
      case 40: a.height = DxfToReal(g); break;
      case 41: a.widthFactor = DxfToReal(g); break;
      case 50: a.rotation = DxfToReal(g) * kDegree; break;
      case 51: a.oblique = DxfToReal(g) * kDegree; break;
      case 70: a.flags = DxfToInt(g); break;
      case 71: {
        const int32_t v = DxfToInt(g);
        a.backward = (v & 2) != 0;
        a.upsideDown = (v & 4) != 0;
        break;
      }
      case 72: a.hJust = DxfToInt(g); break;
      // An attribute's vertical alignment is group 74 (73 is its field length).
      case 74: a.vJust = DxfToInt(g); break;
      case 101: embedded = true; break;
      default:
        if (!TakeCoordinate(g, 10, a.pos) && TakeCoordinate(g, 11, a.alignPos)) a.hasAlignPos = true;
    }
  }
  return EndedInside();
}

bool DxfEntityReader::ReadInsert() {
  auto e = std::make_unique<CDxfEntInsert>(&m_doc);
  CDxfEntInsert& r = *e;
  CDxfEntInsert* placed = &r;
  const bool read = ReadEntity(std::move(e), [&](const DxfItem& p) {
    switch (p.code) {
      case 2: r.SetBlockName(m_doc.DecodeText(p)); break;
      case 41: r.scale.x = DxfToReal(p); break;
      case 42: r.scale.y = DxfToReal(p); break;
      case 43: r.scale.z = DxfToReal(p); break;
      case 44: r.colSpacing = DxfToReal(p); break;
      case 45: r.rowSpacing = DxfToReal(p); break;
      case 50: r.rotation = DxfToReal(p) * kDegree; break;
      case 70: r.colCount = DxfToInt(p); break;
      case 71: r.rowCount = DxfToInt(p); break;
      default: TakeCoordinate(p, 10, r.pos);
    }
    return true;
  });
  // Attributes may attach to the insert only when it was placed; otherwise the pointer might refer
  // to an entity that no longer exists. m_lastInsert then stays set until Read meets something
  // other than an ATTRIB.
  m_lastInsert = read && m_placed == placed ? placed : nullptr;
  return read;
}

bool DxfEntityReader::ReadDimension() {
  auto e = std::make_unique<CDxfEntDim>(&m_doc);
  CDxfEntDim& r = *e;
  return ReadEntity(std::move(e), [&](const DxfItem& p) {
    switch (p.code) {
      case 2: r.SetBlockName(m_doc.DecodeText(p)); break;
      // Group 70 is stored whole, with any flag bits still in dimType.
      case 70: r.dimType = DxfToInt(p); break;
      case 71: r.attach = DxfToInt(p); break;
      case 72: r.spacingStyle = DxfToInt(p); break;
      case 280: r.version = DxfToInt(p); break;
      default: TakeCoordinate(p, 10, r.defPoint) || TakeCoordinate(p, 11, r.textPoint);
    }
    return true;
  });
}
