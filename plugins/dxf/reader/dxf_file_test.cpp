// Reading the file into the pair store, the encoding decision and the failures of a
// whole read.
#include <gtest/gtest.h>

#include "plugins/dxf/reader/dxf_charset.h"
#include "plugins/dxf/reader/dxf_test_support.h"

namespace {

using dxftest::File;
using dxftest::Model;
using dxftest::Read;
using dxftest::Section;
using dxftest::TempFile;

// Flattens the store by walking from FirstPair through NextPair until null. Each value is copied
// into a string of its own, so a test can compare codes, values and order with one vector.
std::vector<std::pair<int64_t, std::string>> PairsOf(const CDxfDoc& doc) {
  std::vector<std::pair<int64_t, std::string>> out;
  for (const DxfItem* p = doc.FirstPair(); p != nullptr; p = CDxfDoc::NextPair(p)) out.emplace_back(p->code, p->View());
  return out;
}

// The two lengths sit on either side of the limit: 31 characters stay inside the pair and leave
// `text` null, 32 go to separate storage that `text` points to. Callers that use View need not
// know which of the two holds the value.
TEST(DxfPairStore, ShortValuesInsideTheLongOnesApartBothReadBackTheSame) {
  CDxfDoc doc;
  const std::string v31(31, 'a');
  const std::string v32(32, 'b');
  const DxfItem* a = doc.AddPair(1, v31.data(), v31.size());
  const DxfItem* b = doc.AddPair(1, v32.data(), v32.size());
  EXPECT_EQ(a->text, nullptr);
  EXPECT_NE(b->text, nullptr);
  EXPECT_EQ(a->View(), v31);
  EXPECT_EQ(b->View(), v32);
  // EXPECT_STREQ reads up to a NUL, so this also checks that a value stored apart is terminated.
  EXPECT_STREQ(b->Value(), v32.c_str());
}

// Codes equal insertion indices here, so a pair's code tells where it must sit: 0 to 999 fill the
// first chunk, and 1000 is alone in the second.
TEST(DxfPairStore, TheThousandAndFirstPairOpensASecondChunkReachedBothWays) {
  CDxfDoc doc;
  for (int i = 0; i < 1001; ++i) {
    const std::string v = std::to_string(i);
    doc.AddPair(i, v.data(), v.size());
  }
  EXPECT_EQ(doc.pairChunks.Count(), 2u);
  DxfItem* p = doc.FirstPair();
  // 999 steps from pair 0 end on pair 999, the last of the first chunk; the next step has to cross
  // the boundary.
  for (int i = 0; i < 999; ++i) p = CDxfDoc::NextPair(p);
  ASSERT_EQ(p->code, 999);
  DxfItem* second = CDxfDoc::NextPair(p);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->code, 1000);
  EXPECT_EQ(second->Ordinal(), 1000u);
  EXPECT_EQ(CDxfDoc::PrevPair(second), p);
  EXPECT_EQ(CDxfDoc::NextPair(second), nullptr);
  EXPECT_EQ(CDxfDoc::PrevPair(doc.FirstPair()), nullptr);
}

TEST(DxfFileReading, LineRules) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<int64_t, std::string>> pairs;
  } cases[] = {
      {"EOF ends the reading", "999\nx\n0\nEOF\n999\ny\n", {{999, "x"}, {0, "EOF"}}},
      {"eof in lower case does not", "999\nx\n0\neof\n999\ny\n", {{999, "x"}, {0, "eof"}, {999, "y"}}},
      {"EOF with a blank does not", "0\nEOF \n999\ny\n", {{0, "EOF "}, {999, "y"}}},
      {"blanks of values stay", "1\n  a b  \n", {{1, "  a b  "}}},
      {"an empty value line gives an empty value", "1\n\n2\nx\n", {{1, ""}, {2, "x"}}},
      {"a value line starting with NUL is skipped with its code", std::string("1\n\0abc\n2\nx\n", 12), {{2, "x"}}},
      {"CR LF line ends", "  0\r\nSECTION\r\n2\r\nHEADER\r\n", {{0, "SECTION"}, {2, "HEADER"}}},
      {"a code line without digits is code 0", "abc\nv\n", {{0, "v"}}},
      {"a last line without line feed", "1\nlast", {{1, "last"}}},
      {"a code without value line", "1\nv\n2\n", {{1, "v"}}},
  };
  for (const Case& c : cases) {
    TempFile file(c.bytes);
    CDxfDoc doc;
    // The return value is left aside: several inputs are mere fragments without sections, and only
    // the pairs stored from them matter here.
    doc.ReadFile(file.Path16().c_str());
    EXPECT_EQ(PairsOf(doc), c.pairs) << c.name;
  }
}

TEST(DxfFileReading, ProgressReportsThePairsStoredAndTheEnd) {
  struct Seen {
    uint64_t stored = 0;
    int ends = 0;
    uint64_t visits = 0;
  };
  // Static storage lets the callback below reach the counters without a capture.
  static Seen seen;
  // The static outlives one run of the test, so a repeated run in the same process would otherwise
  // start with old counts.
  seen = Seen();
  DxfReadOptions options;
  options.progress = [](CDxfDoc*, int stage, uint64_t count) {
    // Each stage 0 report overwrites the one before, so what remains is the last count reported;
    // the other two stages count their calls.
    if (stage == 0) seen.stored = count;
    if (stage == 1) ++seen.visits;
    if (stage == 2) ++seen.ends;
  };
  std::string error;
  auto doc = Read(File({Section("ENTITIES", {{0, "LINE"}, {8, "0"}})}), &error, options);
  ASSERT_TRUE(doc) << error;
  // Two pairs are passed in; SECTION, its name, ENDSEC and EOF around them make six.
  EXPECT_EQ(seen.stored, 6u);
  EXPECT_EQ(seen.ends, 1);
  EXPECT_GT(seen.visits, 0u);
}

TEST(DxfFileReading, FailuresNameTheFileAndTheCause) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"binary file", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0\x10\0", 26), "binary DXF"},
      {"empty file", "", "no DXF group codes"},
      {"truncated inside an entity", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1.0\n", "inside the LINE entity that starts at line 5"},
      {"truncated between entities", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n0\nCIRCLE\n40\n", "inside the CIRCLE entity"},
      {"truncated inside the header", "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n", "inside the HEADER section that starts at line 3"},
      {"truncated inside a table",
       "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nA\n", "inside the LAYER table that starts at line 5"},
      {"truncated inside a block", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nLINE\n8\n0\n", "inside the LINE entity"},
      {"truncated after a block's entities", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nPOINT\n8\n0\n0\nFOO\n",
       "inside the block that starts at line 5"},
      {"truncated inside skipped objects", "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n", "inside the OBJECTS section"},
  };
  for (const Case& c : cases) {
    TempFile file(c.bytes);
    DxfReadResult result = ReadDxfFile(file.Path16());
    EXPECT_FALSE(result) << c.name;
    EXPECT_NE(result.error.find(c.expected), std::string::npos) << c.name << ": " << result.error;
    EXPECT_NE(result.error.find(file.Path()), std::string::npos) << c.name << ": " << result.error;
  }
  DxfReadResult missing = ReadDxfFile(u"/nonexistent/folder/x.dxf");
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error.find("cannot open"), std::string::npos) << missing.error;
}

// One document reads both files, so the second read must also clear what the first one set.
TEST(DxfFileReading, AFailedReadLeavesNoFileNameAndAGoodOneSetsIt) {
  TempFile good(File({Section("ENTITIES", {{0, "POINT"}})}));
  CDxfDoc doc;
  ASSERT_TRUE(doc.ReadFile(good.Path16().c_str()));
  EXPECT_EQ(doc.fileName, good.Path16());
  EXPECT_TRUE(doc.LastError().empty());
  TempFile bad("0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n");
  EXPECT_FALSE(doc.ReadFile(bad.Path16().c_str()));
  EXPECT_TRUE(doc.fileName.empty());
  EXPECT_FALSE(doc.LastError().empty());
  // What was read before the failure stays: the defaults and the pairs.
  EXPECT_NE(doc.modelSpace, nullptr);
  // The good file stored five pairs. Three (SECTION, ENTITIES, POINT) show that they were dropped
  // before the second read, and that the final 10 without a value added none.
  EXPECT_EQ(doc.PairCount(), 3u);
}

TEST(DxfEncodingDetection, ChunksOfAsciiDecideNothing) {
  // A file that cannot be opened gives the UTF-8 default, just as one with nothing but ASCII does.
  EXPECT_EQ(DetectDxfCharset("/nonexistent/file.dxf"), kDxfCharsetUtf8);
  {
    TempFile ascii("0\nSECTION\n2\nHEADER\n0\nENDSEC\n");
    EXPECT_EQ(DetectDxfCharset(ascii.Path()), kDxfCharsetUtf8);
  }
  {
    // The literal is split after some escapes because a hex escape takes in every hex digit that
    // follows: \xE9 directly before "e" would be read as one longer number.
    TempFile latin1("999\nCaf\xE9 cr\xE8me br\xFBl\xE9" "e, na\xEFve fa\xE7" "ade d\xE9j\xE0 vu\n");
    EXPECT_EQ(DetectDxfCharset(latin1.Path()), kDxfCharsetOther);
  }
  // The first 131076 bytes are ASCII; the text after them is UTF-8.
  std::string late(kDxfDetectChunk, ' ');
  late += "1\n\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95\xE6\x96\x87\xE5\xAD\x97\n";
  TempFile lateUtf8(late);
  EXPECT_EQ(DetectDxfCharset(lateUtf8.Path()), kDxfCharsetUtf8);
  EXPECT_TRUE(DxfCharsetIsNeutral("ascii"));
  EXPECT_TRUE(DxfCharsetIsNeutral("TIS-620"));
  EXPECT_FALSE(DxfCharsetIsNeutral("UTF-8"));
}

// The header names a single-byte code page, yet the UTF-8 bytes must not be decoded with it, which
// would break each three-byte character apart. The group 3 piece comes first and the group 1 text
// is appended to it.
TEST(DxfTextInFiles, Utf8MTextKeepsEveryCharacter) {
  const std::string chinese = "\xE6\xBF\x80\xE5\x85\x89\xE5\x88\x87\xE5\x89\xB2\xE6\x8E\xA7\xE5\x88\xB6\xE7\xB3\xBB\xE7\xBB\x9F";
  std::string error;
  auto doc = Read(File({Section("HEADER", {{9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}}),
                        Section("ENTITIES", {{0, "MTEXT"}, {3, chinese}, {1, "\xE2\x80\x94" + chinese}})}),
                  &error);
  ASSERT_TRUE(doc) << error;
  ASSERT_EQ(Model(*doc).size(), 1u);
  const auto* mtext = static_cast<CDxfEntMText*>(Model(*doc)[0]);
  EXPECT_EQ(mtext->text, u"\u6FC0\u5149\u5207\u5272\u63A7\u5236\u7CFB\u7EDF\u2014\u6FC0\u5149\u5207\u5272\u63A7\u5236\u7CFB\u7EDF");
}

// Header variables are decoded as they are met, so their order counts: the layer name precedes
// $DWGCODEPAGE and the text style follows it.
TEST(DxfTextInFiles, CodePageOfTheHeaderDecodesTheTextsAfterIt) {
  std::string error;
  auto doc = Read(File({Section("HEADER", {{9, "$CLAYER"}, {8, "A\x80"}, {9, "$DWGCODEPAGE"}, {3, "ansi_1252"},
                                           {9, "$TEXTSTYLE"}, {7, "S\x80"}}),
                        Section("ENTITIES", {{0, "TEXT"}, {1, "\x80 5"}})}),
                  &error);
  ASSERT_TRUE(doc) << error;
  // The lower-case name is recognised too, and the field holds a table index, not the number 1252.
  EXPECT_EQ(doc->header.codePage, 30);
  EXPECT_EQ(doc->header.textStyle, u"S\u20AC");
  // Before $DWGCODEPAGE the system ANSI page (CP936) is in force, where 0x80 is the euro too.
  EXPECT_EQ(doc->header.cLayer, u"A\u20AC");
  EXPECT_EQ(static_cast<CDxfEntText*>(Model(*doc)[0])->text, u"\u20AC 5");

  // The next file starts again from the system page.
  auto next = Read(File({Section("ENTITIES", {{0, "TEXT"}, {1, "\xC0"}})}), &error);
  ASSERT_TRUE(next) << error;
  EXPECT_EQ(next->header.codePage, 0);
  // 0xC0 is a lead byte in CP936 and has no second byte here, hence the replacement character. Had
  // page 1252 lingered from the file before, it would read as U+00C0.
  EXPECT_EQ(static_cast<CDxfEntText*>(Model(*next)[0])->text, u"\uFFFD");
}

TEST(DxfTextInFiles, ShiftJisFileWithItsCodePage) {
  std::string error;
  auto doc = Read(File({Section("HEADER", {{9, "$DWGCODEPAGE"}, {3, "ANSI_932"}}),
                        Section("ENTITIES", {{0, "TEXT"}, {1, "\x82\xA0\x82\xA2"}, {0, "TEXT"}, {1, "A\\M+1829FB"}})}),
                  &error);
  ASSERT_TRUE(doc) << error;
  ASSERT_EQ(Model(*doc).size(), 2u);
  EXPECT_EQ(static_cast<CDxfEntText*>(Model(*doc)[0])->text, u"\u3042\u3044");
  // After \M+ come one digit and exactly four hex digits, 829F, which is U+3041 in Shift-JIS. The
  // B behind them is a hex digit as well but must stay text.
  EXPECT_EQ(static_cast<CDxfEntText*>(Model(*doc)[1])->text, u"A\u3041B");
}

}  // namespace
