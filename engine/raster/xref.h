#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "shared/util/qv_list.h"

class GxDrawing;

/// One external drawing file, loaded once for the whole process and shared by
/// every reference to it; the record counts its references.
class GxXrefDrw : public CQvObject {
 public:
  static constexpr std::size_t kMaxPath = 259;

  explicit GxXrefDrw(std::u16string_view path);
  ~GxXrefDrw() override;

  std::u16string path;
  std::int32_t refCount = 0;
  std::int64_t fileTime = 0;
  std::unique_ptr<GxDrawing> drawing;

  // ---- The process-wide list -------------------------------------------------------
  static CQvList& List();
  /// The record of the path (compared ignoring case), appended as the current one
  /// when there is none.
  static GxXrefDrw* FindOrAdd(std::u16string_view path);
  /// Reads the file into a new drawing of the record (from `path` when given);
  /// false, and no drawing, when the file is missing, unreadable or reaches back to
  /// the record through its own external references.
  static bool Load(GxXrefDrw* record, const std::u16string* path = nullptr);
  /// Loads again every record whose file is newer than when it was loaded; the
  /// number reloaded.
  static int ReloadChanged();
  /// Loads every record from its own path, records added meanwhile included; the
  /// number of failures.
  static int ReloadAll();
  /// Loads every record whose folder is `oldFolder` (ignoring case) from
  /// `newFolder` with its file name; the number loaded.
  static int ReloadDirectory(std::u16string_view oldFolder, std::u16string_view newFolder);
  /// Removes the records no reference uses.
  static void PurgeUnused();
  static bool Remove(GxXrefDrw* record);
  static void Unload(GxXrefDrw* record);
  static bool FileExists(const GxXrefDrw* record);
  static GxXrefDrw* GetCurrent();
  static void SetCurrent(GxXrefDrw* record);
  /// True when the record's drawing shows, through external references, `target`.
  static bool Reaches(const GxXrefDrw* from, const GxXrefDrw* target, int depth = 0);
  /// Whether the record is in the list (records leave it only when unused).
  static bool InList(const GxXrefDrw* record);
};

/// A drawing file shown in the drawing at an insertion point, scaled and turned.
/// Type code 199.
class GxDbXref : public GxDbEntity, public GxXrefSource {
 public:
  static constexpr int kGeomSize = 40;

  explicit GxDbXref(GxDbBlock* block);
  ~GxDbXref() override;

  const char16_t* GetTypeName() const override { return u"External Reference"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool inside) override;
  bool GetSnapPoints(GxOsnapQuery&) override { return false; }
  int GetGeomSize() const override { return kGeomSize; }
  bool GetGeom(void* buffer) const override;
  bool SetGeom(const void* buffer) override;
  bool GetGrip(int key, GxGrip& grip) const override;
  bool PutGrip(int key, const CGePoint& point, double angle, int flag) override;
  void Move(const CGePoint& vector) override;
  void Scale(const CGePoint& base, double sx, double sy) override;
  void Rotate(const CGePoint& centre, double angle) override;
  void Mirror(const CGePoint& p1, const CGePoint& p2) override;
  int Explode(GxDbBlock*) override { return 0; }
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint& vector) override { Move(vector); }
  int GetPropCount() const override { return 8; }
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  // The renderer's view: no drawing while the file is not loaded.
  GxDrawing* LoadedDrawing() const override;
  CGePoint Insertion() const override { return insertion; }
  double XScale() const override { return xScale; }
  double YScale() const override { return yScale; }
  double Rotation() const override { return rotation; }

  /// Links the reference to the shared record of the path (counted).
  void Link(std::u16string_view path);
  void Unlink();
  GxXrefDrw* Record() const { return record_; }

  void SetPosX(double x);
  void SetPosY(double y);
  void SetInsertPoint(const CGePoint& p);
  bool SetScaleX(double s);
  bool SetScaleY(double s);
  bool SetScale(double x, double y);
  void SetRotation(double angle);

  std::u16string fileName;
  CGePoint insertion;
  double xScale = 1.0;
  double yScale = 1.0;
  double rotation = 0.0;

 private:
  struct Geom {
    double x, y, sx, sy, rot;
  };
  Geom CurrentGeom() const { return {insertion.x, insertion.y, xScale, yScale, rotation}; }
  void ReportGeomChanges(const Geom& old);
  void Report(int id, double oldValue, double newValue);

  GxXrefDrw* record_ = nullptr;
};

/// Adds an external reference of the file to the block (the file is not read);
/// announced to the host.
GxDbXref* AddXref(GxDbBlock* block, std::u16string_view path, const CGePoint& at, double sx, double sy,
                  double angle);
/// Recomputes every external reference of the drawing.
void UpdateXrefs(GxDrawing* drawing);
/// Erases every live reference of the drawing to the record and lets it go of the
/// record (its count lowered), as one undo step that brings the references back
/// with their file; the number erased. A reference that cannot be erased stays.
int EraseXrefReferences(GxDrawing& drawing, GxXrefDrw* record);
/// The timer's reload: the changed files loaded again; their number.
int ReloadChangedXrefs(GxDrawing* drawing);
void RegisterXrefEntity();
