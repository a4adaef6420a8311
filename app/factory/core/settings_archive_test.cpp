// The settings archive with the real 7za: round trip, the entry check that guards the
// import, and an export that must leave the live database alone.

#include "app/factory/core/settings_archive.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "platform/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using cv_testing::TempDir;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Read in binary through stream iterators, so zero bytes and line ends arrive unchanged.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the content is written before the
  // next step reads the file.
  std::ofstream(path, std::ios::binary) << text;
}

// Gives each test a program folder with the four parameter files, one layer file and a stand-alone
// "data" file, plus helpers that build archives the exporter would not write. Archives go into
// home, beside the program folder, unless a test wants them inside it.
class SettingsArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each file contains its own name, so a mix-up between files would show in the content.
    for (const char* name : {"PrefDev.ini", "PrefSys.ini", "GlobalPara.ini", "FlyCutPara.ini"})
      Put(program / name, std::string("[A]\nname=") + name + "\n");
    Put(program / "LayerPara" / "1.ini", "[L]\nPower=10\n");
    // The length is given because the text holds a zero byte: 15 characters, the zero and "live"
    // make 20. Without it the string would stop at the zero.
    Put(program / "data", std::string("SQLite format 3\0live", 20));
  }
  // A ZIP whose entries are written as given, by Python's zipfile (7za refuses to write
  // the hostile names).
  void MakeZip(const fs::path& zip, const std::vector<std::string>& names) {
    std::string script = "import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1],'w')\n";
    // Names are pasted between single quotes in the script, so they must not contain a quote or a
    // backslash.
    for (const std::string& name : names) script += "z.writestr('" + name + "','x')\n";
    script += "z.close()\n";
    // A failed ASSERT leaves this helper only; the calling test carries on.
    ASSERT_EQ(RunArchiver({"python3", "-c", script, zip.string()}, {}), 0);
  }

  // A real RAR archive (stored entries) written by the fixture script.
  void MakeRar(const fs::path& rar, const std::vector<std::string>& entries) {
    // Entries are written as "name=content", and a name ending in "/" makes a folder. CV_TESTDATA
    // must be defined by the build.
    std::vector<std::string> argv = {"python3", (fs::path(CV_TESTDATA) / "factory" / "make_rar.py").string(),
                                     rar.string()};
    argv.insert(argv.end(), entries.begin(), entries.end());
    ASSERT_EQ(RunArchiver(argv, {}), 0);
  }

  TempDir home;
  // Initialised from home, so it must stay declared after it.
  fs::path program = home / "program";
};

TEST_F(SettingsArchive, ExportThenImportBringsTheFilesBack) {
  CSettingsArchive archive(program);
  const fs::path file = home / "saved.rar";
  ASSERT_TRUE(archive.Export(file));
  std::vector<std::string> entries;
  ASSERT_TRUE(archive.List(file, entries));
  EXPECT_TRUE(CSettingsArchive::EntriesAreRight(entries));

  // Two archived files are changed and one layer file is added after the export. Import overwrites
  // the first two; it copies the layer files it finds in the archive and deletes none, so 2.ini
  // survives.
  Put(program / "LayerPara" / "1.ini", "[L]\nPower=99\n");
  Put(program / "PrefDev.ini", "changed");
  Put(program / "LayerPara" / "2.ini", "kept");
  EXPECT_EQ(archive.Import(file), CSettingsArchive::EImport::Done);
  EXPECT_EQ(Slurp(program / "LayerPara" / "1.ini"), "[L]\nPower=10\n");
  EXPECT_EQ(Slurp(program / "PrefDev.ini"), "[A]\nname=PrefDev.ini\n");
  EXPECT_EQ(Slurp(program / "data"), std::string("SQLite format 3\0live", 20));
  EXPECT_EQ(Slurp(program / "LayerPara" / "2.ini"), "kept") << "layer files not in the archive stay";
}

TEST_F(SettingsArchive, GlobalLayerFileTravelsAndAMissingLayerFolderIsWrittenEmpty) {
  fs::remove_all(program / "LayerPara");
  Put(program / "LayerPara.ini", "[Layer1]\nPower=30\n");
  CSettingsArchive archive(program);
  const fs::path file = home / "plain.rar";
  ASSERT_TRUE(archive.Export(file));
  // A station that reads the archive takes exactly the six names at its top level; the
  // global layer file rides inside the layer folder.
  std::vector<std::string> entries;
  ASSERT_TRUE(archive.List(file, entries));
  std::set<std::string> top;
  // An entry without a slash is its own top level, since substr then takes the whole text.
  // "LayerPara/.program/LayerPara.ini" counts as "LayerPara".
  for (const std::string& entry : entries) top.insert(entry.substr(0, entry.find('/')));
  EXPECT_EQ(top, std::set<std::string>(CSettingsArchive::TopLevelNames().begin(), CSettingsArchive::TopLevelNames().end()));
  // Changed after the export, so that reading 30 again proves the value came from the archive.
  Put(program / "LayerPara.ini", "[Layer1]\nPower=31\n");
  EXPECT_EQ(archive.Import(file), CSettingsArchive::EImport::Done);
  EXPECT_EQ(Slurp(program / "LayerPara.ini"), "[Layer1]\nPower=30\n");
}

TEST_F(SettingsArchive, ExportIntoTheProgramFolderLeavesTheLiveDatabase) {
  CSettingsArchive archive(program);
  // The archive is built in a scratch folder and only the finished file is copied to this place,
  // so the archiver never works among the live files.
  ASSERT_TRUE(archive.Export(program / "here.rar"));
  EXPECT_EQ(Slurp(program / "data"), std::string("SQLite format 3\0live", 20));
  EXPECT_TRUE(fs::exists(program / "here.rar"));
}

TEST_F(SettingsArchive, HostileOrIncompleteArchivesAreRefusedBeforeAnythingIsTouched) {
  // This set passes the check by itself, so each case below is refused for its own change alone.
  const std::vector<std::string> good = {"PrefDev.ini", "PrefSys.ini", "GlobalPara.ini", "FlyCutPara.ini",
                                         "LayerPara/1.ini", "data"};
  // The cases fail at different points of the check. "LayerPara/../../y" has an accepted top-level
  // name and is caught by its ".." part; "prefdev.ini" is not an expected name, as the comparison
  // is case-sensitive; the last case has only good entries, but the set of names seen is one
  // short.
  const struct {
    const char* name;
    std::vector<std::string> extra;
    bool dropFirst;
  } cases[] = {{"an extra top-level entry", {"readme.txt"}, false},
               {"an entry climbing out", {"../x"}, false},
               {"a climb inside the layer folder", {"LayerPara/../../y"}, false},
               {"an absolute entry", {"/tmp/z"}, false},
               {"a name in other letter case", {"prefdev.ini"}, true},
               {"a missing file", {}, true}};
  for (const auto& c : cases) {
    // Dropping the first name removes PrefDev.ini, which the letter-case test then replaces with
    // its lower-case form.
    std::vector<std::string> names(good.begin() + (c.dropFirst ? 1 : 0), good.end());
    names.insert(names.end(), c.extra.begin(), c.extra.end());
    const fs::path zip = home / "bad.rar";
    fs::remove(zip);
    MakeZip(zip, names);
    // The archive holds "x" for this file, so an import that copied anything over it would show.
    Put(program / "PrefSys.ini", "mine");
    CSettingsArchive archive(program);
    // Wrong, not Failed, shows that the listing was refused before the extraction started.
    EXPECT_EQ(archive.Import(zip), CSettingsArchive::EImport::Wrong) << c.name;
    EXPECT_EQ(Slurp(program / "PrefSys.ini"), "mine") << c.name;
    EXPECT_FALSE(fs::exists(home / "x")) << c.name;
  }
}

TEST_F(SettingsArchive, ARealRarArchiveIsReadWithUnar) {
  // The folder has an entry of its own here. The lister's trailing slash is removed, so it is
  // checked as plain "LayerPara".
  const std::vector<std::string> good = {"PrefDev.ini=dev from rar", "PrefSys.ini=sys", "GlobalPara.ini=global",
                                         "FlyCutPara.ini=fly",         "LayerPara/",      "LayerPara/3.ini=p3",
                                         "data=db from rar"};
  const fs::path rar = home / "station.rar";
  MakeRar(rar, good);
  CSettingsArchive archive(program);
  // The signature decides, not the file name: exports are also called ".rar" in these tests but
  // hold ZIP data and go through the other archiver.
  ASSERT_TRUE(CSettingsArchive::IsRar(rar));
  std::vector<std::string> entries;
  ASSERT_TRUE(archive.List(rar, entries));
  EXPECT_TRUE(CSettingsArchive::EntriesAreRight(entries)) << entries.size();
  EXPECT_EQ(archive.Import(rar), CSettingsArchive::EImport::Done);
  EXPECT_EQ(Slurp(program / "PrefDev.ini"), "dev from rar");
  EXPECT_EQ(Slurp(program / "LayerPara" / "3.ini"), "p3");
  EXPECT_EQ(Slurp(program / "LayerPara" / "1.ini"), "[L]\nPower=10\n") << "layer files not in the archive stay";
  EXPECT_EQ(Slurp(program / "data"), "db from rar");

  // The same check guards a RAR archive: a climbing entry refuses it untouched.
  std::vector<std::string> hostile = good;
  // Added to an otherwise accepted set, so the climbing entry is the sole reason for the refusal.
  hostile.push_back("../x=evil");
  MakeRar(home / "hostile.rar", hostile);
  // The first import left "dev from rar" here; a new text makes a second overwrite visible.
  Put(program / "PrefDev.ini", "mine");
  EXPECT_EQ(archive.Import(home / "hostile.rar"), CSettingsArchive::EImport::Wrong);
  EXPECT_EQ(Slurp(program / "PrefDev.ini"), "mine");
  EXPECT_FALSE(fs::exists(home / "x"));
  // The file now holds four bytes, fewer than the six of the signature, so the read fails and the
  // answer is false.
  EXPECT_FALSE(CSettingsArchive::IsRar(program / "PrefDev.ini"));
}

TEST_F(SettingsArchive, ArchiverFailureIsNoSuccess) {
  // The archiver cannot be started, RunArchiver gives a nonzero result, and Export returns before
  // it touches the target.
  EXPECT_FALSE(CSettingsArchive(program, "no-such-archiver-7za").Export(home / "a.rar"));
  fs::remove(program / "GlobalPara.ini");
  // Staging stops at the file that cannot be copied, before the archiver is started.
  EXPECT_FALSE(CSettingsArchive(program).Export(home / "b.rar")) << "a missing settings file fails the archiver";
  // An archive that cannot be listed counts as Wrong; Failed is kept for errors after the check.
  EXPECT_EQ(CSettingsArchive(program).Import(home / "none.rar"), CSettingsArchive::EImport::Wrong);
  // An exit status is passed through as it is, while -1 marks a program that never started.
  EXPECT_EQ(RunArchiver({"false"}, {}), 1);
  EXPECT_EQ(RunArchiver({"no-such-program-here"}, {}), -1);
}

}  // namespace
