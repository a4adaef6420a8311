#pragma once
// The readers of the entities of the ENTITIES section and of block definitions: one
// per entity kind, each taking the groups of one entity into a record that is placed
// in its block at the entity's end.

#include <memory>
#include <string>
#include <string_view>

#include "plugins/dxf/reader/dxf_doc.h"

class DxfEntityReader {
 public:
  explicit DxfEntityReader(CDxfDoc& doc) : m_doc(doc) {}

  /// True when the dispatcher has a reader for this entity name.
  static bool IsKnown(std::string_view name);
  /// Reads the entity whose name pair is `name`, starting at the pair after it (the
  /// document's cursor); leaves the cursor on the entity's last group. False, with the
  /// error text, when the pairs end inside the entity or a count in it is impossible.
  bool Read(const DxfItem* name);

 private:
  template <class Entity, class Take, class Finish>
  bool ReadEntity(std::unique_ptr<Entity> entity, Take&& take, Finish&& finish);
  template <class Entity, class Take>
  bool ReadEntity(std::unique_ptr<Entity> entity, Take&& take) {
    return ReadEntity(std::move(entity), std::forward<Take>(take), [](Entity&) {});
  }
  bool EndedInside();
  /// Fails unless a count read from `pair` fits the groups left in the entity.
  bool CheckCount(const DxfItem& pair, int32_t count, const char* what);

  bool ReadPoint();
  bool ReadLine();
  bool ReadCircle();
  bool ReadArc();
  bool ReadEllipse();
  bool ReadXline(bool ray);
  bool ReadCorners(DxfEntityKind kind);
  bool ReadViewport();
  bool ReadWipeout();
  bool ReadText();
  bool ReadMText();
  bool ReadInsert();
  bool ReadAttdef();
  bool ReadAttrib();
  bool ReadDimension();
  bool SkipEntity();

  // Polylines, splines and hatches.
  bool ReadPolyline();
  bool ReadVertex();
  bool ReadSeqEnd();
  bool ReadLwPolyline();
  bool ReadSpline();
  bool ReadHatch();

  CDxfDoc& m_doc;
  const DxfItem* m_name = nullptr;
  uint64_t m_entityEnd = 0;  // ordinal just past the entity's last group, once asked for
  CDxfEntity* m_placed = nullptr;  // the record the last ReadEntity placed
  CDxfEntInsert* m_lastInsert = nullptr;  // the INSERT whose attributes may follow
};

// Every entity kind reads alike: common groups first, then the kind's own groups through
// `take` (false fails the read); at the next code-0 pair `finish` completes the record,
// which is placed in its block, and the cursor steps back onto the entity's last group.
template <class Entity, class Take, class Finish>
bool DxfEntityReader::ReadEntity(std::unique_ptr<Entity> entity, Take&& take, Finish&& finish) {
  for (DxfItem*& p = m_doc.cursor; p != nullptr; p = CDxfDoc::NextPair(p)) {
    m_doc.Progress(1, 0);
    if (p->code == 0) {
      p = CDxfDoc::PrevPair(p);
      finish(*entity);
      m_placed = m_doc.PlaceEntity(std::move(entity));
      return true;
    }
    if (m_doc.ReadCommonGroup(*entity, *p)) continue;
    if (!take(*p)) return false;
  }
  return EndedInside();
}
