/*
 * Checks the string table through its exports and the functions beneath them: defaults, lookups,
 * host replacements, language files and formatting with replaced texts. Each test starts from a
 * freshly filled default table and a temporary language folder, so bare file names resolve there.
 * Entry counts are compared with the size of the default table to show whether an operation
 * replaced a text or appended an entry. The last two tests cover how a host text is matched
 * against the built-in one before it serves as a format.
 */
#include "engine/api/string_table.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "engine/api/api_test_fixture.h"
#include "engine/api/lang_format.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"

#include <unistd.h>

namespace gx::test {
namespace {

class StringTableTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    // Undoes what an earlier test replaced or added, since filling the defaults empties the table
    // first.
    InitDefaultStrings();
    folder = std::filesystem::temp_directory_path() / ("vextral-lang-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Library().languageFolder = std::u16string(folder.u16string());
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    ApiTest::TearDown();
  }
  std::filesystem::path folder;
};

// Copies the result at once, because gxStrGet returns its text through a register that the next
// call may overwrite.
std::u16string Get(const char16_t* key) { return gxStrGet(key); }

TEST_F(StringTableTest, TheDefaultTableHasItsEntriesInOrder) {
  EXPECT_EQ(DefaultStrings().size(), 2144u);
  EXPECT_EQ(EngineCtx().langTable.Count(), 2144u);
  EXPECT_EQ(DefaultStrings().front().key, u"PROP_ALL");
  EXPECT_EQ(DefaultStrings().back().key, u"MRU_DG_PREVIEW");
  // The one key entered twice: the first entry is the one found.
  int count = 0;
  for (const DefaultString& entry : DefaultStrings()) count += entry.key == u"PROP_BLKATT" ? 1 : 0;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Get(u"PROP_BLKATT"), u"Block Attributes");
}

TEST_F(StringTableTest, LookupsGiveTheTextOrTheKey) {
  const struct {
    const char16_t* key;
    const char16_t* text;
  } cases[] = {
      {u"UNDO_EMPTY", u"Undo buffer is empty"},
      {u"COMMAND", u"Command:"},
      {u"PROP_VARIES", u"*VARIES*"},
      {u"TIN_POINTS", u"Points: %d"},
      {u"NO_SUCH_KEY", u"NO_SUCH_KEY"},
      {u"undo_empty", u"undo_empty"},  // keys are case-sensitive
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.key), c.text);
  // A null key is looked up as an empty one, and a key that is not found gives itself back: an
  // empty text, not a null pointer.
  EXPECT_EQ(std::u16string(gxStrGet(nullptr)), u"");
}

TEST_F(StringTableTest, AddKeepsTheFirstEntryAndSetReplacesIt) {
  // The add succeeds but makes a second entry behind the default one, so the lookup below still
  // gives the old text.
  EXPECT_EQ(gxStrAdd(u"UNDO_EMPTY", u"Nothing to undo"), 1);
  EXPECT_EQ(Get(u"UNDO_EMPTY"), u"Undo buffer is empty");
  EXPECT_EQ(gxStrSet(u"UNDO_EMPTY", u"Nothing to undo"), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_EQ(Get(u"UNDO_EMPTY"), u"Nothing to undo");

  // Setting an unknown key does not create it: the call fails with error 2, and the lookup
  // afterwards still returns the key itself.
  EXPECT_EQ(gxStrSet(u"NO_SUCH_KEY", u"x"), 0);
  EXPECT_EQ(gxGetErrorCode(), 2);
  EXPECT_EQ(std::u16string(gxGetErrorStr()), u"String tag is not found");
  EXPECT_EQ(Get(u"NO_SUCH_KEY"), u"NO_SUCH_KEY");
  EXPECT_EQ(gxStrSet(nullptr, u"x"), 0);
  EXPECT_EQ(gxGetErrorCode(), 2);

  // Filling the defaults again drops what the host set.
  InitDefaultStrings();
  EXPECT_EQ(Get(u"UNDO_EMPTY"), u"Undo buffer is empty");
}

// Runs inside InitDefaultStrings, when the entries are already in place; gxStrSet needs an
// existing entry to succeed.
void ReplaceOnReady(GXHANDLE) { gxStrSet(u"COMMAND", u"Befehl:"); }

TEST_F(StringTableTest, TheHostCanReplaceTextsWhenTheTableIsReady) {
  gxEventSetProc(153, ReplaceOnReady, 0, nullptr);
  InitDefaultStrings();
  EXPECT_EQ(Get(u"COMMAND"), u"Befehl:");
  // The procedure is taken away again so that later fills of the table do not run it.
  gxEventSetProc(153, nullptr, 0, nullptr);
}

TEST_F(StringTableTest, HashTextsAreKeys) {
  EXPECT_EQ(std::u16string(LookupHashKeyString(u"#COMMAND")), u"Command:");
  // The '#' is dropped even when the key is unknown, so the result is the bare key.
  EXPECT_EQ(std::u16string(LookupHashKeyString(u"#NO_SUCH_KEY")), u"NO_SUCH_KEY");
  const char16_t* plain = u"Plain text";
  // This compares pointers: a text without '#' comes back as the same pointer, without passing
  // through the register.
  EXPECT_EQ(LookupHashKeyString(plain), plain);
  EXPECT_EQ(LookupHashKeyString(nullptr), nullptr);
}

TEST_F(StringTableTest, ALanguageFileReplacesTextsAndRoundTrips) {
  {
    std::ofstream out(folder / "german.lng", std::ios::binary);
    // The literal is broken after \xBC because the "c" that follows is a hexadecimal digit and
    // would be read as part of the escape.
    out << "GXLNG01\nNAME=Deutsch\nUNDO_EMPTY=R\xC3\xBC" "ckg\xC3\xA4ngig-Puffer ist leer\n"
        << "COMMAND=Befehl:\nnot a pair\nTIN_PTADDED=%d Punkte\\nDoppelte?\n";
  }
  EXPECT_EQ(gxStrFileLoad(u"german.lng"), 1);
  EXPECT_EQ(Get(u"UNDO_EMPTY"), u"R\u00fcckg\u00e4ngig-Puffer ist leer");
  EXPECT_EQ(Get(u"COMMAND"), u"Befehl:");
  // The file holds a backslash and an "n", which loading turns into a real line feed.
  EXPECT_EQ(Get(u"TIN_PTADDED"), u"%d Punkte\nDoppelte?");
  EXPECT_EQ(Get(u"REDO_EMPTY"), u"Redo buffer is empty");
  // The keys in the file were in the table already, and "not a pair" has no '=', so no entry was
  // added.
  EXPECT_EQ(EngineCtx().langTable.Count(), 2144u);

  // This is a full path, so it is used as it stands and not joined to the language folder.
  const std::u16string saved = (folder / "saved.lng").u16string();
  EXPECT_EQ(gxStrFileSave(saved.c_str(), u"Deutsch (saved)"), 1);
  // Going back to the defaults first makes the checks below depend on the saved file and not on
  // texts still in memory.
  InitDefaultStrings();
  EXPECT_EQ(Get(u"COMMAND"), u"Command:");
  EXPECT_EQ(gxStrFileLoad(saved.c_str()), 1);
  EXPECT_EQ(Get(u"COMMAND"), u"Befehl:");
  EXPECT_EQ(Get(u"TIN_PTADDED"), u"%d Punkte\nDoppelte?");
  EXPECT_EQ(EngineCtx().langTable.Name(), u"Deutsch (saved)");
}

// The table as (key, text) pairs in order.
std::vector<std::pair<std::u16string, std::u16string>> TableContents() {
  // Copies keys and texts, so the snapshot stays as it was while the table is cleared and loaded
  // again.
  std::vector<std::pair<std::u16string, std::u16string>> out;
  for (const CQvObject* item : EngineCtx().langTable.Entries()) {
    const auto* e = static_cast<const CQvLangStr*>(item);
    out.emplace_back(e->keyText, e->text);
  }
  return out;
}

TEST_F(StringTableTest, SavingAndLoadingGivesBackTheSameTable) {
  // Keys twice, keys a line-oriented file could break on, and the word of the
  // language-name line used as a key.
  ASSERT_EQ(gxStrAdd(u"HOST_TWICE", u"first"), 1);
  // The second add is kept as an entry of its own, which gives the file two HOST_TWICE lines.
  ASSERT_EQ(gxStrAdd(u"HOST_TWICE", u"second"), 1);
  // The keys hold what the file format itself uses: '=' inside, at the start and at the end, line
  // breaks, a tab and a backslash. Their texts contain the key, so the escaping of texts is tested
  // as well.
  const std::u16string keys[] = {u"A=B", std::u16string(u"LINE") + u'\n' + u"BREAK", std::u16string(u"CR") + u'\r' + u"KEY",
                                 u"NAME", u"BACK\\SLASH=", u"=LEAD", std::u16string(u"TAB") + u'\t' + u"KEY"};
  for (const std::u16string& key : keys) ASSERT_EQ(gxStrAdd(key.c_str(), (u"text of " + key).c_str()), 1);
  // This changes the first of the two PROP_BLKATT entries, so the pair now differs and a mix-up of
  // their order would show.
  ASSERT_EQ(gxStrSet(u"PROP_BLKATT", u"Block attributes (host)"), 1);
  const auto before = TableContents();

  const std::u16string first = (folder / "first.lng").u16string();
  const std::u16string second = (folder / "second.lng").u16string();
  ASSERT_EQ(gxStrFileSave(first.c_str(), u"Test"), 1);
  // Read back into the same table: nothing changes.
  ASSERT_EQ(gxStrFileLoad(first.c_str()), 1);
  // The n-th line of a key meets its n-th entry, so repeated keys are neither appended again nor
  // overwritten by their twin.
  EXPECT_EQ(TableContents(), before);
  // Read into a fresh default table: the same entries, in the same order.
  InitDefaultStrings();
  ASSERT_EQ(gxStrFileLoad(first.c_str()), 1);
  // The default keys find their entries, both of PROP_BLKATT among them, and the host's keys are
  // appended in file order, which is the order they were added in.
  EXPECT_EQ(TableContents(), before);
  EXPECT_EQ(Get(u"PROP_BLKATT"), u"Block attributes (host)");
  EXPECT_EQ(Get(u"HOST_TWICE"), u"first");
  EXPECT_EQ(Get(u"A=B"), u"text of A=B");
  // The first NAME= line became the language name; the later one was read as this key.
  EXPECT_EQ(Get(u"NAME"), u"text of NAME");
  EXPECT_EQ(EngineCtx().langTable.Name(), u"Test");
  // And the file written again is the same file.
  ASSERT_EQ(gxStrFileSave(second.c_str(), u"Test"), 1);
  // Binary mode compares the bytes themselves, without any conversion of line ends.
  std::ifstream a(folder / "first.lng", std::ios::binary), b(folder / "second.lng", std::ios::binary);
  const std::string bytesA((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
  const std::string bytesB((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytesA, bytesB);
}

TEST_F(StringTableTest, AKeyRepeatedInAFileSetsTheEntriesInTurn) {
  {
    std::ofstream out(folder / "twice.lng", std::ios::binary);
    out << "GXLNG01\nNAME=x\nUNDO_EMPTY=one\nUNDO_EMPTY=two\n";
  }
  ASSERT_EQ(gxStrFileLoad(u"twice.lng"), 1);
  // The first line sets the entry lookups find; the second is a second entry.
  EXPECT_EQ(Get(u"UNDO_EMPTY"), u"one");
  // UNDO_EMPTY has one default entry: "one" replaced its text, and "two" found no second entry and
  // was appended.
  EXPECT_EQ(EngineCtx().langTable.Count(), DefaultStrings().size() + 1);
}

TEST_F(StringTableTest, AnEmptyKeyIsRefused) {
  EXPECT_EQ(gxStrAdd(u"", u"x"), 0);
  EXPECT_EQ(gxStrAdd(nullptr, u"x"), 0);
  EXPECT_EQ(EngineCtx().langTable.Count(), 2144u);
}

TEST_F(StringTableTest, UnreadableOrUnnamedLanguageFilesChangeNothing) {
  // An empty name is refused before a path is formed; otherwise it would be joined to the language
  // folder.
  EXPECT_EQ(gxStrFileLoad(u""), 0);
  EXPECT_EQ(gxStrFileLoad(nullptr), 0);
  EXPECT_EQ(gxStrFileLoad(u"missing.lng"), 0);
  {
    std::ofstream out(folder / "plain.txt", std::ios::binary);
    // The line is a proper KEY=text pair, so the missing tag is what makes the load fail.
    out << "UNDO_EMPTY=not a language file\n";
  }
  EXPECT_EQ(gxStrFileLoad(u"plain.txt"), 0);
  EXPECT_EQ(Get(u"UNDO_EMPTY"), u"Undo buffer is empty");
  EXPECT_EQ(gxStrFileSave(u"", u"x"), 0);
  // The name holds a separator and is taken as a path; its folder does not exist, so the write
  // fails.
  EXPECT_EQ(gxStrFileSave(u"/nonexistent-folder/x.lng", u"x"), 0);
}

TEST_F(StringTableTest, ReplacementTextsAreFormatsOnlyWithTheBuiltInConversions) {
  EXPECT_EQ(FormatLangText(u"TIN_POINTS", 12), u"Points: 12");
  gxStrSet(u"TIN_POINTS", u"Punkte: %d");
  EXPECT_EQ(FormatLangText(u"TIN_POINTS", 12), u"Punkte: 12");
  // Conversions that would read other arguments fall back to the built-in text.
  for (const char16_t* hostile : {u"%s%s%s", u"%n", u"%d %d", u"%f", u"Punkte", u"%", u"%1$d"}) {
    // The built-in text takes exactly one int. These ask for strings, a double, a second argument
    // or a numbered one, or have no complete conversion at all, and each time the built-in text is
    // used.
    gxStrSet(u"TIN_POINTS", hostile);
    EXPECT_EQ(FormatLangText(u"TIN_POINTS", 12), u"Points: 12") << platform::Utf16ToUtf8Lossy(hostile);
  }
  gxStrSet(u"DELVERS_MSG", u"%5d Ecken in %-3d Linien entfernt (100%%)");
  // %5d pads 4 on the left to five places and %-3d pads 2 on the right to three. %% takes no
  // argument, so it does not count against the match.
  EXPECT_EQ(FormatLangText(u"DELVERS_MSG", 4, 2), u"    4 Ecken in 2   Linien entfernt (100%)");
  gxStrSet(u"DG_CRB_SIZECR", u"Size %s x %s");
  EXPECT_EQ(FormatLangText(u"DG_CRB_SIZECR", "3", "4"), u"Size 3 x 4");
  // A text without conversions is used as it stands.
  gxStrSet(u"UNDO_EMPTY", u"100% leer");
  // With no arguments the text is not run through formatting, where "% l" would be taken as the
  // start of a conversion.
  EXPECT_EQ(FormatLangText(u"UNDO_EMPTY"), u"100% leer");
}

TEST_F(StringTableTest, ConversionSignaturesCompareArgumentTypes) {
  // Width and flags may differ, since they change the look of the output and not the type of
  // argument read.
  EXPECT_TRUE(SameConversions(u"%d and %s", u"%5d then %-10s"));
  // %x and %d both read an argument the size of an int, so one may replace the other.
  EXPECT_TRUE(SameConversions(u"%x", u"%d"));
  EXPECT_FALSE(SameConversions(u"%ld", u"%d"));
  // The '*' reads an extra int for the width, so the two texts take different numbers of
  // arguments.
  EXPECT_FALSE(SameConversions(u"%*d", u"%d"));
  EXPECT_FALSE(SameConversions(u"%s %d", u"%d %s"));
  // %n writes through its argument, so it is refused even when both texts have it in the same
  // place.
  EXPECT_FALSE(SameConversions(u"%d%n", u"%d%n"));
}

}  // namespace
}  // namespace gx::test
