// The TIN record and the TIN files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/engine_log.h"
#include "engine/tin/tin_model.h"
#include "shared/util/qv_stream.h"

namespace gx::tin {
namespace {

// A failed write is reported through EXPECT_TRUE, yet the bytes are still returned, so the calling
// test goes on.
std::vector<std::uint8_t> Write(CTinModel& m) {
  CQvStream s;
  s.OpenMemoryWrite();
  EXPECT_TRUE(m.WriteRecord(s));
  s.Close();
  return s.TakeMemory();
}

// Version 0 lies outside 65 to 75, so by default the reader expects a tag; it has to be set before
// ReadRecord, which looks at it first.
bool Read(CTinModel& m, const std::vector<std::uint8_t>& bytes, int version = 0) {
  CQvStream s;
  s.OpenMemoryRead(bytes.data(), bytes.size());
  s.SetVersion(version);
  return m.ReadRecord(s);
}

TEST(TinRecord, RoundTripKeepsSettingsAndRenumbersPoints) {
  CTinModel m;
  m.SetHeaderText2(u"second");
  m.SetImagesFolder(u"pics");
  m.SetIsolineStep(2.5);
  m.SetIsolineBase(1.5);
  m.SetBoldStep(4);
  m.SetSmooth(true);
  m.fillStep = 3;
  m.fillPixelSize = 0.25;
  m.vectorScale = 12;
  m.display[2] = 1;
  m.display[10] = 1;
  m.colors[8] = 0x123456;
  m.SetPointTypeCount(3);
  m.SetPointTypeColor(2, 0xABCDEF);
  CTinPoint* a = m.AddPoint(u"A", 0, 0, 1, 2, u"note");
  m.AddPointXYZ(9, 9, 9);  // deleted below: a gap in the numbers
  CTinPoint* b = m.AddPointXYZ(0, 4, 2);
  CTinPoint* c = m.AddPointXYZ(4, 4, 3);
  b->SetData(u"line1\nline2");
  // The point before b is the one at (9, 9, 9). The numbers left are 0, 2 and 3.
  m.DeletePoint(b->PrevPoint());
  m.AddTriangle(a, b, c, true);
  m.SetBoundaryPoints({a, b, c}, true);
  m.UpdateExtents();
  m.AddIsoline({{0, 0}, {1, 0}, {1, 1}}, true, 2.5, 1);
  // Makes sure the gap really exists; without it the check for consecutive numbers below would
  // prove nothing.
  ASSERT_EQ(b->number, 2);

  // Writing renumbers m itself, so b has number 1 after this line.
  const auto bytes = Write(m);
  ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "QVTIN016");
  CTinModel r;
  ASSERT_TRUE(Read(r, bytes));
  EXPECT_EQ(r.fileVersion, 16);
  EXPECT_EQ(r.headerText2, u"second");
  EXPECT_TRUE(r.headerText1.empty());
  EXPECT_EQ(r.imagesFolder, u"pics");
  EXPECT_EQ(r.isolineStep, 2.5);
  EXPECT_EQ(r.isolineBase, 1.5);
  EXPECT_EQ(r.boldStep, 4);
  EXPECT_TRUE(r.smooth);
  EXPECT_EQ(r.fillStep, 3);
  EXPECT_EQ(r.fillPixelSize, 0.25);
  EXPECT_EQ(r.vectorScale, 12);
  EXPECT_EQ(0, std::memcmp(r.display, m.display, 13));
  EXPECT_EQ(r.colors[8], 0x123456u);
  EXPECT_EQ(r.PointTypeCount(), 3);
  EXPECT_EQ(r.GetPointTypeColor(2), 0xABCDEFu);
  ASSERT_EQ(r.PointCount(), 3u);
  std::int64_t n = 0;
  // The stored points come back as 0, 1, 2, with the gap closed.
  for (CTinPoint* p = r.FirstPoint(); p; p = p->NextPoint()) EXPECT_EQ(p->number, n++);
  EXPECT_EQ(r.FirstPoint()->name, u"A");
  EXPECT_EQ(r.FirstPoint()->note, u"note");
  EXPECT_EQ(r.FirstPoint()->type, 2);
  EXPECT_EQ(r.FirstPoint()->NextPoint()->data, u"line1\nline2");
  ASSERT_EQ(r.TriangleCount(), 1u);
  EXPECT_EQ(r.FirstTrian()->v[1]->y, 4);
  ASSERT_EQ(r.IsolineCount(), 1u);
  EXPECT_FALSE(r.FirstIso()->closed);  // the closed flag is not stored
  EXPECT_EQ(r.FirstIso()->bold, 1);
  EXPECT_EQ(r.BoundaryCount(), 3);
  EXPECT_TRUE(r.boundaryDefined);
}

// Every list is written as a zero count here, so the reader passes through all sections without an
// item.
TEST(TinRecord, EmptyModelRoundTrip) {
  CTinModel m;
  CTinModel r;
  ASSERT_TRUE(Read(r, Write(m)));
  EXPECT_EQ(r.PointCount(), 0u);
  EXPECT_EQ(r.BoundaryCount(), 0);
  EXPECT_FALSE(r.boundaryDefined);
}

// A record laid out field by field from the format, for the versions the writer
// no longer makes.
class RecordBytes {
 public:
  // Takes exactly eight characters and leaves out the terminator, so the text must be at least
  // that long.
  RecordBytes& Tag(const char* tag) {
    m_bytes.insert(m_bytes.end(), tag, tag + 8);
    return *this;
  }
  RecordBytes& Byte(std::uint8_t v) {
    m_bytes.push_back(v);
    return *this;
  }
  RecordBytes& I32(std::int32_t v) {
    // Copied in the machine's own byte order, which has to match what the stream reads.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    m_bytes.insert(m_bytes.end(), p, p + 4);
    return *this;
  }
  RecordBytes& D(double v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    m_bytes.insert(m_bytes.end(), p, p + 8);
    return *this;
  }
  const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
};

// Version 6 or 12 up to the point count, with no points, triangles or boundary.
RecordBytes OldRecord(int version) {
  // Nothing is laid out for the fields that begin with version 13 (fill step, smooth flag,
  // isolines and index), so this works for versions up to 12.
  RecordBytes r;
  char tag[9];
  std::snprintf(tag, sizeof tag, "QVTIN%03d", version);
  r.Tag(tag).Byte(0).Byte(0);  // header texts 1 and 2
  // One presence byte of 1 and a 16-bit length of 0, three bytes in all.
  if (version >= 10) r.Byte(1).Byte(0).Byte(0);  // images folder: an empty string
  r.D(0).D(0).D(1).D(1);
  r.Byte(1).Byte(1);                                        // flags 1, 2
  if (version >= 6) r.Byte(0);                              // flag 3
  for (int i = 4; i <= 10; ++i) r.Byte(1);                  // flags 4-10
  if (version >= 12) r.Byte(1);                             // flag 11
  if (version >= 7) r.Byte(1);                              // flag 12
  if (version >= 9) r.Byte(1);                              // flag 13
  r.I32(10).D(30).D(2);                                     // reserved, vector scale, isoline step
  if (version >= 8) r.D(0.5).Byte(3);                       // base, bold step
  if (version >= 11) {
    r.Byte(1).I32(255);
    // Each entry gets a value of its own, so a table read one place off would show: entry 9 is
    // 0x090909.
    for (int i = 0; i < 10; ++i) r.I32(0x010101 * i);
  } else {
    // Each comparison adds 0 or 1: version 6 gives 4 colours, version 7 gives 6, version 9 gives
    // 8. The sum has to agree with the branches in ReadRecord.
    const int colours = 4 + (version >= 7) + (version >= 8) + (version >= 7) + (version >= 9);
    for (int i = 0; i < colours; ++i) r.I32(0x111111);
  }
  r.D(0).D(0).D(1).D(1).D(0).D(1);  // extents
  r.I32(0);                         // points
  r.I32(0);                         // triangles
  if (version >= 7) r.D(0).I32(0);  // boundary
  return r;
}

TEST(TinRecord, OldVersionsGetTheirDefaults) {
  CTinModel v6;
  ASSERT_TRUE(Read(v6, OldRecord(6).Bytes()));
  EXPECT_EQ(v6.fileVersion, 6);
  // Flags are counted from one here, so 12 and 13 are display[11] and display[12]. Version 6 has
  // neither, and the reader sets both to 1.
  EXPECT_TRUE(v6.Flag(12));
  EXPECT_TRUE(v6.Flag(13));
  EXPECT_EQ(v6.isolineBase, 0);
  EXPECT_EQ(v6.boldStep, 5);
  EXPECT_EQ(v6.IsolineCount(), 0u);
  EXPECT_EQ(v6.colors[1], 0x646464u);
  // Missing in version 6, so it is a copy of colors[4], which OldRecord fills with 0x111111.
  EXPECT_EQ(v6.colors[5], 0x111111u);
  EXPECT_EQ(v6.colors[6], 0x00FFFFu);
  CTinModel v12;
  // A value from before the read, to show that the reader puts the fill step back to 1 when the
  // record has none.
  v12.fillStep = 7;
  ASSERT_TRUE(Read(v12, OldRecord(12).Bytes()));
  EXPECT_EQ(v12.fillStep, 1);
  // Comes from the record, where OldRecord writes 3; version 6 above got the fixed 5.
  EXPECT_EQ(v12.boldStep, 3);
  EXPECT_TRUE(v12.Flag(11));
  EXPECT_EQ(v12.colors[9], 0x090909u);
}

TEST(TinRecord, UnknownTagsAndVersionsAreRefused) {
  // Each tag breaks one rule: a version past the last, a version above 4 under GXTIN, one below 5
  // under QVTIN, an unknown prefix, and letters in place of digits.
  for (const char* tag : {"QVTIN017", "GXTIN005", "QVTIN004", "XXTIN010", "QVTINabc"}) {
    auto bytes = OldRecord(12).Bytes();
    // Only the tag changes. The rest stays a readable version 12 record, so the refusal must come
    // from the tag.
    std::memcpy(bytes.data(), tag, 8);
    CTinModel m;
    EXPECT_FALSE(Read(m, bytes)) << tag;
  }
}

TEST(TinRecord, DrawingsOfVersions65To75CarryNoTag) {
  auto bytes = OldRecord(5).Bytes();
  // Eight bytes of tag and the single 0 byte of the absent header text, so the data begins with
  // header text 2.
  bytes.erase(bytes.begin(), bytes.begin() + 9);  // tag and header text 1
  CTinModel m;
  ASSERT_TRUE(Read(m, bytes, 70));
  EXPECT_EQ(m.fileVersion, 5);
}

// Damaged records fail cleanly: the reader never reaches outside its tables.
TEST(TinRecord, DamagedRecordsFailCleanly) {
  CTinModel src;
  CTinPoint* a = src.AddPointXYZ(0, 0, 0);
  CTinPoint* b = src.AddPointXYZ(0, 1, 0);
  CTinPoint* c = src.AddPointXYZ(1, 0, 0);
  src.AddTriangle(a, b, c, true);
  src.SetBoundaryPoints({a, b, c}, true);
  src.AddIsoline({{0, 0}, {1, 1}}, false, 1, 0);
  src.UpdateExtents();
  for (int i = 0; i < 1100; ++i) src.AddTriangle(a, b, c, true);
  src.BuildLocationIndex();
  // Without an index the record would hold no cells, and the index part of the reader would not be
  // exercised.
  ASSERT_TRUE(src.HasLocationIndex());
  const auto good = Write(src);
  {
    // The untouched record has to be readable, or the failures expected below would say nothing
    // about the damage.
    CTinModel r;
    ASSERT_TRUE(Read(r, good));
    EXPECT_TRUE(r.HasLocationIndex());
  }
  // Find the offsets by the layout: header up to the points.
  const std::size_t pointsAt = 8 + 1 + 1 + 3 + 32 + 13 + 4 + 8 + 8 + 8 + 1 + 3 + 8 + 8 + 1 + 1 + 4 + 40 + 48;
  // The terms above add up to 200. Finding the 3 points there confirms the sum before it is used
  // to place damage; it holds for empty header texts and a single point type.
  std::int32_t count = 0;
  std::memcpy(&count, good.data() + pointsAt, 4);
  ASSERT_EQ(count, 3);
  // Number 4, coordinates 24, type 1 and four absent texts of one byte each: 33 bytes. The
  // triangle count therefore sits at 200 + 4 + 99 = 303.
  const std::size_t pointBytes = 4 + 24 + 1 + 4;
  const std::size_t trianglesAt = pointsAt + 4 + 3 * pointBytes;
  // Works on a fresh copy, so each case has a single damaged value. memcpy is used because the
  // offsets need not be aligned.
  auto patched = [&good](std::size_t at, std::int32_t value) {
    auto bytes = good;
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Past the triangle count and the triangle's number, trianglesAt + 8 is the first corner and
  // trianglesAt + 12 the second. Three points allow positions 0 to 2, so 3 is the first one
  // beyond.
  const Case cases[] = {
      {"triangle position beyond the points", patched(trianglesAt + 4 + 4, 3)},
      {"negative triangle position", patched(trianglesAt + 4 + 8, -1)},
      {"huge point count", patched(pointsAt, 0x7FFFFFFF)},
      {"negative triangle count", patched(trianglesAt, -5)},
      {"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"isoline step 0", [&] {
         auto bytes = good;
         const double zero = 0;
         // The offset is 70, where the isoline step follows the vector scale.
         std::memcpy(bytes.data() + 8 + 1 + 1 + 3 + 32 + 13 + 4 + 8, &zero, 8);
         return bytes;
       }()},
      {"point-type count 31", [&] {
         auto bytes = good;
         // Counted back from the points: extents 48, colours 40, one type colour 4, then the count
         // byte itself, at offset 107.
         bytes[pointsAt - 48 - 40 - 4 - 1] = 31;
         return bytes;
       }()},
  };
  for (const Case& c : cases) {
    // A new model for each case, because a refused read can leave fields and points behind.
    CTinModel r;
    EXPECT_FALSE(Read(r, c.bytes)) << c.what;
  }
}

// ---- files

std::filesystem::path TempDir() {
  // The process number keeps test runs at the same time apart. Within one run every call gives the
  // same folder, so tests share it and need their own file names or must overwrite.
  auto dir = std::filesystem::temp_directory_path() / ("tin_files_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

std::u16string U16(const std::filesystem::path& p) {
  const std::string s = p.string();
  // Widens byte by byte, which is right only for ASCII paths.
  return std::u16string(s.begin(), s.end());
}

void WriteText(const std::filesystem::path& p, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the file is complete when the test
  // opens it. Binary mode keeps the line ends as given.
  std::ofstream(p, std::ios::binary) << text;
}

TEST(TinFiles, TotIsReadByExtensionAndNamesTheModelTin) {
  const auto dir = TempDir();
  const auto path = dir / "survey.TOT";
  // Only the first two triangle lines count. The third names point 0 and the fourth point 9, which
  // do not exist, the fifth uses point 1 twice, and the sixth stops after the three corners.
  WriteText(path,
            "header line\n"
            "1 A 0 0 1\n"
            "2 B 0 4 2\n"
            "3 C 4 4 3\n"
            "4 D 4 0 4\n"
            "TRIANGLES 0 0\n"
            "1 1 2 3 0 0 0\n"
            "2 1 3 4 0 0 0\n"
            "3 0 1 2 0 0 0\n"
            "4 1 2 9 0 0 0\n"
            "5 1 1 2 0 0 0\n"
            "6 1 2 3\n");
  CTinModel m;
  m.AddPointXYZ(99, 99, 99);  // replaced
  ASSERT_TRUE(m.LoadFile(U16(path)));
  EXPECT_EQ(m.PointCount(), 4u);
  EXPECT_EQ(m.TriangleCount(), 2u);
  EXPECT_EQ(m.fileName, U16(dir / "survey.tin"));
  EXPECT_EQ(m.extents[5], 4);
  double z = 0;
  // (1, 2) lies inside the triangle of points 1, 2 and 3. Only the success is checked, not the
  // height.
  EXPECT_TRUE(m.GetZ(1, 2, z));
}

TEST(TinFiles, PointsTextFieldsAtSingleSpaces) {
  const auto dir = TempDir();
  const auto path = dir / "points.txt";
  // Three of the five lines give points: the first, the second without a name, and the last. The
  // line with tabs and the one with two numbers are passed over.
  WriteText(path, "1 2 3 P7\n4 5 6\n7\t8\t9\n1 2\n10 11 12 Q extra\n");
  CTinModel m;
  ASSERT_TRUE(m.ReadPointsText(std::fopen(path.c_str(), "r")));
  ASSERT_EQ(m.PointCount(), 3u);
  EXPECT_EQ(m.FirstPoint()->name, u"P7");
  EXPECT_EQ(m.FirstPoint()->z, 3);
  EXPECT_TRUE(m.FirstPoint()->NextPoint()->name.empty());
  // With tabs only, no point is found, and that makes the whole read fail.
  WriteText(path, "1\t2\t3\n");
  CTinModel none;
  EXPECT_FALSE(none.ReadPointsText(std::fopen(path.c_str(), "r")));
}

TEST(TinFiles, NumbersThatAreNotFiniteRefuseTheTextFilesWithTheirLine) {
  const auto dir = TempDir();
  const auto survey = dir / "survey.tot";
  const auto points = dir / "points.txt";
  // Five spellings in each of the three coordinates make 15 rounds, each tried on both text
  // formats.
  for (const char* bad : {"nan", "-nan", "inf", "-infinity", "+inf"}) {
    for (int field = 0; field < 3; ++field) {
      std::string coordinates[3] = {"4", "4", "3"};
      coordinates[field] = bad;
      const std::string xyz = coordinates[0] + " " + coordinates[1] + " " + coordinates[2];
      // The bad value is in the fourth line here, after the header and two points, and in the
      // third line of the points file below. The log must name that line.
      WriteText(survey, "header\n1 A 0 0 1\n2 B 0 4 2\n3 C " + xyz + "\nTRIANGLES\n1 1 2 3 0 0 0\n");
      CTinModel m;
      m.AddPointXYZ(99, 99, 99);
      // Emptied before each read, so a message from an earlier round cannot satisfy the search.
      ClearLog();
      EXPECT_FALSE(m.LoadFile(U16(survey))) << xyz;
      EXPECT_EQ(m.PointCount(), 1u) << xyz << ": the surface read before stays";
      EXPECT_NE(LogAfter(0).text.find("line 4"), std::string::npos) << xyz << ": " << LogAfter(0).text;

      WriteText(points, "1 2 3\n4 5 6\n" + xyz + "\n");
      ClearLog();
      EXPECT_FALSE(m.ReadPointsText(std::fopen(points.c_str(), "r"))) << xyz;
      EXPECT_EQ(m.PointCount(), 1u) << xyz << ": nothing of the file is added";
      EXPECT_NE(LogAfter(0).text.find("line 3"), std::string::npos) << xyz << ": " << LogAfter(0).text;
    }
  }
}

TEST(TinFiles, BinaryFileRoundTripAndAFailedLoadKeepsTheName) {
  const auto dir = TempDir();
  CTinModel m;
  m.AddPointXYZ(0, 0, 0);
  m.AddPointXYZ(0, 1, 1);
  m.AddPointXYZ(1, 0, 2);
  ASSERT_TRUE(m.SaveFile(U16(dir / "a.tin"), 0));
  // No partial file may remain beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(dir / "a.tin.part"));
  CTinModel r;
  ASSERT_TRUE(r.LoadFile(U16(dir / "a.tin")));
  EXPECT_EQ(r.PointCount(), 3u);
  EXPECT_EQ(r.fileName, U16(dir / "a.tin"));
  // The tag is valid, so the failure comes later: "g" counts as a set presence byte and "ar" as a
  // length far above the limit of 1024.
  WriteText(dir / "broken.tin", "QVTIN016garbage");
  EXPECT_FALSE(r.LoadFile(U16(dir / "broken.tin")));
  EXPECT_EQ(r.fileName, U16(dir / "a.tin"));
  // The bounded part needs a boundary: no file then.
  EXPECT_FALSE(m.SaveFile(U16(dir / "part.tin"), 1));
  EXPECT_FALSE(std::filesystem::exists(dir / "part.tin"));
}

TEST(TinFiles, LandXmlIsEscapedUtf8AndValidates) {
  const auto dir = TempDir();
  CTinModel m;
  // The name mixes markup characters, quotes and a character outside ASCII, to test escaping and
  // encoding together.
  CTinPoint* a = m.AddPoint(u"A&B \"你\" <x>", 1.25, -0.5, 100, 0, {});
  CTinPoint* b = m.AddPointXYZ(0, 1, 2);
  CTinPoint* c = m.AddPointXYZ(1, 0, 3);
  m.AddTriangle(a, b, c, true);
  m.AddIsoline({{0.5, 0.5}, {0.7, 0.2}}, false, 2.5, 0);
  m.SetLandXmlText(LandXmlText::kProject, u"R&D 'one'");
  const auto path = dir / "surface.XML";
  ASSERT_TRUE(m.SaveFile(U16(path), 0));
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  const std::string xml = text.str();
  // The declaration has 21 characters; the carriage return and line feed make 23.
  EXPECT_EQ(xml.substr(0, 23), "<?xml version=\"1.0\"?>\r\n");
  // The three escaped bytes are the UTF-8 form of the Chinese character. A whole number keeps one
  // decimal, so 100 appears as 100.0.
  EXPECT_NE(xml.find("name=\"A&amp;B &quot;\xE4\xBD\xA0&quot; &lt;x&gt;\">1.25 -0.5 100.0</P>"), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<Project name=\"R&amp;D &apos;one&apos;\">"), std::string::npos);
  EXPECT_NE(xml.find("<F>0 1 2</F>"), std::string::npos);
  EXPECT_NE(xml.find("<Contour elev=\"2.5\">\r\n    <PntList2D>0.5 0.5 0.7 0.2</PntList2D>"), std::string::npos);
  const std::string command = "xmllint --noout --schema " TIN_TESTDATA "/landxml-1.1-reduced.xsd " + path.string() +
                              " > /dev/null 2>&1";
  // Needs xmllint on the path; a missing program gives a nonzero status and fails the test too.
  EXPECT_EQ(std::system(command.c_str()), 0) << xml;
  // Without a declared encoding the reader takes the text as UTF-8: the name comes back whole.
  const std::string name = "xmllint --xpath 'string(//*[local-name()=\"P\"][1]/@name)' " + path.string() + " 2>/dev/null";
  std::string read;
  // If the pipe cannot be opened, `read` stays empty and the comparison below fails.
  if (FILE* pipe = ::popen(name.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) read += buffer;
    ::pclose(pipe);
  }
  EXPECT_EQ(read, "A&B \"\xE4\xBD\xA0\" <x>\n");
  // A folder that does not exist: refused, nothing left behind.
  EXPECT_FALSE(m.SaveFile(U16(dir / "missing" / "x.xml"), 0));
}

TEST(TinFiles, EmptyModelWritesEmptyLists) {
  const auto dir = TempDir();
  CTinModel m;
  ASSERT_TRUE(m.ExportLandXml(U16(dir / "empty.xml")));
  std::stringstream text;
  text << std::ifstream(dir / "empty.xml", std::ios::binary).rdbuf();
  // The opening and closing elements stay even when there is nothing to list.
  EXPECT_NE(text.str().find("   <Pnts>\r\n   </Pnts>\r\n   <Faces>\r\n   </Faces>"), std::string::npos);
  EXPECT_NE(text.str().find("<Contours>\r\n</Contours>\r\n</LandXML>"), std::string::npos);
}

}  // namespace
}  // namespace gx::tin
