#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/geometry/ge_polyline.h"
#include "shared/util/qv_list.h"

class CQvStream;
class CItemLineList;

/// A vertex list that can sit in a list, with the caller's 64-bit value.
class CItemPline : public CQvObject, public CGePolyline {
 public:
  explicit CItemPline(std::uint64_t user = 0) : userValue(user) {}
  /// Open two-point outline (two points within the tolerance give one vertex).
  explicit CItemPline(const CGePoint (&pts)[2]);
  /// Closed quadrilateral.
  explicit CItemPline(const CGePoint (&pts)[4]);
  /// Copy of the vertex list with the given user value.
  CItemPline(const CGePolyline& list, std::uint64_t user);

  CItemPline* NextPline() const { return static_cast<CItemPline*>(Next()); }

  std::uint64_t userValue = 0;
  std::uint64_t secondValue = 0;
};

/// List of vertex lists: text and barcode outlines, multipolygon contours, hatch
/// pieces, exported entity outlines, clipboard polylines.
class CItemPlineList : public CQvList {
 public:
  /// The user value SetAllUserValues gives every item.
  static constexpr std::uint64_t kAllUserValue = 278;

  CItemPline* First() const { return static_cast<CItemPline*>(Head()); }

  CItemPline* AddNew(std::uint64_t user);
  CItemPline* AddPline(const CGePolyline& list, std::uint64_t user);
  CItemPline* AddSegment(const CGePoint& a, const CGePoint& b);
  CItemPline* AddSegment(const CGePoint (&pts)[2]);
  CItemPline* AddQuad(const CGePoint (&pts)[4]);
  /// Replaces the items by copies of the other list's outlines (user values 0).
  std::size_t CopyFrom(const CItemPlineList& other);
  std::uint64_t CountVertices() const;
  void GetExtents(GxExtents& out) const;
  double GetLength() const;
  /// Sum of absolute areas: a contour and its hole add up.
  double GetArea() const;
  bool CrossesRect(const GxExtents& box) const;
  void Move(double dx, double dy);
  void Scale(const CGePoint& c, double sx, double sy);
  void Rotate(const CGePoint& c, double angle);
  void RotateMove(const CGePoint& c, double angle, const CGePoint& offset);
  void Mirror(const CGePoint& p1, const CGePoint& p2);
  void SetAllUserValues();
  /// Every segment of every item (closing one included) as a segment item.
  std::size_t ToBoundaryLines(CItemLineList& out) const;
  /// Reads the polyline-list record; false on a short read, keeping the items
  /// read completely before it.
  bool ReadFromStream(CQvStream& stream);
  /// Reads the record from a memory block of `size` bytes; never reads past it.
  bool ReadFromMemory(const void* data, std::size_t size);

  // Header of the record, stored as read; nothing interprets it.
  std::uint64_t headerValue = 0;
  double headerDoubles[6] = {0, 0, 0, 0, 0, 0};
};
