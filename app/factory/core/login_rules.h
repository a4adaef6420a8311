#pragma once
// The rules of the login dialog: choosing a user level, checking its password against
// the MD5 digest stored in the user table, and changing it. Passwords are only
// digested and compared here; they are never logged, shown or kept.

#include <filesystem>
#include <string>
#include <vector>

#include "app/factory/core/sqlite_table.h"

class CLoginRules {
 public:
  enum class EEnd { Stay, Accept, Cancel };
  enum class EIcon { None, Information, Warning, Error };

  /// What the dialog does after its default button: a message to show (string id,
  /// or a plain text when the id is 0) and whether it stays open or closes.
  struct TOutcome {
    EEnd end = EEnd::Stay;
    EIcon icon = EIcon::None;
    int messageId = 0;
    std::string text;
  };

  /// initialLevel: the level selected at start (1 to 3); language: the interface
  /// language of the level names; dir: the database folder (empty: the program's).
  CLoginRules(int initialLevel, int language, const std::filesystem::path& dir = {});

  /// The three level names in the interface language, administrator first.
  std::vector<std::string> LevelNames() const;
  int Level() const { return level_; }
  /// The list entry chosen (0-based) becomes the level.
  void SelectEntry(int index) { level_ = index + 1; }
  /// Entry index of the level.
  int Entry() const { return level_ - 1; }

  /// The "change password" box; the new-password fields are enabled with it.
  void SetModify(bool modify) { modify_ = modify; }
  bool Modify() const { return modify_; }

  /// The default button. With Modify set the password is changed (the dialog stays
  /// open); otherwise the password of the level is checked.
  TOutcome Confirm(const std::string& userText, const std::string& password, const std::string& newPassword,
                   const std::string& confirmation);

  /// Wrong tries in a row, shared by every login dialog of the run.
  static int FailureCount();
  static void ResetFailureCount();

  /// The user table's name for a level: "admin", "technician", else "operator".
  static const char* UserName(int level);

 private:
  TOutcome LogIn(const std::string& password);
  TOutcome ChangePassword(const std::string& userText, const std::string& oldPassword, const std::string& newPassword,
                          const std::string& confirmation);

  int level_;
  int language_;
  bool modify_ = false;
  CSqliteTable usr_;
};
