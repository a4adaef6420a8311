// Files that must fail whole with a clear message instead of looping, recursing or
// allocating without bound.
#include <gtest/gtest.h>

#include "plugins/dxf/reader/dxf_test_support.h"

namespace {

using dxftest::File;
using dxftest::Pairs;
using dxftest::Read;
using dxftest::Section;

Pairs Block(const std::string& name, const Pairs& entities) {
  Pairs out{{0, "BLOCK"}, {2, name}};
  out.insert(out.end(), entities.begin(), entities.end());
  out.push_back({0, "ENDBLK"});
  return out;
}

Pairs Insert(const std::string& block, int columns = 1, int rows = 1) {
  return {{0, "INSERT"}, {2, block}, {70, std::to_string(columns)}, {71, std::to_string(rows)}};
}

std::string Failure(const std::string& text) {
  std::string error;
  auto doc = Read(text, &error);
  EXPECT_FALSE(doc);
  return error;
}

// A chain of blocks B1 -> B2 -> ... -> Bn, the last holding one point.
Pairs Chain(int n) {
  Pairs blocks;
  for (int i = 1; i <= n; ++i) {
    const Pairs inner = i < n ? Insert("B" + std::to_string(i + 1)) : Pairs{{0, "POINT"}};
    const Pairs b = Block("B" + std::to_string(i), inner);
    blocks.insert(blocks.end(), b.begin(), b.end());
  }
  return blocks;
}

TEST(DxfBlockLimits, ABlockThatInsertsItselfFails) {
  EXPECT_NE(Failure(File({Section("BLOCKS", Block("Self", Insert("SELF")))})).find("block \"Self\" inserts itself"),
            std::string::npos);
  Pairs loop = Block("A", Insert("B"));
  const Pairs b = Block("B", Insert("C"));
  const Pairs c = Block("C", Insert("A"));
  loop.insert(loop.end(), b.begin(), b.end());
  loop.insert(loop.end(), c.begin(), c.end());
  EXPECT_NE(Failure(File({Section("BLOCKS", loop)})).find("inserts itself"), std::string::npos);
  // A dimension's picture block counts as a reference too.
  EXPECT_NE(Failure(File({Section("BLOCKS", Block("*D1", {{0, "DIMENSION"}, {2, "*D1"}}))})).find("inserts itself"),
            std::string::npos);
}

TEST(DxfBlockLimits, NestingOfThirtyTwoLevelsIsReadAndThirtyThreeFail) {
  std::string error;
  EXPECT_TRUE(Read(File({Section("BLOCKS", Chain(32)), Section("ENTITIES", Insert("B1"))}), &error)) << error;
  EXPECT_NE(Failure(File({Section("BLOCKS", Chain(33)), Section("ENTITIES", Insert("B1"))})).find("deeper than 32"),
            std::string::npos);
  // A chain that no layout inserts is a definition all the same.
  EXPECT_NE(Failure(File({Section("BLOCKS", Chain(34))})).find("deeper than 32"), std::string::npos);
}

TEST(DxfBlockLimits, ReferencesStandingForManyEntitiesAreRead) {
  // A panel of 200 references to a block of 1,001 lines stands for 200,200 lines.
  Pairs lines;
  for (int i = 0; i < 1001; ++i) lines.push_back({0, "LINE"});
  Pairs panel;
  for (int i = 0; i < 200; ++i) {
    const Pairs one = Insert("L");
    panel.insert(panel.end(), one.begin(), one.end());
  }
  std::string error;
  EXPECT_TRUE(Read(File({Section("BLOCKS", Block("L", lines)), Section("ENTITIES", panel)}), &error)) << error;
  // Column and row counts are not used: nested arrays are single references.
  Pairs nested = Block("Q", Insert("R", 1000, 1000));
  const Pairs r = Block("R", {{0, "POINT"}});
  nested.insert(nested.end(), r.begin(), r.end());
  EXPECT_TRUE(Read(File({Section("BLOCKS", nested), Section("ENTITIES", Insert("Q", 2147483647, 2147483647))}), &error))
      << error;
}

TEST(DxfCountLimits, ImpossibleCountsFailInsteadOfSizingAnAllocation) {
  struct Case {
    const char* name;
    std::string text;
    const char* expected;
  } cases[] = {
      {"spline knots", File({Section("ENTITIES", {{0, "SPLINE"}, {72, "2000000000"}, {40, "0"}})}),
       "declares 2000000000 knots but holds only 1 more groups"},
      {"spline control points", File({Section("ENTITIES", {{0, "SPLINE"}, {73, "3"}, {10, "0"}, {20, "0"}})}),
       "declares 3 control points"},
      {"spline fit points", File({Section("ENTITIES", {{0, "SPLINE"}, {74, "99999"}})}), "declares 99999 fit points"},
      {"linetype elements",
       File({Section("TABLES", {{0, "TABLE"}, {2, "LTYPE"}, {0, "LTYPE"}, {2, "X"}, {73, "1000000000"}, {49, "1"},
                                {0, "ENDTAB"}})}),
       "declares 1000000000 pattern elements"},
  };
  for (const Case& c : cases) {
    const std::string error = Failure(c.text);
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
  }
  // Counts that the groups can fill, and negative ones, are no damage.
  std::string error;
  EXPECT_TRUE(Read(File({Section("ENTITIES", {{0, "SPLINE"}, {73, "-5"}, {72, "1"}, {40, "0"}})}), &error)) << error;
}

TEST(DxfStaleReferences, APolylineWhoseBlockIsRedefinedTakesNoMoreVertices) {
  // The entities come first and a later block record redefines model space; the vertex
  // after it must not reach the dropped polyline.
  std::string error;
  auto doc = Read(File({Section("ENTITIES", {{0, "POLYLINE"}, {0, "VERTEX"}, {10, "1"}}),
                        Section("TABLES", {{0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"},
                                           {2, "*Model_Space"}, {5, "1F"}, {0, "ENDTAB"}}),
                        Section("ENTITIES", {{0, "VERTEX"}, {10, "2"}, {0, "LINE"}})}),
                  &error);
  ASSERT_TRUE(doc) << error;
  const auto model = dxftest::Model(*doc);
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0]->entKind, kDxfLine);
}

}  // namespace
