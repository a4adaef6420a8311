/*
 * Checks login, password change and user rights on a database built in a temporary directory. The
 * login tests pass texts to CLoginRules::Confirm and compare the end, message and icon of its
 * outcome; where stored data matters, they read or change the usr and uac tables directly with
 * SQL. The failure count belongs to the class, not to one CLoginRules object, so it lasts from
 * dialog to dialog and has to be reset before a test relies on it. The handler for the
 * missing-database notice is shared as well, so a test that sets one clears it before it ends.
 */
#include "app/factory/core/login_rules.h"

#include <gtest/gtest.h>

#include "app/factory/core/factory_test_util.h"
#include "app/factory/core/md5_digest.h"
#include "app/factory/core/user_rights.h"
#include "app/res/resource.h"

namespace {

using factory::test::MakeDeliveredDatabase;
using factory::test::Rows;
using factory::test::RunSql;
using factory::test::TempDir;
using End = CLoginRules::EEnd;
using Icon = CLoginRules::EIcon;

TEST(Md5DigestTest, KnownDigestsInUpperCaseHex) {
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"1234", "81DC9BDB52D04DC20036DBD8313ED055"},
  };
  // Md5HexDigest returns an optional, and an empty one equals no string, so a failure of the
  // crypto library fails the case too.
  for (const Case& c : cases) EXPECT_EQ(Md5HexDigest(c.text), c.digest) << c.text;
  // Bytes after a zero byte count too.
  EXPECT_NE(Md5HexDigest(std::string("a\0b", 3)), Md5HexDigest("a"));
}

class LoginTest : public ::testing::Test {
 protected:
  // Without the reset, failures left by an earlier test would count here, and a first wrong
  // password could already end with Cancel.
  void SetUp() override {
    CLoginRules::ResetFailureCount();
    MakeDeliveredDatabase(dir.Path());
  }
  // Takes the user name from the entry now selected, so the same helper works for each level and
  // interface language. The last two arguments, the new password and its repetition, stay empty
  // because a login changes nothing.
  CLoginRules::TOutcome LogIn(CLoginRules& rules, const std::string& password) {
    return rules.Confirm(rules.LevelNames()[static_cast<size_t>(rules.Entry())], password, "", "");
  }
  TempDir dir;
};

TEST_F(LoginTest, AdministratorLogsInWithTheDeliveredPassword) {
  CLoginRules rules(3, 1, dir.Path());
  EXPECT_EQ(rules.LevelNames(), (std::vector<std::string>{"管理员", "技术员", "操作员"}));
  // Entries count from 0 and levels from 1: level 3 opens at entry 2, and selecting entry 0 gives
  // level 1.
  EXPECT_EQ(rules.Entry(), 2);
  rules.SelectEntry(0);
  EXPECT_EQ(rules.Level(), 1);
  const auto outcome = LogIn(rules, "1234");
  EXPECT_EQ(outcome.end, End::Accept);
  EXPECT_EQ(outcome.messageId, 0);
}

// The delivered file holds no password of its own: the installer writes the digest
// of the initial-password setting, and the bare schema lets nobody in as administrator.
TEST(DeliveredDatabaseTest, InitialPasswordComesFromTheSetting) {
  // Each call is a new dialog with a fresh count, so the refusals checked one after another do not
  // add up.
  auto adminLogsIn = [](const std::filesystem::path& dir, const std::string& password) {
    CLoginRules::ResetFailureCount();
    CLoginRules rules(3, 1, dir);
    rules.SelectEntry(0);
    return rules.Confirm(rules.LevelNames()[0], password, "", "").end == End::Accept;
  };
  TempDir bare;
  RunSql(bare.Path(), factory::test::ReadFile(factory::test::SchemaScript()));
  EXPECT_FALSE(adminLogsIn(bare.Path(), "1234"));
  EXPECT_FALSE(adminLogsIn(bare.Path(), "unset"));

  TempDir site;
  // The script is found from the test data directory: its parent also holds "scripts".
  const std::filesystem::path installer =
      std::filesystem::path(CV_TESTDATA).parent_path() / "scripts" / "make-database";
  // The variable set in front of bash holds for this one command only. The single quotes keep the
  // blank in the password, and blanks in the paths, from splitting the words.
  const std::string command =
      "CORVANE_INITIAL_PASSWORD='s1te pass' bash '" + installer.string() + "' '" + site.Path().string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(adminLogsIn(site.Path(), "s1te pass"));
  EXPECT_FALSE(adminLogsIn(site.Path(), "1234"));
  const auto stored = Rows(site.Path(), "select PassWord from usr where usrid=1");
  // The row count is asserted first, because reading stored[0][0] from an empty result would be
  // undefined.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0][0], Md5HexDigest("s1te pass"));
}

TEST_F(LoginTest, ThreeWrongTriesCloseTheDialog) {
  CLoginRules rules(1, 3, dir.Path());
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const auto outcome = LogIn(rules, "wrong");
    EXPECT_EQ(outcome.end, End::Stay);
    EXPECT_EQ(outcome.messageId, IDS_LOGIN_WRONG_PASSWORD);
    EXPECT_EQ(outcome.text, "Wrong password");
    EXPECT_EQ(CLoginRules::FailureCount(), attempt);
  }
  // The third failure in a row gives Cancel instead of Stay and clears the count, which therefore
  // runs 1, 2, 0.
  EXPECT_EQ(LogIn(rules, "1235").end, End::Cancel);
  EXPECT_EQ(CLoginRules::FailureCount(), 0);
  // A new dialog starts again from zero; a right password resets the count.
  CLoginRules next(1, 3, dir.Path());
  EXPECT_EQ(LogIn(next, "x").end, End::Stay);
  EXPECT_EQ(LogIn(next, "1234").end, End::Accept);
  EXPECT_EQ(CLoginRules::FailureCount(), 0);
}

TEST_F(LoginTest, FailuresCountAcrossDialogs) {
  {
    CLoginRules first(2, 1, dir.Path());
    EXPECT_EQ(LogIn(first, "a").end, End::Stay);
    EXPECT_EQ(LogIn(first, "b").end, End::Stay);
  }  // closed with Cancel
  // The first dialog left the count at 2, so the first wrong password here is the third failure
  // and closes the dialog at once.
  CLoginRules second(2, 1, dir.Path());
  EXPECT_EQ(LogIn(second, "c").end, End::Cancel);
}

TEST_F(LoginTest, StoredValuesAndTheirMatches) {
  // Here usrid equals the login level, so each update prepares the row that the cases of the same
  // level log in to.
  RunSql(dir.Path(),
         "update usr set PassWord='81DC9BDB52D04DC20036DBD8313ED055trailing' where usrid=1;"
         "update usr set PassWord='81aaec388138a8a2b5d0e79943c660c6' where usrid=2;"
         "update usr set PassWord=NULL where usrid=3;");
  struct Case {
    int level;
    const char* password;
    End end;
  } cases[] = {
      {1, "1234", End::Accept},  // the first 32 characters are the digest
      {2, "1234", End::Stay},    // lower-case digests never match
      {3, "", End::Accept},      // no stored password: any password
      {3, "anything", End::Accept},
  };
  for (const Case& c : cases) {
    CLoginRules::ResetFailureCount();
    CLoginRules rules(c.level, 1, dir.Path());
    EXPECT_EQ(LogIn(rules, c.password).end, c.end) << c.level << " " << c.password;
  }
}

TEST_F(LoginTest, WithoutDatabaseEveryLoginEndsAsWrongUser) {
  TempDir none;
  RearmDatabaseMissingNotice();
  // A handler that does nothing takes the notice while the test runs; the empty one set at the end
  // removes it, so later tests do not inherit it.
  SetDatabaseMissingNotice([](int) {});
  CLoginRules rules(1, 1, none.Path());
  CLoginRules::ResetFailureCount();
  const auto outcome = LogIn(rules, "1234");
  // A missing user row ends the dialog on the first try. It is not a wrong password, so the
  // failure count stays at 0.
  EXPECT_EQ(outcome.end, End::Cancel);
  EXPECT_EQ(outcome.icon, Icon::Warning);
  EXPECT_EQ(outcome.messageId, IDS_LOGIN_NO_USER_ROW);
  EXPECT_EQ(CLoginRules::FailureCount(), 0);
  SetDatabaseMissingNotice({});
}

TEST_F(LoginTest, PasswordChange) {
  CLoginRules rules(2, 3, dir.Path());
  rules.SetModify(true);
  // The cases run in order on one database. The first three must leave the stored password alone,
  // since the fourth succeeds only while "1234" is still the old one.
  struct Case {
    const char* user;
    const char* old;
    const char* fresh;
    const char* confirm;
    int message;
    Icon icon;
  } cases[] = {
      {"", "1234", "new", "new", IDS_LOGIN_EMPTY_USER, Icon::Warning},
      {" Technician", "1234", "new", "other", IDS_LOGIN_PASSWORDS_DIFFER, Icon::Warning},
      {" Technician", "bad", "new", "new", IDS_LOGIN_CANNOT_MODIFY, Icon::Error},
      {" Technician", "1234", "it's \"new\"; --", "it's \"new\"; --", 0, Icon::Information},
  };
  for (const Case& c : cases) {
    const auto outcome = rules.Confirm(c.user, c.old, c.fresh, c.confirm);
    // Even a successful change keeps the dialog open; success shows in message 0 and the
    // Information icon.
    EXPECT_EQ(outcome.end, End::Stay) << c.fresh;
    EXPECT_EQ(outcome.messageId, c.message) << c.fresh;
    EXPECT_EQ(outcome.icon, c.icon) << c.fresh;
  }
  // The new password contains quotes and an SQL comment mark. Its digest must be in row 2, while
  // row 1 and the number of rows stay as they were.
  EXPECT_EQ(Rows(dir.Path(), "select PassWord from usr where usrid=2")[0][0], *Md5HexDigest("it's \"new\"; --"));
  EXPECT_EQ(Rows(dir.Path(), "select PassWord from usr where usrid=1")[0][0], *Md5HexDigest("1234"));
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from usr")[0][0], "3");

  rules.SetModify(false);
  // The same object goes back to plain login: the old password is now refused and the new one
  // accepted.
  EXPECT_EQ(LogIn(rules, "1234").end, End::Stay);
  EXPECT_EQ(LogIn(rules, "it's \"new\"; --").end, End::Accept);
}

TEST_F(LoginTest, LevelWithoutPasswordChangesWithAnEmptyOldOne) {
  CLoginRules rules(3, 1, dir.Path());
  rules.SetModify(true);
  // A login at a level without a password takes any text, but a change demands that the old
  // password be left empty: "x" is refused, "" is accepted.
  EXPECT_EQ(rules.Confirm("操作员", "x", "p", "p").messageId, IDS_LOGIN_CANNOT_MODIFY);
  EXPECT_EQ(rules.Confirm("操作员", "", "p", "p").text, "OK");
  EXPECT_EQ(Rows(dir.Path(), "select PassWord from usr where UserName='operator'")[0][0], *Md5HexDigest("p"));
}

class UserRightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDeliveredDatabase(dir.Path());
    // Each level gets one right of its own, so the cases would show a right that passes from one
    // level to another, such as level 1 being granted UAC_OPERATE.
    RunSql(dir.Path(), "delete from uac; insert into uac values(1,101),(2,200),(3,310);");
  }
  TempDir dir;
};

TEST_F(UserRightsTest, ARightHoldsOnlyWithItsRow) {
  CUserRights rights(dir.Path());
  // A new object starts at the administrator level until SetLevel is called.
  EXPECT_EQ(rights.Level(), USER_ADMIN);
  struct Case {
    int level;
    int right;
    bool granted;
  } cases[] = {
      {3, UAC_OPERATE, true},     {1, UAC_OPERATE, false},   {2, UAC_OPERATE, false}, {1, UAC_DEVICE_SETUP, true},
      {3, UAC_ERASE_DATA, false}, {2, UAC_ERASE_DATA, true}, {4, UAC_OPERATE, false},
  };
  for (const Case& c : cases) {
    rights.SetLevel(c.level);
    EXPECT_EQ(rights.HasRight(c.right), c.granted) << c.level << "/" << c.right;
  }
  RunSql(dir.Path(), "insert into uac values(3,200)");  // the operator may now erase data
  // The loop ended at level 4, so the level has to be set back to 3. The row just inserted then
  // counts for the existing object.
  rights.SetLevel(3);
  EXPECT_TRUE(rights.HasRight(UAC_ERASE_DATA));
}

TEST_F(UserRightsTest, WithoutDatabaseEveryRightIsRefused) {
  TempDir none;
  RearmDatabaseMissingNotice();
  SetDatabaseMissingNotice([](int) {});
  CUserRights rights(none.Path());
  EXPECT_FALSE(rights.HasDatabase());
  for (int level : {1, 2, 3}) {
    rights.SetLevel(level);
    for (int right : {UAC_DEVICE_SETUP, UAC_ERASE_DATA, UAC_OPERATE}) EXPECT_FALSE(rights.HasRight(right));
  }
  SetDatabaseMissingNotice({});
}

TEST_F(UserRightsTest, RightsHoldTheConnectionForTheirLife) {
  {
    // The inner block ends the object's life before the second check: one reference while it
    // exists, none after its destructor.
    CUserRights rights(dir.Path());
    EXPECT_EQ(SharedDatabaseReferences(dir / "data"), 1);
  }
  EXPECT_EQ(SharedDatabaseReferences(dir / "data"), 0);
}

}  // namespace
