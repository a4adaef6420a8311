#pragma once

#include <cstdint>
#include <span>
#include <string>

/// One row of the paper table: id, language key, size in millimetres (width <=
/// height). A row whose size is not known yet has width and height 0: it is named
/// but neither matched by Set nor chosen by SetStandard.
struct GxPaperRow {
  std::int32_t id;
  const char16_t* key;
  double width;
  double height;
};

/// The 30 standard sizes: 1-7 A0-A6, 11-17 B0-B6, 21-27 C0-C6, 31-35 ANSI A-E,
/// 36 Letter, 37 Legal, 38 Executive, 39 Ledger.
std::span<const GxPaperRow> PaperTable();
/// The row of an id, null for an id that is not in the table.
const GxPaperRow* FindPaperRow(std::int32_t id);

/// Paper size of a layout, a window sheet or a printer.
struct GxPaperSize {
  static constexpr std::int32_t kUserDefined = 0;
  static constexpr std::int32_t kUnlimited = 100;
  // Sizes match a table row within this distance (millimetres).
  static constexpr double kMatchTolerance = 0.1;
  // Smaller sizes are refused.
  static constexpr double kMinSize = 0.99;

  std::int32_t id = 5;
  std::int32_t orientation = 0;  // 0 book (portrait), 1 album (landscape)
  double width = 210.0;  // width <= height
  double height = 297.0;
  bool unlimited = false;

  /// A size in millimetres: false, changing nothing, unless both exceed 0.99;
  /// orientation 0 when width < height, else 1 with the two exchanged; the
  /// unlimited flag cleared; id and exact size of the first table row within 0.1 mm
  /// in both dimensions, or id 0.
  bool Set(double w, double h);
  /// Id 100 sets the id and the unlimited flag (size kept) and answers false; a
  /// table id takes the row's size, orientation 0, unlimited off, true; other ids
  /// false with nothing changed.
  bool SetStandard(std::int32_t paperId);
  /// Id 100 unlimited; width and height both above 0.99 a custom size (landscape
  /// when width >= height) matched to the table; otherwise a known id with the
  /// landscape flag; false for an id that is not in the table.
  bool Choose(std::int32_t paperId, bool landscape, double w, double h);
  /// "PAPER_UNLIMITED", the table key of the id or "PAPER_CUSTOM", as the
  /// language text.
  std::u16string GetName() const;
};
