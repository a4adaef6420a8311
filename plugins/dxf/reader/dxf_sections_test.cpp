// Sections, header variables, tables and block headers.
#include <cmath>

#include <gtest/gtest.h>

#include "plugins/dxf/reader/dxf_test_support.h"

namespace {

using dxftest::Entities;
using dxftest::File;
using dxftest::Join;
using dxftest::Model;
using dxftest::Pairs;
using dxftest::Read;
using dxftest::Section;
using dxftest::Text;

// The failure is only recorded here, because ASSERT macros cannot be used in a function that
// returns a value. The result can therefore be null, and callers assert on it before they use it.
std::unique_ptr<CDxfDoc> ReadOk(const std::string& text) {
  std::string error;
  auto doc = Read(text, &error);
  EXPECT_TRUE(doc) << error;
  return doc;
}

std::unique_ptr<CDxfDoc> ReadHeader(const Pairs& variables) { return ReadOk(File({Section("HEADER", variables)})); }

// Wraps entries as one complete table, so that several can be joined inside one TABLES section.
// The 70 group says 4 whatever number of entries follows, so the tests do not depend on a matching
// count.
Pairs Table(const std::string& name, const Pairs& entries) {
  Pairs out{{0, "TABLE"}, {2, name}, {5, "2"}, {70, "4"}};
  out.insert(out.end(), entries.begin(), entries.end());
  out.push_back({0, "ENDTAB"});
  return out;
}

std::unique_ptr<CDxfDoc> ReadTables(const Pairs& tables) { return ReadOk(File({Section("TABLES", tables)})); }

TEST(DxfSections, PairsWithoutAnySectionLeaveOnlyTheDefaultRecords) {
  // The LINE stands outside any section, so it must not become an entity, nor its layer X a
  // record.
  auto doc = ReadOk(Text({{999, "comment"}, {0, "LINE"}, {8, "X"}}));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->layers.Count(), 1u);
  // The three linetypes are ByBlock, ByLayer and Continuous.
  EXPECT_EQ(doc->linetypes.Count(), 3u);
  EXPECT_EQ(doc->textStyles.Count(), 1u);
  EXPECT_EQ(doc->blocks.Count(), 1u);
  EXPECT_TRUE(Model(*doc).empty());
  // These handles hold as long as no table entry brings its own: the style test below still finds
  // 0x11, while the layer test replaces 0x10 with 0x99.
  EXPECT_EQ(doc->layerZero->handle, 0x10u);
  EXPECT_EQ(doc->styleStandard->handle, 0x11u);
  EXPECT_EQ(doc->styleStandard->fontFile, u"txt.shx");
  EXPECT_EQ(doc->ltByBlock->handle, 0x14u);
  EXPECT_EQ(doc->ltByLayer->special, 2);
  EXPECT_EQ(doc->ltContinuous->special, 1);
  EXPECT_EQ(doc->modelSpace->handle, 0x1Fu);
  EXPECT_EQ(doc->modelSpace->spaceKind, 1);
}

TEST(DxfSections, UnknownSectionsAndNamelessOnesArePassedOverPairByPair) {
  // An unknown section's ENDSEC is just a pair; the ENTITIES inside it are still read.
  auto doc = ReadOk(Text(Join({{{0, "SECTION"}, {8, "HEADER"}, {9, "$TEXTSIZE"}, {40, "7"}, {0, "ENDSEC"}},
                               Section("THUMBNAILIMAGE", {{90, "3"}, {310, "ABCDEF"}}),
                               Section("ENTITIES", {{0, "POINT"}}),
                               {{0, "EOF"}}})));
  ASSERT_TRUE(doc);
  // The first section has group 8 where its name should be in group 2, so it is not taken as a
  // header and the 7 is ignored; 2.5 is the default.
  EXPECT_EQ(doc->header.textSize, 2.5);
  EXPECT_EQ(Model(*doc).size(), 1u);
}

TEST(DxfHeaderVariables, ValuesAndTheirAcceptedRanges) {
  struct Case {
    const char* name;
    Pairs values;
    std::function<bool(const DxfHeader&)> check;
  };
  // A value outside its range leaves the default: INSUNITS takes 6 but stays at 4 for 21 and -1. A
  // later release than the reader knows is held at 1021, and a comment of one character is
  // dropped. Angles arrive in degrees and are stored in radians, 90 as π/2. $INSBASE takes its
  // three values by position, even from group 99, while $PLIMMAX must stop after two or it would
  // swallow the $PDMODE that follows.
  const Case cases[] = {
      {"AC1015", {{9, "$ACADVER"}, {1, "AC1015"}}, [](const DxfHeader& h) { return h.acadVer == 1015; }},
      {"AC1009", {{9, "$ACADVER"}, {1, "AC1009"}}, [](const DxfHeader& h) { return h.acadVer == 1009; }},
      {"later release", {{9, "$ACADVER"}, {1, "AC1032"}}, [](const DxfHeader& h) { return h.acadVer == 1021; }},
      {"INSUNITS 21", {{9, "$INSUNITS"}, {70, "21"}}, [](const DxfHeader& h) { return h.insUnits == 4; }},
      {"INSUNITS -1", {{9, "$INSUNITS"}, {70, "-1"}}, [](const DxfHeader& h) { return h.insUnits == 4; }},
      {"INSUNITS 6", {{9, "$INSUNITS"}, {70, "6"}}, [](const DxfHeader& h) { return h.insUnits == 6; }},
      {"LTSCALE 0", {{9, "$LTSCALE"}, {40, "0"}}, [](const DxfHeader& h) { return h.ltScale == 1.0; }},
      {"LTSCALE 2", {{9, "$LTSCALE"}, {40, "2"}}, [](const DxfHeader& h) { return h.ltScale == 2.0; }},
      {"AUPREC 9", {{9, "$AUPREC"}, {70, "9"}}, [](const DxfHeader& h) { return h.aUPrec == 4; }},
      {"TEXTSIZE 5", {{9, "$TEXTSIZE"}, {40, "5"}}, [](const DxfHeader& h) { return h.textSize == 5.0; }},
      {"COMMENTS x", {{9, "$COMMENTS"}, {1, "x"}}, [](const DxfHeader& h) { return h.comments.empty(); }},
      {"COMMENTS xy", {{9, "$COMMENTS"}, {1, "xy"}}, [](const DxfHeader& h) { return h.comments == u"xy"; }},
      {"ANGBASE degrees", {{9, "$ANGBASE"}, {50, "90"}},
       [](const DxfHeader& h) { return std::fabs(h.angBase - M_PI / 2) < 1e-12; }},
      {"HANDSEED", {{9, "$HANDSEED"}, {5, "2A0"}}, [](const DxfHeader& h) { return h.handSeed == 0x2A0; }},
      {"CLAYER", {{9, "$CLAYER"}, {8, "Cut"}}, [](const DxfHeader& h) { return h.cLayer == u"Cut"; }},
      {"INSBASE by position", {{9, "$INSBASE"}, {10, "1"}, {20, "2"}, {99, "3"}},
       [](const DxfHeader& h) { return h.insBase.x == 1 && h.insBase.y == 2 && h.insBase.z == 3; }},
      {"PLIMMAX takes two", {{9, "$PLIMMAX"}, {10, "4"}, {20, "5"}, {9, "$PDMODE"}, {70, "3"}},
       [](const DxfHeader& h) { return h.pLimMax.x == 4 && h.pLimMax.y == 5 && h.pLimMax.z == 0 && h.pdMode == 3; }},
      {"EXTMAX with z", {{9, "$EXTMAX"}, {10, "1"}, {20, "2"}, {30, "3"}},
       [](const DxfHeader& h) { return h.extMax.z == 3; }},
      // Without its 30 group the next variable is still read.
      {"EXTMAX without z", {{9, "$EXTMAX"}, {10, "10"}, {20, "20"}, {9, "$TEXTSIZE"}, {40, "3.5"}},
       [](const DxfHeader& h) { return h.extMax.x == 10 && h.extMax.y == 20 && h.extMax.z == 0 && h.textSize == 3.5; }},
      {"names are case-sensitive", {{9, "$textsize"}, {40, "9"}}, [](const DxfHeader& h) { return h.textSize == 2.5; }},
      {"unknown variables", {{9, "$FOO"}, {40, "9"}, {9, "$PDSIZE"}, {40, "0.5"}},
       [](const DxfHeader& h) { return h.pdSize == 0.5; }},
  };
  for (const Case& c : cases) {
    // Each case reads a file of its own, so a value left by one variable cannot make the next
    // check pass.
    auto doc = ReadHeader(c.values);
    ASSERT_TRUE(doc) << c.name;
    EXPECT_TRUE(c.check(doc->header)) << c.name;
  }
}

TEST(DxfLayerTable, EntryValues) {
  // The three entries cover a full set of values, the zero colour, and values beyond their ranges.
  // The 70 group of the first is 5 = 1 + 4, frozen and locked, with the bit 2 for new viewports
  // clear.
  auto doc = ReadTables(Table("LAYER", {{0, "LAYER"}, {2, "Off3"}, {5, "A1"}, {62, "-3"}, {6, "DASHED"}, {70, "5"},
                                        {290, "0"}, {370, "-1"}, {420, "16744448"},
                                        {0, "LAYER"}, {2, "Zero"}, {62, "0"}, {370, "35"},
                                        {0, "LAYER"}, {2, "Big"}, {62, "300"}, {370, "1001"}}));
  ASSERT_TRUE(doc);
  const CDxfLayer* off = doc->FindLayer(u"OFF3");
  ASSERT_NE(off, nullptr);
  // The sign of group 62 carries the off state: -3 is colour 3 on a layer that is switched off.
  EXPECT_EQ(off->color, 3);
  EXPECT_TRUE(off->off);
  EXPECT_EQ(off->handle, 0xA1u);
  EXPECT_EQ(off->ltypeName, u"DASHED");
  EXPECT_EQ(off->ltype, nullptr);  // no such linetype
  EXPECT_TRUE(off->frozen);
  EXPECT_FALSE(off->frozenNewVp);
  EXPECT_TRUE(off->locked);
  EXPECT_FALSE(off->plot);
  // A weight of -1 is not kept but becomes -3, as does the 1001 of the last layer; 35 is accepted
  // as it is.
  EXPECT_EQ(off->lineWeight, -3);
  // Red and blue change places: 16744448 is 0xFF8000 and turns into 0x0080FF, which is 33023.
  EXPECT_EQ(off->trueColor, 33023);
  const CDxfLayer* zero = doc->FindLayer(u"Zero");
  // Colour 0 is replaced by 7, as is the 300 below. Only a negative number switches a layer off,
  // so this one stays on.
  EXPECT_EQ(zero->color, 7);
  EXPECT_FALSE(zero->off);
  EXPECT_EQ(zero->lineWeight, 35);
  // An entry without group 6 falls back to Continuous, whereas the unknown name DASHED above
  // leaves the pointer null.
  EXPECT_EQ(zero->ltype, doc->ltContinuous);
  const CDxfLayer* big = doc->FindLayer(u"Big");
  EXPECT_EQ(big->color, 7);
  EXPECT_EQ(big->lineWeight, -3);
}

TEST(DxfLayerTable, RepeatedNamesUpdateOneRecord) {
  // The first entry names the default layer, and the other two differ only in case, so two records
  // must result from three entries.
  auto doc = ReadTables(Table("LAYER", {{0, "LAYER"}, {2, "0"}, {5, "99"}, {62, "5"},
                                        {0, "LAYER"}, {2, "Cut"}, {62, "1"},
                                        {0, "LAYER"}, {2, "CUT"}, {62, "2"}}));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->layers.Count(), 2u);
  // The entry is merged into the default record in place, so layerZero still points to it.
  EXPECT_EQ(doc->layerZero->color, 5);
  EXPECT_EQ(doc->layerZero->handle, 0x99u);
  EXPECT_TRUE(doc->layerZero->isZero);
  const CDxfLayer* cut = doc->FindLayer(u"cut");
  EXPECT_EQ(cut->color, 2);
  // The last entry wins, in its spelling as well as in its colour.
  EXPECT_EQ(cut->name, u"CUT");
  // Neither entry for this layer has a group 5, so the handle was given out by the document.
  EXPECT_NE(cut->handle, 0u);
}

TEST(DxfLtypeTable, ElementsAndTheirGroups) {
  // Group 73 fixes the number of elements, each 49 moves on to the next one, and the groups after
  // a 49 belong to that element. The style is named by its handle 3F, so the STYLE table is part
  // of the test.
  auto doc = ReadTables(Join({Table("STYLE", {{0, "STYLE"}, {2, "LtFont"}, {5, "3F"}}),
                              Table("LTYPE", {{0, "LTYPE"}, {2, "DASHDOT"}, {3, "__ . __"}, {73, "2"}, {40, "1.5"},
                                              {49, "1.0"}, {74, "0"}, {49, "-0.5"}, {74, "2"}, {75, "7"}, {340, "3F"},
                                              {46, "0.2"}, {50, "30"}, {9, "A-very-long-element-text"},
                                              {44, "0.1"}, {45, "0.2"},
                                              // A third dash overwrites the first.
                                              {49, "0.25"},
                                              {0, "LTYPE"}, {2, "NoCount"}, {49, "1.0"}, {9, "lost"},
                                              {0, "LTYPE"}, {2, "continuous"}, {5, "77"}})}));
  ASSERT_TRUE(doc);
  const CDxfLtype* lt = doc->FindLtype(u"dashdot");
  ASSERT_NE(lt, nullptr);
  EXPECT_EQ(lt->description, u"__ . __");
  EXPECT_EQ(lt->elementCount, 2);
  ASSERT_EQ(lt->elements.size(), 2u);
  EXPECT_EQ(lt->elements[0].dash, 0.25);
  EXPECT_EQ(lt->elements[1].dash, -0.5);
  EXPECT_EQ(lt->elements[1].shapeNumber, 7);
  EXPECT_EQ(lt->elements[1].styleHandle, 0x3Fu);
  // The handle from group 340 has been resolved to the style record itself.
  EXPECT_EQ(lt->elements[1].style, doc->FindStyle(u"LtFont"));
  EXPECT_EQ(lt->elements[1].scale, 0.2);
  EXPECT_EQ(lt->elements[1].rotation, 30.0);
  // Group 74 is 2, with bit 1 clear, so the rotation is relative. The rotation stays in degrees,
  // unlike the oblique angle of a text style.
  EXPECT_FALSE(lt->elements[1].absRotation);
  // Element text is cut to 15 characters.
  EXPECT_EQ(lt->elements[1].text, u"A-very-long-ele");
  EXPECT_EQ(lt->elements[1].xOffset, 0.1);
  EXPECT_EQ(lt->patternLength, 1.5);
  // With no 73 group there is no element to hold the dash, and the text after it is dropped too.
  EXPECT_TRUE(doc->FindLtype(u"NoCount")->elements.empty());
  // The default record takes the entry's handle.
  EXPECT_EQ(doc->ltContinuous->handle, 0x77u);
  // Three default records plus DASHDOT and NoCount; the "continuous" entry was merged into a
  // default one.
  EXPECT_EQ(doc->linetypes.Count(), 5u);
}

TEST(DxfStyleTable, EntryValues) {
  // "standard" matches the default style whatever its case. The flags are sums of bits: 70 is 5 =
  // 1 + 4, shape and vertical, and 71 is 6 = 2 + 4, backward and upside down.
  auto doc = ReadTables(Table("STYLE", {{0, "STYLE"}, {2, "standard"}, {3, "simplex.shx"}, {4, "gbcbig.shx"},
                                        {40, "2.5"}, {41, "0.8"}, {42, "3"}, {50, "15"}, {70, "5"}, {71, "6"},
                                        {1000, "Arial"}, {1071, "34"}}));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->textStyles.Count(), 1u);
  const CDxfStyle* s = doc->styleStandard;
  EXPECT_TRUE(s->isStandard);
  EXPECT_EQ(s->name, u"standard");
  // The font name from group 1000 replaces the file name that group 3 gave earlier.
  EXPECT_EQ(s->fontFile, u"Arial");
  EXPECT_EQ(s->bigFontFile, u"gbcbig.shx");
  EXPECT_EQ(s->height, 2.5);
  EXPECT_EQ(s->widthFactor, 0.8);
  EXPECT_EQ(s->lastHeight, 3.0);
  // Group 50 is in degrees and the record in radians, so 15 becomes about 0.2618.
  EXPECT_NEAR(s->oblique, 15 * M_PI / 180, 1e-12);
  EXPECT_TRUE(s->isShape);
  EXPECT_TRUE(s->vertical);
  EXPECT_TRUE(s->backward);
  EXPECT_TRUE(s->upsideDown);
  EXPECT_EQ(s->fontFlags, 34);
  // The entry has no group 5, so the default handle stays.
  EXPECT_EQ(s->handle, 0x11u);
}

TEST(DxfSkippedTables, VportEntriesAreNotRead) {
  // A LAYER entry placed inside the VPORT table must not reach the layer list, so the table's kind
  // decides and not the entry's own. The DIMSTYLE table only has to be passed without failing the
  // read.
  auto doc = ReadTables(Join({Table("VPORT", {{0, "VPORT"}, {2, "*Active"}, {0, "LAYER"}, {2, "NotALayer"}}),
                              Table("DIMSTYLE", {{0, "DIMSTYLE"}, {105, "27"}, {2, "Standard"}})}));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->FindLayer(u"NotALayer"), nullptr);
}

Pairs BlockRecords(const Pairs& records) { return Table("BLOCK_RECORD", records); }

TEST(DxfBlocks, RecordsAndBlockHeaders) {
  // The records come first and create the blocks with name and handle; a BLOCK then finds its
  // record through group 330, here A0, and adds its own values.
  auto doc = ReadOk(File({Section("TABLES", BlockRecords({{0, "BLOCK_RECORD"}, {5, "1F"}, {2, "*Model_Space"},
                                                          {0, "BLOCK_RECORD"}, {5, "1B"}, {2, "*paper_space12"},
                                                          {0, "BLOCK_RECORD"}, {5, "A0"}, {2, "Bolt"}, {70, "4"},
                                                          {280, "0"}, {281, "1"}})),
                          Section("BLOCKS", {{0, "BLOCK"}, {5, "A1"}, {330, "A0"}, {8, "0"}, {2, "OtherName"},
                                             {70, "2"}, {10, "1"}, {20, "2"}, {30, "3"}, {4, "a bolt"}, {1, "x.dxf"},
                                             {0, "LINE"}, {330, "1F"}, {0, "CIRCLE"}, {0, "ENDBLK"}, {5, "A2"},
                                             {330, "A0"}})}));
  ASSERT_TRUE(doc);
  const CDxfBlock* paper = doc->FindBlock(u"*PAPER_SPACE12");
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->spaceKind, 2);
  const CDxfBlock* bolt = doc->FindBlockByHandle(0xA0);
  ASSERT_NE(bolt, nullptr);
  // Found by its record's handle, the block keeps the record's name.
  EXPECT_EQ(bolt->name, u"Bolt");
  // Group 70 means different things in the two places: the insert units in the BLOCK_RECORD, the
  // flags in the BLOCK header. The 4 and the 2 must not overwrite each other.
  EXPECT_EQ(bolt->insertUnits, 4);
  EXPECT_EQ(bolt->explodable, 0);
  EXPECT_EQ(bolt->scalable, 1);
  EXPECT_EQ(bolt->blockFlags, 2);
  EXPECT_EQ(bolt->basePoint.z, 3.0);
  EXPECT_EQ(bolt->description, u"a bolt");
  EXPECT_EQ(bolt->xrefPath, u"x.dxf");
  // Entities inside a definition belong to it, whatever their 330 says.
  EXPECT_EQ(Entities(bolt).size(), 2u);
  EXPECT_TRUE(Model(*doc).empty());
  // Model space, the paper space and Bolt: "OtherName" must not have made a block of its own.
  EXPECT_EQ(doc->blocks.Count(), 3u);
}

TEST(DxfBlocks, WithoutBlockRecordsBlocksAreFoundOrMadeByName) {
  // None of these blocks has a 330 group, so the name decides: Nut is made, "*Model_Space" is
  // found among the defaults, and "$Paper_Space" is turned into "*Paper_Space" before its block is
  // made.
  auto doc = ReadOk(File({Section("BLOCKS", {{0, "BLOCK"}, {5, "3C"}, {2, "Nut"}, {0, "POINT"}, {0, "ENDBLK"},
                                             {0, "BLOCK"}, {2, "*Model_Space"}, {0, "ENDBLK"},
                                             {0, "BLOCK"}, {2, "$Paper_Space"}, {0, "LINE"}, {0, "ENDBLK"}}),
                          Section("ENTITIES", {{0, "CIRCLE"}})}));
  ASSERT_TRUE(doc);
  const CDxfBlock* nut = doc->FindBlock(u"NUT");
  ASSERT_NE(nut, nullptr);
  // Without a record, the handle comes from the BLOCK's own group 5.
  EXPECT_EQ(nut->handle, 0x3Cu);
  EXPECT_EQ(Entities(nut).size(), 1u);
  EXPECT_EQ(doc->blocks.Count(), 3u);
  const CDxfBlock* paper = doc->FindBlock(u"*Paper_Space");
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->name, u"*Paper_Space");
  EXPECT_EQ(paper->spaceKind, 2);
  EXPECT_EQ(Entities(paper).size(), 1u);
  EXPECT_EQ(doc->FindBlock(u"$Paper_Space"), nullptr);
  // Only the CIRCLE from ENTITIES lands here; an ENDBLK must end the block, or the circle would go
  // to the last one opened.
  EXPECT_EQ(Model(*doc).size(), 1u);
}

TEST(DxfBlocks, ABlockWhoseRecordIsMissingButWhoseNameIsTakenIsPassedOver) {
  // Handle FFF leads to no record, and "nut" cannot be added beside "Nut". The second definition
  // is dropped whole: its POINT must reach neither the first block nor model space.
  auto doc = ReadOk(File({Section("BLOCKS", {{0, "BLOCK"}, {2, "Nut"}, {0, "ENDBLK"},
                                             {0, "BLOCK"}, {330, "FFF"}, {2, "nut"}, {0, "POINT"}, {0, "ENDBLK"}})}));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->blocks.Count(), 2u);
  EXPECT_TRUE(Entities(doc->FindBlock(u"Nut")).empty());
  EXPECT_TRUE(Model(*doc).empty());
}

}  // namespace
