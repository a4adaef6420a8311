// TechPara.dat, DynaicCutPara.dat and HwConf.dat.
#include <gtest/gtest.h>

#include <cstring>

#include "app/params/cut_para.h"
#include "app/params/device_factory_para.h"
#include "app/params/dynamic_cut_para.h"
#include "app/params/test_util.h"

namespace {

using params::test::ReadFile;
using params::test::TempDir;
using params::test::WriteFile;

// Byte offsets of the file, written out here so the test does not reuse the code's layout.
size_t GroupOffset(int g) { return 16 + 13544 * size_t(g); }
// The 8 skips the group's head and the 72 leads to the name within a layer block of 1128 bytes.
// For group 0, block 0 this gives 16 + 8 + 72 = 96.
size_t NameOffset(int g, int k) { return GroupOffset(g) + 8 + 1128 * size_t(k) + 72; }

// Builds one record of zeros with a few marked fields. The size is the 16-byte head plus 12 groups
// of 13544 bytes, 162544 in all.
std::string TechRecord(const std::string& firstLayerName, int32_t inUse)
{
    std::string rec(162544, '\0');
    rec.replace(NameOffset(0, 0), firstLayerName.size(), firstLayerName);
    // Group 11, block 11 is the last name field, so an error in either stride shows up here.
    rec.replace(NameOffset(11, 11), 4, "Last");
    // Low byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) rec[GroupOffset(1) + i] = char((inUse >> (8 * i)) & 0xFF);
    rec[5] = '\x7F';  // head bytes are kept as they are
    return rec;
}

TEST(CutParaTest, LoadsIndexAndRecordsFieldByField)
{
    TempDir dir;
    // The explicit length keeps the zero bytes, which would otherwise end the string after the
    // digit.
    std::string file = std::string("2\0\0", 3) + TechRecord("Top", 0x01020304) + TechRecord("\xB6\xA5", 0);
    WriteFile(dir / "TechPara.dat", file);
    CCutPara para(dir.Path());
    ASSERT_EQ(para.Load(), 1);
    EXPECT_EQ(para.CurrentIndex.Get(), 2);
    ASSERT_EQ(para.Count(), 2u);
    TCutParaInfo first, current;
    // Record numbers start at 1, so this is the first record in the file while the index 2 selects
    // the second.
    ASSERT_TRUE(para.GetRecord(1, first));
    EXPECT_EQ(first.LayerBlock(0, 8).Name(), "Top");
    EXPECT_EQ(first.LayerBlock(0, 3).Name(), "Top");     // below 8: layer 8
    EXPECT_EQ(first.LayerBlock(11, 25).Name(), "Last");  // above 19: layer 19
    EXPECT_EQ(first.Groups[1].InUse, 0x01020304);
    EXPECT_EQ(first.Head[5], 0x7F);
    ASSERT_TRUE(para.GetCurrent(current));
    EXPECT_EQ(current.LayerBlock(0, 8).Name(), "顶");  // GBK B6 A5

    // Save writes the same bytes back, with the new index.
    para.CurrentIndex = 7;
    // Comparing everything after the 3-byte index proves that bytes without a field of their own
    // also survive a load and save.
    ASSERT_EQ(para.Save(), 1);
    std::string saved = ReadFile(dir / "TechPara.dat");
    EXPECT_EQ(saved.substr(0, 3), std::string("7\0\0", 3));
    EXPECT_EQ(saved.substr(3), file.substr(3));
}

// An index of zero bytes loads as 1. An index beyond the last record still loads, and only
// GetCurrent refuses it. A file without a complete record fails.
TEST(CutParaTest, IndexAndLengthEdgeCases)
{
    struct Case {
        std::string header;
        int records;
        size_t extra;
        int result;
        int index;
        bool current;
    } cases[] = {
        {std::string("\0\0\0", 3), 1, 0, 1, 1, true},
        {std::string("12\0", 3), 2, 0, 1, 12, false},  // out of range for GetCurrent
        {std::string("1\0\0", 3), 0, 0, 0, 1, false},
        {std::string("1\0", 2), 0, 0, 0, 1, false},
        {std::string("1\0\0", 3), 1, 100, 1, 1, true},  // a trailing piece is not a record
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string file = c.header;
        for (int i = 0; i < c.records; ++i) file += TechRecord("L", 0);
        file += std::string(c.extra, 'x');
        WriteFile(dir / "TechPara.dat", file);
        CCutPara para(dir.Path());
        EXPECT_EQ(para.Load(), c.result);
        EXPECT_EQ(para.CurrentIndex.Get(), c.index);
        EXPECT_EQ(para.Count(), size_t(c.records));
        TCutParaInfo out;
        EXPECT_EQ(para.GetCurrent(out), c.current);
    }
}

// A failed load does not prevent saving: after SetDefaults the file consists of the index field
// alone, holding 0.
TEST(CutParaTest, MissingFileAndEmptySave)
{
    TempDir dir;
    CCutPara para(dir.Path());
    EXPECT_EQ(para.Load(), 0);
    para.SetDefaults();
    ASSERT_EQ(para.Save(), 1);
    EXPECT_EQ(ReadFile(dir / "TechPara.dat"), std::string("0\0\0", 3));
    para.CurrentIndex = 1000;
    EXPECT_EQ(para.Save(), 0);  // does not fit the 3-byte field
    // The refused save must leave the earlier file untouched, not cut short.
    EXPECT_EQ(ReadFile(dir / "TechPara.dat"), std::string("0\0\0", 3));
}

// Builds a 368-byte record by hand at fixed offsets, so the reader and the writer are both checked
// against an independent layout.
std::string DynRecord(const std::string& name, int32_t freq0, double value1)
{
    std::string rec(368, '\0');
    auto put32 = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) rec[at + i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    };
    put32(0, freq0);
    put32(24, 50);
    uint64_t bits;
    std::memcpy(&bits, &value1, 8);
    // Stage 1 is the second 8-byte value of the array at 72, so it starts at byte 80.
    for (int i = 0; i < 8; ++i) rec[72 + 8 + i] = char((bits >> (8 * i)) & 0xFF);  // stage 1
    // Stage 5 is the sixth 4-byte value of the array at 216, which ends at 240, where the name
    // begins.
    put32(216 + 20, 77);                                                             // stage 5, fourth value
    rec.replace(240, name.size(), name);
    return rec;
}

TEST(DynamicCutParaTest, LoadsRecordsAndIndex)
{
    TempDir dir;
    WriteFile(dir / "DynaicCutPara.dat",
              std::string(3, '\0') + DynRecord("first", 2000, 1.5) + DynRecord("second", 3000, 0));
    CDynamicCutParaList list(dir.Path());
    ASSERT_EQ(list.Load(), 1);
    // The index field holds only zero bytes, which load as 1, the first record.
    EXPECT_EQ(list.CurrentIndex.Get(), 1);
    ASSERT_EQ(list.Count(), 2u);
    TDynamicCutPara r;
    ASSERT_TRUE(list.GetCurrent(r));
    EXPECT_EQ(r.Name, "first");
    EXPECT_EQ(r.Freq[0], 2000);
    EXPECT_EQ(r.Freq[1], 0);
    EXPECT_EQ(r.Duty[0], 50);
    EXPECT_EQ(r.Value1[1], 1.5);
    EXPECT_EQ(r.Value4[5], 77);
    std::string again;
    r.Write(again);
    // Writing the record back must give the same 368 bytes, including the fields left at zero.
    EXPECT_EQ(again, DynRecord("first", 2000, 1.5));
}

// The index 2 points at a good record, yet the unnamed third one fails the load and no record is
// kept.
TEST(DynamicCutParaTest, UnnamedRecordEmptiesTheList)
{
    TempDir dir;
    WriteFile(dir / "DynaicCutPara.dat",
              std::string("2\0\0", 3) + DynRecord("a", 1, 0) + DynRecord("b", 1, 0) + DynRecord("", 1, 0));
    CDynamicCutParaList list(dir.Path());
    EXPECT_EQ(list.Load(), 0);
    EXPECT_EQ(list.Count(), 0u);
    TDynamicCutPara r;
    EXPECT_FALSE(list.GetCurrent(r));
}

// Load reads the fallback and also leaves an identical copy under the main name. With neither file
// present it fails and creates nothing.
TEST(DynamicCutParaTest, FallbackFileIsCopiedWhenTheListIsMissing)
{
    TempDir dir;
    std::string file = std::string("1\0\0", 3) + DynRecord("x", 5, 0);
    WriteFile(dir / "DynaicCutPara2.dat", file);
    CDynamicCutParaList list(dir.Path());
    ASSERT_EQ(list.Load(), 1);
    EXPECT_EQ(ReadFile(dir / "DynaicCutPara.dat"), file);

    TempDir empty;
    CDynamicCutParaList none(empty.Path());
    EXPECT_EQ(none.Load(), 0);
    EXPECT_FALSE(std::filesystem::exists(empty / "DynaicCutPara.dat"));
}

// The number comes from the first line that is not blank, with leading spaces and trailing letters
// ignored. Text without digits loads as 0, while a file with no text at all fails and gives 9.
TEST(DeviceFactoryParaTest, HardwareNumberFile)
{
    // The last case splits its literal in two because "\05" would be read as a single octal escape
    // instead of a zero byte followed by the digit 5.
    struct Case {
        std::string bytes;
        int result;
        int number;
    } cases[] = {
        {"23\r\nmore\r\n", 1, 23}, {"\r\n\r\n15", 1, 15}, {"\r\n\n\r", 0, 9}, {"", 0, 9},
        {"abc", 1, 0},             {"  42x", 1, 42},      {std::string("\0" "5", 2), 0, 9},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "HwConf.dat", c.bytes);
        CDeviceFactoryPara para(dir.Path());
        // A value found in none of the cases, so an expected 9 must have been set by Load and
        // cannot be left over.
        para.HardwareNumber = 77;
        EXPECT_EQ(para.Load(), c.result) << c.bytes;
        EXPECT_EQ(para.HardwareNumber.Get(), c.number) << c.bytes;
    }
    TempDir dir;
    CDeviceFactoryPara para(dir.Path());
    para.HardwareNumber = 77;
    EXPECT_EQ(para.Load(), 0);
    EXPECT_EQ(para.HardwareNumber.Get(), 9);
    para.HardwareNumber = 31;
    ASSERT_EQ(para.Save(), 1);
    // Only the digits are written, with no line break after them.
    EXPECT_EQ(ReadFile(dir / "HwConf.dat"), "31");
}

}  // namespace
