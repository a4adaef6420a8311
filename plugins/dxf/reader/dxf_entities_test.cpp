// Entity parsing: the common groups, where records are placed, and the simple kinds.
#include <cmath>

#include <gtest/gtest.h>

#include "plugins/dxf/reader/dxf_test_support.h"

namespace {

using dxftest::Entities;
using dxftest::File;
using dxftest::Model;
using dxftest::Pairs;
using dxftest::Read;
using dxftest::ReadEntities;
using dxftest::Section;

// Returns the single model space entity, or null when there is none. It uses EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value. The cast is unchecked,
// so T must match the entity kind the test wrote.
template <class T>
T* Only(const CDxfDoc& doc) {
  const auto all = Model(doc);
  EXPECT_EQ(all.size(), 1u);
  return all.empty() ? nullptr : static_cast<T*>(all[0]);
}

// Each case reads a new document holding one LINE with one extra group, so no value carries over
// from another case. A rejected value must leave the field at its default and must not fail the
// read.
TEST(DxfCommonGroups, AcceptedValuesAndIgnoredOnes) {
  struct Case {
    int code;
    const char* value;
    std::function<bool(const CDxfEntity&)> check;
  };
  // The cases sit on both sides of each limit: colour 256 is taken and 257 is not, and line weight
  // runs from -3 to 9999. True colour swaps its bytes: 16744448 is 0xFF8000 in the file, with red
  // on top, and becomes 0x0080FF, or 33023, with red in the low byte. Handles are hexadecimal, and
  // linetype names match in any case.
  const Case cases[] = {
      {62, "256", [](const CDxfEntity& e) { return e.color == 256; }},
      {62, "0", [](const CDxfEntity& e) { return e.color == 0; }},
      {62, "5", [](const CDxfEntity& e) { return e.color == 5; }},
      {62, "257", [](const CDxfEntity& e) { return e.color == 256; }},
      {62, "-1", [](const CDxfEntity& e) { return e.color == 256; }},
      {48, "0.5", [](const CDxfEntity& e) { return e.ltScale == 0.5; }},
      {48, "1000", [](const CDxfEntity& e) { return e.ltScale == 1.0; }},
      {48, "0", [](const CDxfEntity& e) { return e.ltScale == 1.0; }},
      {370, "-3", [](const CDxfEntity& e) { return e.lineWeight == -3; }},
      {370, "9999", [](const CDxfEntity& e) { return e.lineWeight == 9999; }},
      {370, "-4", [](const CDxfEntity& e) { return e.lineWeight == -1; }},
      {370, "10000", [](const CDxfEntity& e) { return e.lineWeight == -1; }},
      {420, "16744448", [](const CDxfEntity& e) { return e.trueColor == 33023; }},
      {420, "16711680", [](const CDxfEntity& e) { return e.trueColor == 255; }},
      {39, "2.5", [](const CDxfEntity& e) { return e.thickness == 2.5; }},
      {60, "1", [](const CDxfEntity& e) { return e.invisible; }},
      {230, "-1", [](const CDxfEntity& e) { return e.extrusion.z == -1.0; }},
      {6, "BYBLOCK", [](const CDxfEntity& e) { return e.ltype == e.layer->doc->ltByBlock; }},
      {6, "Missing", [](const CDxfEntity& e) { return e.ltype == e.layer->doc->ltByLayer; }},
      {5, "2B", [](const CDxfEntity& e) { return e.handle == 0x2B; }},
  };
  for (const Case& c : cases) {
    auto doc = ReadEntities({{0, "LINE"}, {c.code, c.value}});
    ASSERT_TRUE(doc);
    const CDxfEntity* e = Only<CDxfEntity>(*doc);
    ASSERT_NE(e, nullptr);
    // The code and value are printed because all cases share this one check.
    EXPECT_TRUE(c.check(*e)) << c.code << " = " << c.value;
  }
}

TEST(DxfCommonGroups, HandlesAreAssignedAboveEveryHandleOfTheFile) {
  // The four lines cover a common group without a handle, a handle given first, a handle after
  // another common group, and no group at all.
  auto doc = ReadEntities({{0, "LINE"}, {8, "0"}, {0, "LINE"}, {5, "3A"}, {0, "LINE"}, {62, "1"}, {5, "7"},
                           {0, "LINE"}});
  ASSERT_TRUE(doc);
  const auto e = Model(*doc);
  ASSERT_EQ(e.size(), 4u);
  // Numbering from the highest handle in the whole file keeps an assigned number from colliding
  // with a handle that only appears further down.
  EXPECT_EQ(e[0]->handle, 0x3Bu);  // above the 3A read before any record was built
  EXPECT_EQ(e[1]->handle, 0x3Au);
  EXPECT_EQ(e[2]->handle, 0x7u);   // a later group 5 replaces the assigned number
  EXPECT_EQ(e[3]->handle, 0u);     // no common group at all: no handle
  EXPECT_EQ(e[3]->layer, doc->layerZero);
  EXPECT_EQ(e[3]->color, 256);
}

TEST(DxfCommonGroups, ALayerNamedByAnEntityIsMadeOnceAndFoundInAnyCase) {
  auto doc = ReadEntities({{0, "POINT"}, {8, "Holes"}, {0, "POINT"}, {8, "HOLES"}});
  ASSERT_TRUE(doc);
  // Layer 0 always exists after a reset, so the two spellings may add only one more layer.
  EXPECT_EQ(doc->layers.Count(), 2u);
  const auto e = Model(*doc);
  EXPECT_EQ(e[0]->layer, e[1]->layer);
  // The first spelling met is the one kept.
  EXPECT_EQ(e[0]->layer->name, u"Holes");
  EXPECT_EQ(e[0]->layer->color, 7);
}

TEST(DxfPlacement, OwnerHandlesDecideOutsideBlockDefinitions) {
  std::string error;
  // Handle 1F names model space and 1B paper space. Paper space gets the first LINE and the HATCH;
  // model space gets the second LINE by handle, and the third LINE and the POINT because they name
  // no owner. The stray ENDBLK must not end the section, or the POINT would be lost.
  auto doc = Read(File({Section("TABLES", {{0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "1F"},
                                           {2, "*Model_Space"}, {0, "BLOCK_RECORD"}, {5, "1B"}, {2, "*Paper_Space"},
                                           {0, "ENDTAB"}}),
                        Section("ENTITIES", {{0, "LINE"}, {330, "1B"}, {0, "LINE"}, {330, "1F"}, {0, "LINE"},
                                             // A hatch's later 330 groups name its boundary objects.
                                             {0, "HATCH"}, {330, "1B"}, {91, "1"}, {92, "1"}, {93, "0"}, {330, "5E"},
                                             {0, "ENDBLK"}, {0, "POINT"}})}),
                  &error);
  ASSERT_TRUE(doc) << error;
  const CDxfBlock* paper = doc->FindBlock(u"*Paper_Space");
  // The hatch stays in paper space only if its later group 330, 5E, is not taken as its owner.
  EXPECT_EQ(Entities(paper).size(), 2u);
  EXPECT_EQ(Entities(paper)[1]->entKind, kDxfHatch);
  EXPECT_EQ(Model(*doc).size(), 3u);
  for (const CDxfEntity* e : Model(*doc)) EXPECT_EQ(e->ownerBlock, doc->modelSpace);
}

TEST(DxfSimpleEntities, GeometryOfEachKind) {
  // Many groups are left out on purpose, so the checks below cover defaults as well as values
  // read.
  auto doc = ReadEntities({
      {0, "POINT"}, {10, "1"}, {20, "2"}, {30, "3"},
      {0, "LINE"}, {10, "1"}, {20, "2"}, {11, "4"}, {21, "5"}, {31, "6"},
      {0, "CIRCLE"}, {10, "7"},
      {0, "ARC"}, {40, "2"}, {50, "90"}, {51, "180"},
      {0, "ELLIPSE"}, {10, "1"}, {40, "0.5"}, {41, "0.25"},
      {0, "XLINE"}, {11, "1"},
      {0, "RAY"}, {10, "3"}, {21, "1"},
      {0, "SOLID"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"},
      {0, "TRACE"}, {12, "0"}, {22, "1"},
      {0, "3DFACE"}, {12, "5"}, {70, "3"},
      {0, "VIEWPORT"}, {10, "1"}, {40, "20"}, {41, "10"},
      {0, "DIMENSION"}, {2, "*D3"}, {10, "1"}, {11, "2"}, {70, "33"}, {71, "5"}, {72, "2"}, {280, "1"},
  });
  ASSERT_TRUE(doc);
  const auto e = Model(*doc);
  // The casts below go by position, so the test stops here if an entity is lost or added.
  ASSERT_EQ(e.size(), 12u);
  const auto* point = static_cast<CDxfEntPoint*>(e[0]);
  EXPECT_EQ(point->pos.z, 3.0);
  const auto* line = static_cast<CDxfEntLine*>(e[1]);
  EXPECT_EQ(line->start.y, 2.0);
  EXPECT_EQ(line->end.z, 6.0);
  const auto* circle = static_cast<CDxfEntCircle*>(e[2]);
  EXPECT_EQ(circle->center.x, 7.0);
  // No group 40 came, so the default radius stays.
  EXPECT_EQ(circle->radius, 1.0);
  const auto* arc = static_cast<CDxfEntArc*>(e[3]);
  // Arc angles are degrees in the file and radians in the record. The comparison allows for
  // rounding in the conversion.
  EXPECT_DOUBLE_EQ(arc->startAngle, M_PI / 2);
  EXPECT_DOUBLE_EQ(arc->endAngle, M_PI);
  const auto* ellipse = static_cast<CDxfEntEllipse*>(e[4]);
  EXPECT_EQ(ellipse->majorAxis.x, 0.0);  // no group 11: a zero major axis
  EXPECT_EQ(ellipse->ratio, 0.5);
  // Ellipse parameters are taken as they stand, without the conversion arcs get, so 0.25 must
  // match exactly.
  EXPECT_EQ(ellipse->startParam, 0.25);
  EXPECT_EQ(ellipse->endParam, kDxfTwoPi);
  EXPECT_EQ(e[5]->entKind, kDxfXline);
  EXPECT_EQ(static_cast<CDxfEntXline*>(e[5])->dir.x, 1.0);
  EXPECT_EQ(e[6]->entKind, kDxfRay);
  EXPECT_EQ(static_cast<CDxfEntRay*>(e[6])->dir.y, 1.0);
  const auto* solid = static_cast<CDxfEntSolid*>(e[7]);
  EXPECT_EQ(solid->corners[3].y, 1.0);  // three corners: the fourth repeats the third
  EXPECT_EQ(solid->CornerCount(), 3);
  const auto* trace = static_cast<CDxfEntTrace*>(e[8]);
  // Unlike SOLID, a TRACE without a fourth corner keeps it at zero. That differs from its third
  // corner (0, 1), so the count is 4.
  EXPECT_EQ(trace->corners[3].y, 0.0);
  EXPECT_EQ(trace->CornerCount(), 4);
  const auto* face = static_cast<CDxfEnt3dFace*>(e[9]);
  // A 3DFACE repeats the third corner as SOLID does.
  EXPECT_EQ(face->corners[3].x, 5.0);
  EXPECT_EQ(face->edgeFlags, 3);
  const auto* vp = static_cast<CDxfEntViewport*>(e[10]);
  // Group 40 is the width and group 41 the height.
  EXPECT_EQ(vp->width, 20.0);
  EXPECT_EQ(vp->height, 10.0);
  const auto* dim = static_cast<CDxfEntDim*>(e[11]);
  EXPECT_EQ(dim->blockName, u"*D3");
  // No block *D3 is in the file. The name is kept, the pointer stays null and the read still
  // succeeds.
  EXPECT_EQ(dim->block, nullptr);
  EXPECT_EQ(dim->textPoint.x, 2.0);
  EXPECT_EQ(dim->dimType, 33);
  EXPECT_EQ(dim->attach, 5);
  EXPECT_EQ(dim->spacingStyle, 2);
  EXPECT_EQ(dim->version, 1);
}

TEST(DxfSimpleEntities, TextsAndTheirStyles) {
  auto doc = ReadEntities({
      {0, "TEXT"}, {1, "Hello"}, {7, "NoSuchStyle"}, {40, "2"}, {50, "90"}, {51, "15"}, {71, "6"}, {72, "1"},
      {73, "2"}, {11, "5"},
      {0, "MTEXT"}, {7, "NoSuchStyle"}, {3, "one "}, {3, "two "}, {1, "three"}, {50, "0.3"}, {11, "0"}, {21, "1"},
      {71, "5"}, {44, "1.5"},
      {0, "MTEXT"}, {1, "plain"}, {50, "0.3"},
  });
  ASSERT_TRUE(doc);
  const auto e = Model(*doc);
  ASSERT_EQ(e.size(), 3u);
  const auto* text = static_cast<CDxfEntText*>(e[0]);
  EXPECT_EQ(text->text, u"Hello");
  // An unknown style falls back to Standard for TEXT, while the MTEXT below is left with no style.
  EXPECT_EQ(text->style, doc->styleStandard);
  EXPECT_DOUBLE_EQ(text->rotation, M_PI / 2);
  EXPECT_DOUBLE_EQ(text->oblique, 15 * M_PI / 180);
  // Group 71 holds bits: 6 is 2 for backward plus 4 for upside down.
  EXPECT_TRUE(text->backward);
  EXPECT_TRUE(text->upsideDown);
  EXPECT_EQ(text->hJust, 1);
  EXPECT_EQ(text->vJust, 2);
  EXPECT_EQ(text->alignPos.x, 5.0);
  const auto* mtext = static_cast<CDxfEntMText*>(e[1]);
  // The group 3 pieces come before the closing group 1 and are joined in file order, with their
  // trailing spaces kept.
  EXPECT_EQ(mtext->text, u"one two three");
  EXPECT_EQ(mtext->style, nullptr);
  // The direction vector (0, 1) replaces the 0.3 that group 50 gave before it.
  EXPECT_DOUBLE_EQ(mtext->rotation, M_PI / 2);
  EXPECT_EQ(mtext->attach, 5);
  EXPECT_EQ(mtext->spacingFactor, 1.5);
  const auto* plain = static_cast<CDxfEntMText*>(e[2]);
  EXPECT_EQ(plain->text, u"plain");
  // Group 50 of a multi-line text is in degrees, as in a single-line text.
  EXPECT_DOUBLE_EQ(plain->rotation, 0.3 * M_PI / 180);
}

// Column data after group 101 repeats the codes of the text's own insertion point,
// direction, height and width; the text keeps the values read before it.
TEST(DxfSimpleEntities, MTextEmbeddedObjectDataIsNotTheTextsOwn) {
  auto doc = ReadEntities({
      {0, "MTEXT"}, {8, "0"}, {10, "100"}, {20, "50"}, {40, "2.5"}, {41, "20"}, {1, "two\\Ncolumns"}, {50, "30"},
      {71, "5"}, {101, "Embedded Object"}, {70, "1"}, {10, "1"}, {20, "0"}, {30, "0"}, {11, "100"}, {21, "50"}, {31, "0"},
      {40, "20"}, {41, "30"}, {42, "42"}, {43, "30"}, {71, "1"}, {72, "2"}, {44, "20"}, {45, "2"}, {73, "0"},
      {74, "0"},
      {0, "LINE"}, {10, "7"},
  });
  ASSERT_TRUE(doc);
  const auto e = Model(*doc);
  ASSERT_EQ(e.size(), 2u);
  const auto* mtext = static_cast<CDxfEntMText*>(e[0]);
  // After group 101 the data gives 10 = 1, 40 = 20, 41 = 30 and 71 = 1, so any of them leaking
  // into the text would show in these checks.
  EXPECT_EQ(mtext->pos.x, 100.0);
  EXPECT_EQ(mtext->pos.y, 50.0);
  EXPECT_EQ(mtext->height, 2.5);
  EXPECT_EQ(mtext->refWidth, 20.0);
  EXPECT_DOUBLE_EQ(mtext->rotation, M_PI / 6);
  EXPECT_EQ(mtext->attach, 5);
  // The text itself has no group 44. The 20 after group 101 must leave the default factor alone.
  EXPECT_EQ(mtext->spacingFactor, 1.0);
  // The entity after it reads as usual.
  EXPECT_EQ(e[1]->entKind, kDxfLine);
  // Skipping the embedded data must stop at the next group 0, and the same code 10 must count
  // again for the LINE.
  EXPECT_EQ(static_cast<CDxfEntLine*>(e[1])->start.x, 7.0);
}

TEST(DxfSimpleEntities, InsertsAndTheirBlocks) {
  std::string error;
  // The block is defined as Bolt and inserted as BOLT, so the reference has to resolve regardless
  // of case.
  auto doc = Read(File({Section("BLOCKS", {{0, "BLOCK"}, {2, "Bolt"}, {0, "POINT"}, {0, "ENDBLK"}}),
                        Section("ENTITIES", {{0, "INSERT"}, {2, "BOLT"}, {10, "1"}, {41, "2"}, {43, "3"}, {50, "45"},
                                             {70, "2"}, {71, "3"}, {44, "5"}, {45, "6"},
                                             {0, "ATTRIB"}, {2, "PART"}, {1, "value"}, {10, "4"},
                                             {0, "ATTRIB"}, {1, "no tag"}, {0, "SEQEND"},
                                             {0, "INSERT"}, {2, "Unknown"}, {0, "LINE"},
                                             {0, "ATTRIB"}, {2, "STRAY"}, {1, "after a line"}})}),
                  &error);
  ASSERT_TRUE(doc) << error;
  const auto e = Model(*doc);
  // Two inserts and a line: the ATTRIB and SEQEND entries add no entities of their own.
  ASSERT_EQ(e.size(), 3u);
  const auto* insert = static_cast<CDxfEntInsert*>(e[0]);
  EXPECT_EQ(insert->block, doc->FindBlock(u"Bolt"));
  EXPECT_EQ(insert->scale.x, 2.0);
  // Group 42 is missing, so y keeps scale 1 while x and z are read.
  EXPECT_EQ(insert->scale.y, 1.0);
  EXPECT_EQ(insert->scale.z, 3.0);
  EXPECT_DOUBLE_EQ(insert->rotation, M_PI / 4);
  EXPECT_EQ(insert->colCount, 2);
  EXPECT_EQ(insert->rowCount, 3);
  EXPECT_EQ(insert->colSpacing, 5.0);
  EXPECT_EQ(insert->rowSpacing, 6.0);
  EXPECT_TRUE(insert->attribs.IsEmpty());
  // The attributes that follow an INSERT, as tag and value; one without a tag, and one
  // that follows no INSERT, are passed over.
  EXPECT_EQ(insert->attribValues, (std::vector<std::pair<std::u16string, std::u16string>>{{u"PART", u"value"}}));
  // A reference to an unknown block is kept with a null block pointer, so users of the record must
  // check it.
  EXPECT_EQ(static_cast<CDxfEntInsert*>(e[1])->block, nullptr);
  // The stray ATTRIB must not attach to this earlier INSERT, because a LINE stands between them.
  EXPECT_TRUE(static_cast<CDxfEntInsert*>(e[1])->attribValues.empty());
}

TEST(DxfSimpleEntities, WipeoutClipBoundary) {
  // The first group 24 comes before any group 14 has started a vertex, so its 9 must not appear.
  // The later pairs give the vertices (0, 1) and (2, 3).
  auto doc = ReadEntities({{0, "WIPEOUT"}, {24, "9"}, {10, "1"}, {11, "0.1"}, {22, "0.1"}, {13, "100"}, {23, "50"},
                           {70, "1"}, {70, "4"}, {91, "2"}, {14, "0"}, {24, "1"}, {14, "2"}, {24, "3"}, {71, "2"},
                           {280, "1"}, {281, "60"}, {282, "40"}, {283, "5"}});
  ASSERT_TRUE(doc);
  const auto* w = Only<CDxfEntWipeout>(*doc);
  ASSERT_NE(w, nullptr);
  const auto v = dxftest::ListOf<CVertex>(w->clipVertices);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0]->y, 1.0);
  EXPECT_EQ(v[1]->x, 2.0);
  EXPECT_EQ(v[1]->y, 3.0);
  // The two groups 70 add up: bit 1 shows the image and bit 4 turns clipping on. Bit 2 is in
  // neither, so showUnaligned stays false.
  EXPECT_TRUE(w->showImage);
  EXPECT_TRUE(w->useClip);
  EXPECT_FALSE(w->showUnaligned);
  EXPECT_EQ(w->imageSizeU, 100.0);
  EXPECT_EQ(w->imageSizeV, 50.0);
  EXPECT_EQ(w->vVector.y, 0.1);
  EXPECT_EQ(w->clipCount, 2);
  EXPECT_EQ(w->brightness, 60);
  EXPECT_EQ(w->contrast, 40);
  EXPECT_EQ(w->fade, 5);
}

TEST(DxfEntityRuns, UnknownKindsAndStrayEndblkArePassedOver) {
  // Kinds that are read alternate with kinds that are not, so passing one over must consume
  // exactly its own pairs. LINE, ATTDEF and CIRCLE remain, and the ENDBLK outside a block does not
  // end the run.
  auto doc = ReadEntities({{0, "3DSOLID"}, {1, "acis data"}, {0, "LINE"}, {0, "ENDBLK"}, {0, "LEADER"}, {10, "1"},
                           {0, "ATTDEF"}, {1, "tag"}, {0, "IMAGE"}, {10, "2"}, {0, "CIRCLE"}});
  ASSERT_TRUE(doc);
  const auto e = Model(*doc);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0]->entKind, kDxfLine);
  EXPECT_EQ(e[1]->entKind, kDxfAttdef);  // read, not passed over
  EXPECT_EQ(e[2]->entKind, kDxfCircle);
}

}  // namespace
