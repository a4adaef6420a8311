/*
 * Exercises INI handling at three levels, with GBK bytes on disk and UTF-8 text at the interface.
 * The read tests parse bytes into an IniDocument and query it. The write tests edit a document and
 * compare Save() with the exact bytes expected, so an accidental change to a neighbouring line
 * fails. The file tests call the free functions that take a path, inside a folder that a fixture
 * creates before and deletes after each test, and check what reaches the disk: bytes, permissions,
 * links and concurrent updates.
 */
#include "platform/core/profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "platform/core/text.h"

namespace platform::profile {
namespace {

namespace fs = std::filesystem;

// Several tests share this text, so a new line here also changes the expected section and key
// lists. The second header differs from the first only in case, which makes its keys unreachable
// by name: "Late" exists in the text but must read as missing.
const char* const kSample =
    "; leading comment\n"
    "[Main]\n"
    "Key = value ;x\n"
    "Quoted = \"  spaced  \"\n"
    "Single='abc'\n"
    "Mismatch = \"abc'\n"
    "Empty =\n"
    "NoEquals\n"
    "  Indented  =  trimmed value  \t\n"
    "; Commented = no\n"
    "Dup=first\n"
    "dup=second\n"
    "Number = 42abc\n"
    "[ Spaced Section ]\n"
    "a=1\n"
    "[main]\n"
    "Key=from the second section of that name\n"
    "Late=not seen\n";

// Expects text with bare LF endings; an existing CR LF would come out as CR CR LF.
std::string WithCrLf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Each lookup passes "dflt" as its default, a word that does not occur in the sample, so getting
// it back proves that no value was found.
TEST(ProfileRead, FollowsTheWindowsRules) {
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Main", "Key", "value ;x"},         // an inline comment is part of the value
        {"MAIN", "kEY", "value ;x"},         // names compare case-insensitively
        {" Main ", " Key\t", "value ;x"},    // the caller's names are trimmed
        {"Main", "Quoted", "  spaced  "},    // matching quotes go, the blanks inside stay
        {"Main", "Single", "abc"},
        {"Main", "Mismatch", "\"abc'"},      // quotes that do not match stay
        {"Main", "Empty", ""},               // present and empty is not missing
        {"Main", "NoEquals", "dflt"},        // a line without '=' has no value
        {"Main", "Indented", "trimmed value"},
        {"Main", "Commented", "dflt"},
        {"Main", "Dup", "first"},            // the first key of a name wins
        {"Main", "Late", "dflt"},            // and the first section of a name
        {"Main", "Missing", "dflt"},
        {"Nowhere", "Key", "dflt"},
        {"Spaced Section", "a", "1"},
    };
    // The same table must hold for both line endings. With CR LF, a reader that split at LF alone
    // would return "value ;x" with a CR on the end.
    for (const std::string& bytes : {std::string(kSample), WithCrLf(kSample)}) {
        const IniDocument document(bytes);
        for (const auto& c : cases) {
            EXPECT_EQ(document.GetString(c.section, c.key, "dflt"), c.expected)
                << "[" << c.section << "] " << c.key << (bytes.find('\r') != std::string::npos ? " (CR LF)" : "");
        }
    }
}

TEST(ProfileRead, FindTellsMissingFromEmpty) {
    const IniDocument document(kSample);
    // Find returns an optional, so an empty string and nullopt compare as different. GetString
    // with an empty default would give "" in both cases.
    EXPECT_EQ(document.Find("Main", "Empty"), "");
    EXPECT_EQ(document.Find("Main", "Missing"), std::nullopt);
    EXPECT_EQ(document.Find("Missing", "Key"), std::nullopt);
    // The line counts as a key when names are listed, yet it has no value to find.
    EXPECT_EQ(document.Find("Main", "NoEquals"), std::nullopt);
}

TEST(ProfileRead, TruncatesToTheBufferSize) {
    const IniDocument document("[A]\nKey=value\nName=" + Utf8ToGbkLossy("默认参数") + "\n");
    // The size includes one byte for a terminating zero, as with a C buffer: 6 holds the five
    // bytes of "value", 5 leaves room for "valu", and 1 leaves room for nothing. A size of 0 also
    // gives an empty string.
    EXPECT_EQ(document.GetString("A", "Key", "", 6), "value");
    EXPECT_EQ(document.GetString("A", "Key", "", 5), "valu");
    EXPECT_EQ(document.GetString("A", "Key", "", 1), "");
    EXPECT_EQ(document.GetString("A", "Key", "", 0), "");
    // Sizes count GBK bytes; a double-byte character is never split.
    EXPECT_EQ(document.GetString("A", "Name", "", 9), "默认参数");
    // The four characters take 8 GBK bytes, so they need a size of 9. Size 8 leaves 7 bytes, which
    // hold three characters, and the odd byte is dropped instead of half a character being
    // returned. Size 4 leaves 3 bytes, enough for one.
    EXPECT_EQ(document.GetString("A", "Name", "", 8), "默认参");
    EXPECT_EQ(document.GetString("A", "Name", "", 4), "默");
    // The default is truncated too and loses its trailing blanks.
    EXPECT_EQ(document.GetString("A", "Missing", "default", 4), "def");
    // Only the trailing blanks go; the leading one stays, even though the size of 100 cuts nothing
    // off.
    EXPECT_EQ(document.GetString("A", "Missing", " d  ", 100), " d");
}

// The default applies to a missing or empty value only. Text that does not start with a number
// gives 0, not 7. Parsing stops at the first character that does not fit, so "42abc" gives 42 and
// "1.9" gives 1, while the prefixes 0x and 0b select the base. 4294967297 is 2^32 + 1, so 1
// remains after the wrap.
TEST(ProfileRead, IntegersAsGetPrivateProfileInt) {
    const struct {
        const char* value;  // nullptr: key missing
        int def;
        int expected;
    } cases[] = {
        {nullptr, 7, 7},   {"", 7, 7},         {"42", 7, 42},     {"  -12", 7, -12},
        {"+5", 7, 5},      {"42abc", 7, 42},   {"abc", 7, 0},     {"\"12\"", 7, 12},
        {"0x1F", 7, 31},   {"0b101", 7, 5},    {"4294967297", 7, 1},  // wraps at 32 bits
        {"-1", 7, -1},     {"1.9", 7, 1},
    };
    for (const auto& c : cases) {
        IniDocument document;
        // For nullptr nothing is written, so the section is missing as well as the key.
        if (c.value != nullptr) {
            ASSERT_TRUE(document.WriteString("S", "K", c.value));
        }
        // Looking up in lower case what was written in upper case shows that GetInt ignores case
        // in names too.
        EXPECT_EQ(document.GetInt("s", "k", c.def), c.expected) << (c.value ? c.value : "(missing)");
    }
}

TEST(ProfileRead, EnumeratesSectionsAndKeysInFileOrder) {
    const IniDocument document(kSample);
    // The repeated header adds no second entry, and the first spelling is the one reported. The
    // parentheses around the braced list keep the macro from splitting its arguments at the
    // commas.
    EXPECT_EQ(document.SectionNames(), (std::vector<std::string>{"Main", "Spaced Section"}));
    // Duplicate keys are both listed with their own spelling, although a lookup reaches the first
    // one only. The commented line and the keys under the second header do not appear.
    EXPECT_EQ(document.KeyNames("main"),
              (std::vector<std::string>{"Key", "Quoted", "Single", "Mismatch", "Empty", "NoEquals", "Indented",
                                        "Dup", "dup", "Number"}));
    EXPECT_TRUE(document.KeyNames("Missing").empty());
    EXPECT_EQ(document.ReadSection("spaced section"), (KeyValues{{"a", "1"}}));
    // ReadSection can tell a missing section from an empty one through nullopt, whereas KeyNames
    // returns an empty list for a missing section.
    EXPECT_EQ(document.ReadSection("Missing"), std::nullopt);
}

// A parser that looked at single bytes would end the header at the trail byte 0x5D and lose half a
// character of the name.
TEST(ProfileRead, GbkTrailBytesAreNotSyntax) {
    // 0xB0 0x5D is one character whose trail byte is ']'; 0x81 0x41 and 0x81 0x61
    // differ only in a trail byte that looks like 'A' / 'a'.
    const std::string bytes = "[X\xB0\x5D]\n\x81\x41=upper\n\x81\x61=lower\n";
    const IniDocument document(bytes);
    // The document reports names in UTF-8, so the expected name has to be converted from the same
    // GBK bytes.
    const std::string section = "X" + GbkToUtf8Lossy("\xB0\x5D");
    EXPECT_EQ(document.SectionNames(), std::vector<std::string>{section});
    EXPECT_EQ(document.GetString(section, GbkToUtf8Lossy("\x81\x41"), ""), "upper");
    // If case folding touched trail bytes, the two keys would count as one name, the first would
    // win, and this lookup would return "upper".
    EXPECT_EQ(document.GetString(section, GbkToUtf8Lossy("\x81\x61"), ""), "lower");
}

// Added lines take the line ending the file already uses: LF files get LF, CR LF files get CR LF,
// and an empty file starts with CR LF. A new section is set off by a blank line unless the file
// was empty. A new key goes directly below the last key, ahead of any comment or blank line that
// follows it.
TEST(ProfileWrite, ChangesOnlyWhatItMust) {
    const struct {
        const char* name;
        const char* before;
        const char* section;
        const char* key;
        const char* value;  // nullptr deletes
        const char* after;
    } cases[] = {
        {"replace in place keeps the key's spelling and line ending", "[A]\r\nx=1\r\nKey = old ; c\r\ny=2\r\n", "a",
         "KEY", "new", "[A]\r\nx=1\r\nKey=new\r\ny=2\r\n"},
        {"an unchanged value keeps its line", "[A]\nKey = \"v\"  \n", "A", "Key", "\"v\"", "[A]\nKey = \"v\"  \n"},
        {"a new key goes after the section's last key", "[A]\nx=1\n; note\n\n[B]\ny=2\n", "A", "z", "3",
         "[A]\nx=1\nz=3\n; note\n\n[B]\ny=2\n"},
        {"a new key in an empty section", "[A]\n[B]\n", "A", "k", "1", "[A]\nk=1\n[B]\n"},
        {"a new key at the end of a file without final newline", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2"},
        {"a new section goes at the end", "[A]\nx=1\n", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
        {"a new section after a last line without newline", "[A]\r\nx=1", "B", "k", "v",
         "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
        {"an empty file gets CR LF lines", "", "A", "k", "v", "[A]\r\nk=v\r\n"},
        {"delete a key", "[A]\nx=1\ny=2\n", "A", "X", nullptr, "[A]\ny=2\n"},
        {"delete a missing key", "[A]\nx=1\n", "A", "z", nullptr, "[A]\nx=1\n"},
        {"delete in a missing section", "[A]\nx=1\n", "B", "x", nullptr, "[A]\nx=1\n"},
        {"other lines stay byte-identical", "junk\n; c1\r\n[A]\n  ; c2\nx=1\r\n\t[B] \ny = 2\n", "A", "x", "2",
         "junk\n; c1\r\n[A]\n  ; c2\nx=2\r\n\t[B] \ny = 2\n"},
        {"GBK on disk", "", "参数", "名称", "默认参数", "[\xB2\xCE\xCA\xFD]\r\n\xC3\xFB\xB3\xC6=\xC4\xAC\xC8\xCF\xB2\xCE\xCA\xFD\r\n"},
    };
    for (const auto& c : cases) {
        IniDocument document(c.before);
        EXPECT_TRUE(document.WriteString(c.section, c.key,
                                         c.value ? std::optional<std::string_view>(c.value) : std::nullopt))
            << c.name;
        EXPECT_EQ(document.Save(), c.after) << c.name;
        // The flag must follow the bytes and not the call: deleting a missing key or storing the
        // value already there succeeds but leaves the document unmodified.
        EXPECT_EQ(document.Modified(), std::string(c.before) != c.after) << c.name;
        if (c.value != nullptr) {
            const std::string stored(c.value);
            // The reader strips one pair of matching quotes, so a value stored as "v" with its
            // quotes reads back as the bare v. The length check keeps a lone quote from counting
            // as a pair.
            const bool quoted = stored.size() >= 2 && stored.front() == '"' && stored.back() == '"';
            // Parsing the saved bytes again proves that the new line can be found by a fresh
            // reader, not just by the document that wrote it. Deletions skip this step.
            EXPECT_EQ(IniDocument(document.Save()).Find(c.section, c.key),
                      quoted ? stored.substr(1, stored.size() - 2) : stored)
                << c.name;
        }
    }
}

// Each refused input would change its meaning when read again. A key "a=b" would become key a with
// value "b", "[x" would start a section, ";x" would be a comment, and a line break in a value
// would add a second line such as y=2. A blank key trims to nothing.
TEST(ProfileWrite, RefusesWhatWouldNotReadBack) {
    const std::string before = "[A]\nx=1\n";
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"A", "", "v"},      {"A", "  ", "v"},      {"A", "a=b", "v"},       {"A", "a\nb", "v"},
        {"A", "[x", "v"},    {"A", ";x", "v"},      {"A\n[B]", "k", "v"},    {"A", "x", "1\r\ny=2"},
        {"A", "x", "\xF0\x9F\x98\x80"},             {"A", "x", "\xC0\xAF"},  // no GBK form / bad UTF-8
    };
    for (const auto& c : cases) {
        IniDocument document(before);
        EXPECT_FALSE(document.WriteString(c.section, c.key, c.value)) << c.section << "/" << c.key << "=" << c.value;
        // A refusal must come before any edit, so both the bytes and the modified flag stay as
        // they were.
        EXPECT_EQ(document.Save(), before);
        EXPECT_FALSE(document.Modified());
    }
}

// Reads stop at the first section of a name, so removing just that one would bring the later [a]
// into view. Each match goes with everything up to the next header, including blank lines and
// comments. The line before the first header belongs to no section and stays.
TEST(ProfileWrite, DeleteSectionRemovesEverySectionOfTheName) {
    IniDocument document("top=1\n[A]\nx=1\n\n[B]\ny=2\n[a]\nz=3\n; tail\n");
    EXPECT_TRUE(document.DeleteSection(" a "));
    EXPECT_EQ(document.Save(), "top=1\n[B]\ny=2\n");
    // Deleting a section that does not exist counts as success and changes nothing.
    EXPECT_TRUE(document.DeleteSection("Missing"));
    EXPECT_EQ(document.Save(), "top=1\n[B]\ny=2\n");
}

// Gives each test an empty folder of its own. The process id and the test name are both part of
// the path, so test processes running at the same time do not share files.
class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("profile_test_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an interrupted run could have the same name.
        // Removing a path that does not exist is not an error.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Binary mode keeps CR LF pairs intact. A file that cannot be opened reads as an empty string,
    // so existence needs a separate check.
    static std::string ReadBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Replaces any existing content. The temporary stream is closed at the end of the statement,
    // so the bytes are in the file when the function returns.
    static void WriteBytes(const fs::path& path, std::string_view bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path folder_;
};

TEST_F(ProfileFile, GbkValueRoundTripsThroughTheFile) {
    const fs::path ini = folder_ / "param.ini";
    ASSERT_TRUE(WriteString(ini, "Param", "Name", "默认参数"));
    EXPECT_EQ(ReadBytes(ini), "[Param]\r\nName=\xC4\xAC\xC8\xCF\xB2\xCE\xCA\xFD\r\n");
    EXPECT_EQ(GetString(ini, "param", "name", ""), "默认参数");
    // The mask can only be read by setting it, so it is changed for a moment and put back at once.
    // It belongs to the whole process, not to this thread.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // A newly created file should have the ordinary creation mode: with a mask of 022, for
    // example, 0666 becomes 0644.
    EXPECT_EQ(static_cast<mode_t>(fs::status(ini).permissions() & fs::perms::all), 0666 & ~mask);
    EXPECT_EQ(Find(ini, "Param", "Name"), "默认参数");
    // Writing the same value again leaves the bytes as they are.
    ASSERT_TRUE(WriteString(ini, "Param", "Name", "默认参数"));
    EXPECT_EQ(ReadBytes(ini), "[Param]\r\nName=\xC4\xAC\xC8\xCF\xB2\xCE\xCA\xFD\r\n");
}

TEST_F(ProfileFile, MissingFileReadsDefaultsAndIsCreatedOnWrite) {
    const fs::path ini = folder_ / "new.ini";
    EXPECT_EQ(GetString(ini, "A", "k", "d"), "d");
    EXPECT_EQ(GetInt(ini, "A", "k", -3), -3);
    EXPECT_EQ(Find(ini, "A", "k"), std::nullopt);
    EXPECT_TRUE(SectionNames(ini).empty());
    // The delete succeeds because the key is already absent.
    EXPECT_TRUE(WriteString(ini, "A", "k", std::nullopt));
    EXPECT_FALSE(fs::exists(ini)) << "deleting from a missing file creates nothing";
    ASSERT_TRUE(WriteString(ini, "A", "k", "12"));
    EXPECT_EQ(GetInt(ini, "a", "K", -3), 12);
    EXPECT_EQ(KeyNames(ini, "A"), std::vector<std::string>{"k"});
    EXPECT_EQ(ReadSection(ini, "A"), (KeyValues{{"k", "12"}}));
    ASSERT_TRUE(DeleteSection(ini, "A"));
    // Removing the only section leaves a file with no bytes, without a stray blank line.
    EXPECT_EQ(ReadBytes(ini), "");
}

TEST_F(ProfileFile, KeepsUntouchedBytesAndLeavesNoTemporaryFile) {
    const fs::path ini = folder_ / "mixed.ini";
    const std::string before = "; \xC4\xAC\xC8\xCF\r\n[A]\nx=1\r\ny=2\n[B]\r\nz=3";
    WriteBytes(ini, before);
    // Mode 0600 differs from the 0644 a new file gets under the common mask 022, so a write that
    // replaced the file without carrying its mode over would show.
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WriteString(ini, "A", "y", "20"));
    // The edited line keeps its own LF although its neighbours use CR LF, the GBK comment is
    // unchanged, and the last line still has no line ending.
    EXPECT_EQ(ReadBytes(ini), "; \xC4\xAC\xC8\xCF\r\n[A]\nx=1\r\ny=20\n[B]\r\nz=3");
    EXPECT_EQ(fs::status(ini).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    size_t files = 0;
    // The INI file must be the only entry left; a leftover temporary file would make the count 2.
    for (const auto& entry : fs::directory_iterator(folder_)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(ProfileFile, FailedWriteReportsFalseAndKeepsTheFile) {
    const fs::path blocker = folder_ / "not_a_folder";
    WriteBytes(blocker, "x");
    // The parent is a regular file here and does not exist in the next call. Both must fail, which
    // also shows that writing creates no parent folders.
    EXPECT_FALSE(WriteString(blocker / "a.ini", "A", "k", "v"));
    EXPECT_FALSE(WriteString(folder_ / "missing" / "a.ini", "A", "k", "v"));
    const fs::path ini = folder_ / "keep.ini";
    WriteBytes(ini, "[A]\nk=1\n");
    EXPECT_FALSE(WriteString(ini, "A", "k", "1\n[B]"));
    EXPECT_EQ(ReadBytes(ini), "[A]\nk=1\n");
    // A folder where the file should be cannot be read, so nothing is written over it.
    fs::create_directories(folder_ / "dir.ini");
    EXPECT_FALSE(WriteString(folder_ / "dir.ini", "A", "k", "v"));
}

TEST_F(ProfileFile, WritesThroughASymbolicLink) {
    const fs::path real = folder_ / "real.ini";
    const fs::path link = folder_ / "link.ini";
    WriteBytes(real, "[A]\nk=1\n");
    fs::create_symlink(real, link);
    ASSERT_TRUE(WriteString(link, "A", "k", "2"));
    // Both checks are needed: renaming a new file over the link would leave a regular file in its
    // place and the old k=1 in the target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "[A]\nk=2\n");
}

// If two writers loaded the same content, the one saving last would drop the other's key. Every
// thread writes keys of its own, so any lost update lowers the final count.
TEST_F(ProfileFile, ConcurrentWritersLoseNoUpdate) {
    const fs::path ini = folder_ / "shared.ini";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop variable moves on while the
        // thread runs. The path can be captured by reference since it outlives the joins.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                EXPECT_TRUE(WriteString(ini, "S", "k" + std::to_string(t) + "_" + std::to_string(i), "v"));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Four threads with ten distinct keys each make 40.
    EXPECT_EQ(KeyNames(ini, "S").size(), 40u);
}

}  // namespace
}  // namespace platform::profile
