// Files written by an independent writer (ezdxf, testdata/dxf/make_ezdxf_fixtures.py):
// every one reads, and every block holds the entities that the writer says it wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "plugins/dxf/reader/dxf_test_support.h"

namespace {

using Counts = std::map<std::string, std::map<std::string, int>>;  // block (lower case) -> type -> count

const char* TypeName(int kind) {
  switch (kind) {
    case kDxfPoint: return "POINT";
    case kDxfLine: return "LINE";
    case kDxfLwPolyline: return "LWPOLYLINE";
    case kDxfPolyline: return "POLYLINE";
    case kDxfCircle: return "CIRCLE";
    case kDxfArc: return "ARC";
    case kDxfEllipse: return "ELLIPSE";
    case kDxfText: return "TEXT";
    case kDxfMText: return "MTEXT";
    case kDxfInsert: return "INSERT";
    case kDxfSolid: return "SOLID";
    case kDxfXline: return "XLINE";
    case kDxfRay: return "RAY";
    case kDxfTrace: return "TRACE";
    case kDxf3dFace: return "3DFACE";
    case kDxfViewport: return "VIEWPORT";
    case kDxfWipeout: return "WIPEOUT";
    case kDxfDimension: return "DIMENSION";
    case kDxfSpline: return "SPLINE";
    case kDxfHatch: return "HATCH";
    default: return "?";
  }
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

Counts WriterCounts(const std::string& path) {
  Counts counts;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string block, type, n;
    std::getline(fields, block, '\t');
    std::getline(fields, type, '\t');
    std::getline(fields, n, '\t');
    counts[Lower(block)][type] = std::stoi(n);
  }
  return counts;
}

Counts ReaderCounts(const CDxfDoc& doc) {
  Counts counts;
  for (const CDxfBlock* b = doc.FirstBlock(); b != nullptr; b = b->NextBlock())
    for (const CDxfEntity* e : dxftest::Entities(b)) ++counts[Lower(CQvStr::ToUtf8(b->name))][TypeName(e->entKind)];
  return counts;
}

std::unique_ptr<CDxfDoc> ReadFixture(const std::string& name) {
  DxfReadResult result = ReadDxfFile(CQvStr::FromUtf8(std::string(CV_TESTDATA) + "/dxf/" + name + ".dxf"));
  EXPECT_TRUE(result) << result.error;
  return std::move(result.doc);
}

const CDxfEntity* FindFirst(const CDxfBlock* block, int kind) {
  for (const CDxfEntity* e : dxftest::Entities(block))
    if (e->entKind == kind) return e;
  return nullptr;
}

TEST(DxfIndependentWriter, EveryVersionReadsWithTheWritersCounts) {
  for (const char* name : {"ezdxf_r12", "ezdxf_r2000", "ezdxf_r2013"}) {
    auto doc = ReadFixture(name);
    ASSERT_TRUE(doc) << name;
    const Counts expected = WriterCounts(std::string(CV_TESTDATA) + "/dxf/" + name + ".counts");
    ASSERT_FALSE(expected.empty()) << name;
    EXPECT_EQ(ReaderCounts(*doc), expected) << name;
  }
}

TEST(DxfIndependentWriter, HeaderTextsExtrusionsAndReferences) {
  struct Case {
    const char* name;
    int acadVer;
    std::u16string text;
  } cases[] = {
      {"ezdxf_r12", 1009, u"Caf\u00E9 cr\u00E8me \u20AC 5"},
      {"ezdxf_r2000", 1015, u"\u6FC0\u5149\u5207\u5272"},
      // AC1027 is later than the releases the header knows: the default stays.
      {"ezdxf_r2013", 1021, u"\u6FC0\u5149\u5207\u5272\u63A7\u5236\u7CFB\u7EDF \u2014 caf\u00E9"},
  };
  for (const Case& c : cases) {
    auto doc = ReadFixture(c.name);
    ASSERT_TRUE(doc) << c.name;
    EXPECT_EQ(doc->header.acadVer, c.acadVer) << c.name;
    const auto* text = static_cast<const CDxfEntText*>(FindFirst(doc->modelSpace, kDxfText));
    ASSERT_NE(text, nullptr) << c.name;
    EXPECT_EQ(text->text, c.text) << c.name;
    if (const auto* mtext = static_cast<const CDxfEntMText*>(FindFirst(doc->modelSpace, kDxfMText))) {
      EXPECT_EQ(mtext->text.substr(0, c.text.size()), c.text) << c.name;
      EXPECT_GT(mtext->text.size(), 250u) << c.name;  // joined from its pieces
    }

    int mirrored = 0;
    for (const CDxfEntity* e : dxftest::Model(*doc)) {
      if (e->extrusion.z == -1.0) ++mirrored;
      if (e->entKind == kDxfInsert) {
        EXPECT_NE(static_cast<const CDxfEntInsert*>(e)->block, nullptr) << c.name;
      }
      if (e->entKind == kDxfDimension) {
        const CDxfBlock* picture = static_cast<const CDxfEntDim*>(e)->block;
        ASSERT_NE(picture, nullptr) << c.name;
        EXPECT_FALSE(picture->entities.IsEmpty()) << c.name;
      }
    }
    EXPECT_GE(mirrored, 3) << c.name;
    const CDxfLayer* cut = doc->FindLayer(u"Cut");
    ASSERT_NE(cut, nullptr) << c.name;
    EXPECT_EQ(cut->color, 1) << c.name;
    EXPECT_TRUE(doc->FindLayer(u"Off")->off) << c.name;
  }
}

// The encoding of a file's texts is its version's: UTF-8 from R2007 on, even where one
// short word would make the bytes look like another code page; before R2007 the code
// page the file names, even where its bytes happen to be valid UTF-8. Each text reads
// as ezdxf reads it back.
TEST(DxfIndependentWriter, TheVersionDecidesTheEncodingAsForTheWriter) {
  // The last file names its code page before its version: the two decide together.
  for (const char* name : {"ezdxf_r2018_utf8_word", "ezdxf_r2010_utf8_short", "ezdxf_r2000_cp1252_like_utf8",
                           "ezdxf_r2000_cp1252_page_first"}) {
    SCOPED_TRACE(name);
    std::vector<std::u16string> expected;
    std::ifstream in(std::string(CV_TESTDATA) + "/dxf/" + name + ".expect");
    std::string line;
    while (std::getline(in, line))
      if (!line.empty() && line[0] != '#') expected.push_back(CQvStr::FromUtf8(line));
    ASSERT_FALSE(expected.empty());
    auto doc = ReadFixture(name);
    ASSERT_TRUE(doc);
    std::vector<std::u16string> read;
    for (const CDxfEntity* e : dxftest::Model(*doc))
      if (e->entKind == kDxfText) read.push_back(static_cast<const CDxfEntText*>(e)->text);
    EXPECT_EQ(read, expected);
  }
}

// Multi-line texts of a R2018 file, some carrying column data after group 101: each
// text's place, rotation, character height and width are those ezdxf reads back.
TEST(DxfIndependentWriter, MultiLineTextsSitWhereTheWriterPutThem) {
  auto doc = ReadFixture("ezdxf_r2018_mtext");
  ASSERT_TRUE(doc);
  std::ifstream in(std::string(CV_TESTDATA) + "/dxf/ezdxf_r2018_mtext.expect");
  std::string line;
  int compared = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string handle;
    double x = 0, y = 0, degrees = 0, height = 0, width = 0;
    fields >> handle >> x >> y >> degrees >> height >> width;
    ASSERT_FALSE(fields.fail()) << line;
    const CDxfEntMText* mtext = nullptr;
    for (const CDxfEntity* e : dxftest::Model(*doc))
      if (e->entKind == kDxfMText && e->handle == std::stoull(handle, nullptr, 16))
        mtext = static_cast<const CDxfEntMText*>(e);
    ASSERT_NE(mtext, nullptr) << handle;
    EXPECT_DOUBLE_EQ(mtext->pos.x, x) << handle;
    EXPECT_DOUBLE_EQ(mtext->pos.y, y) << handle;
    EXPECT_NEAR(mtext->rotation, degrees * M_PI / 180, 1e-12) << handle;
    EXPECT_DOUBLE_EQ(mtext->height, height) << handle;
    EXPECT_DOUBLE_EQ(mtext->refWidth, width) << handle;
    ++compared;
  }
  EXPECT_EQ(compared, 5);
}

TEST(DxfIndependentWriter, ItsBinaryFileAndItsTruncatedFilesFailWithTheirReason) {
  const std::string folder = std::string(CV_TESTDATA) + "/dxf/";
  DxfReadResult binary = ReadDxfFile(CQvStr::FromUtf8(folder + "ezdxf_r2000_binary.dxf"));
  EXPECT_FALSE(binary);
  EXPECT_NE(binary.error.find("binary DXF"), std::string::npos) << binary.error;

  for (const char* name : {"ezdxf_r12.dxf", "ezdxf_r2000.dxf", "ezdxf_r2013.dxf"}) {
    std::ifstream in(folder + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t entities = bytes.find("ENTITIES");
    const size_t end = bytes.find("ENDSEC", entities);
    ASSERT_NE(end, std::string::npos) << name;
    // Cuts through the ENTITIES section, wherever they fall in a line or an entity.
    for (size_t cut : {entities + 20, (entities + end) / 2, (entities + end) / 2 + 7, end - 3}) {
      std::string error;
      EXPECT_FALSE(dxftest::Read(bytes.substr(0, cut), &error)) << name << " cut at " << cut;
      EXPECT_NE(error.find("the file ends inside"), std::string::npos) << name << ": " << error;
    }
  }
}

}  // namespace
