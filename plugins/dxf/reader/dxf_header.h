#pragma once
// The HEADER variables that a read DXF document keeps, with their defaults.

#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/dxf/reader/dxf_records.h"

struct DxfHeader {
  /// Back to the defaults (construction and every reset of the document).
  void Reset() { *this = DxfHeader(); }
  /// codePage from a $DWGCODEPAGE name (0 for a name the table does not know).
  void SetCodePage(std::u16string_view name);

  int32_t acadVer = 1021;
  /// Radians.
  double angBase = 0.0;
  bool angDir = false;
  int32_t aUnits = 0;
  int32_t aUPrec = 4;
  int32_t ceColor = 256;
  double celtScale = 1.0;
  std::u16string celType = u"BYLAYER";
  int32_t celWeight = -1;
  std::u16string cLayer = u"0";
  std::u16string comments;
  /// Code-page index of $DWGCODEPAGE.
  int32_t codePage = 0;
  DxfPoint extMax;
  DxfPoint extMin;
  uint64_t handSeed = 0;
  DxfPoint insBase;
  int32_t insUnits = 4;
  double ltScale = 1.0;
  int32_t lUnits = 4;
  int32_t lUPrec = 3;
  bool lwDisplay = false;
  int32_t pdMode = 0;
  double pdSize = 0.0;
  DxfPoint pExtMax;
  DxfPoint pExtMin;
  DxfPoint pInsBase;
  int32_t pLimCheck = 0;
  DxfPoint pLimMax;
  DxfPoint pLimMin;
  int32_t plineGen = 0;
  double plineWid = 0.0;
  double textSize = 2.5;
  std::u16string textStyle = u"Standard";
};
