/*
 * Connects the text entities to the engine through tables of function pointers. For each entity
 * type id, RegisterTextEntities stores a function that creates the entity in a block and one that
 * lists the table records the entity refers to. The listing functions append to a vector supplied
 * by the caller and skip null styles. AddBuiltInFonts is separate and fills the shared font
 * registry.
 */
#include "engine/text/text_services.h"

#include <memory>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/text/arc_text.h"
#include "engine/text/attdef.h"
#include "engine/text/dim_angular.h"
#include "engine/text/dim_linear.h"
#include "engine/text/dim_ordinate.h"
#include "engine/text/dim_radial.h"
#include "engine/text/font_registry.h"
#include "engine/text/leader.h"
#include "engine/text/mtext.h"
#include "engine/text/text.h"
#include "engine/text/text_win.h"

namespace gx::text {
namespace {

// One instance per entity class gives the factory a plain function pointer. The new entity is
// built for the block and handed over to it, so the returned pointer does not own it.
template <class T>
GxDbEntity* CreateText(GxDbBlock* block) {
  return block->AppendEntity(std::make_unique<T>(block));
}

// The cast is unchecked, so this function must be registered for kTypeText alone; the same pairing
// of class and type id holds for the functions below.
void TextUses(const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
  if (GxDbTextStyle* s = static_cast<const GxDbText&>(e).Style()) used.push_back(s);
}

void ArcTextUses(const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
  if (GxDbTextStyle* s = static_cast<const GxDbArcText&>(e).Style()) used.push_back(s);
}

void TextWinUses(const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
  if (GxDbTextStyle* s = static_cast<const GxDbTextWin&>(e).Style()) used.push_back(s);
}

void AttdefUses(const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
  if (GxDbTextStyle* s = static_cast<const GxDbAttdef&>(e).Style()) used.push_back(s);
}

void MTextUses(const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
  if (GxDbTextStyle* s = static_cast<const GxDbMText&>(e).Style()) used.push_back(s);
}

// A dimension reaches its text style through its dimension style, so both records are listed.
// Without a dimension style nothing is added.
void DimUses(const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
  const auto& dim = static_cast<const GxDbDim&>(e);
  if (GxDbDimStyle* s = dim.DimStyle()) {
    used.push_back(s);
    if (s->textStyle) used.push_back(s->textStyle);
  }
}

// The leader's text style follows its dimension style's; both count as used.
void LeaderUses(const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
  // When the leader's own text style is the one its dimension style names, the same record is
  // added twice; nothing here removes duplicates.
  DimUses(e, used);
  if (GxDbTextStyle* s = static_cast<const GxDbLeader&>(e).Style()) used.push_back(s);
}

}  // namespace

// Both registrations of a type must name the same class, since the usage function casts to it.
void RegisterTextEntities() {
  RegisterEntityType(gx::kTypeText, &CreateText<GxDbText>);
  RegisterRecordUses(gx::kTypeText, &TextUses);
  RegisterEntityType(gx::kTypeAttdef, &CreateText<GxDbAttdef>);
  RegisterRecordUses(gx::kTypeAttdef, &AttdefUses);
  RegisterEntityType(gx::kTypeArcText, &CreateText<GxDbArcText>);
  RegisterRecordUses(gx::kTypeArcText, &ArcTextUses);
  RegisterEntityType(gx::kTypeTextWin, &CreateText<GxDbTextWin>);
  RegisterRecordUses(gx::kTypeTextWin, &TextWinUses);
  RegisterWinFontMeter(&MeasureTextWinFont);
  RegisterEntityType(gx::kTypeMText, &CreateText<GxDbMText>);
  RegisterRecordUses(gx::kTypeMText, &MTextUses);
  RegisterEntityType(gx::kTypeDimFirst, &CreateText<GxDbDimLin>);
  RegisterRecordUses(gx::kTypeDimFirst, &DimUses);
  // The dimension kinds are told apart by their offset from kTypeDimFirst, so each class has to
  // stay with its offset. All of them share DimUses, which needs nothing beyond GxDbDim.
  RegisterEntityType(gx::kTypeDimFirst + 1, &CreateText<GxDbDimAli>);
  RegisterRecordUses(gx::kTypeDimFirst + 1, &DimUses);
  RegisterEntityType(gx::kTypeDimFirst + 2, &CreateText<GxDbDimOrd>);
  RegisterRecordUses(gx::kTypeDimFirst + 2, &DimUses);
  RegisterEntityType(gx::kTypeDimFirst + 3, &CreateText<GxDbDimRad>);
  RegisterRecordUses(gx::kTypeDimFirst + 3, &DimUses);
  RegisterEntityType(gx::kTypeDimFirst + 4, &CreateText<GxDbDimDia>);
  RegisterRecordUses(gx::kTypeDimFirst + 4, &DimUses);
  RegisterEntityType(gx::kTypeDimLast, &CreateText<GxDbDimAng>);
  RegisterRecordUses(gx::kTypeDimLast, &DimUses);
  RegisterEntityType(gx::kTypeLeader, &CreateText<GxDbLeader>);
  RegisterRecordUses(gx::kTypeLeader, &LeaderUses);
}

void AddBuiltInFonts() {
  GxFontReg& reg = GxFontReg::Get();
  // The last argument makes a font the default, so just one of these calls passes true.
  reg.AddResFont(u"simplex", GxFontReg::kResSimplex, true);
  reg.AddResFont(u"complex", GxFontReg::kResComplex, false);
  reg.AddResFont(u"monotxt", GxFontReg::kResMonotxt, false);
}

}  // namespace gx::text
