/*
 * Checks or changes the password of one user level against the digest stored in the table "usr".
 * Confirm is the way in and follows the modify flag to LogIn or ChangePassword; both digest the
 * typed text and compare it with the stored value, and both answer with an outcome for the dialog
 * to carry out. Only the log-in path counts failures, in a counter outside the object, so the
 * count carries over from one dialog to the next.
 */
#include "app/factory/core/login_rules.h"

#include <atomic>
#include <optional>

#include "app/factory/core/md5_digest.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"

namespace {

std::atomic<int> g_failures{0};

// Three wrong passwords in a row close the dialog.
constexpr int kMaxFailures = 3;
// The digest covers at most this many bytes of a typed password.
constexpr size_t kMaxPassword = 1023;
// An MD5 digest has 16 bytes, which makes 32 hex digits.
constexpr size_t kDigestLength = 32;

std::optional<std::string> Digest(const std::string& password) {
  return Md5HexDigest(std::string_view(password).substr(0, kMaxPassword));
}

bool MatchesDigest(const std::string& stored, const std::string& digest) {
  // Only the first 32 characters of the stored value count, so it may be longer, but a shorter one
  // never matches. The comparison is exact, so the stored digits need the same letter case as
  // those of Md5HexDigest.
  return stored.size() >= kDigestLength && digest.size() == kDigestLength &&
         stored.compare(0, kDigestLength, digest) == 0;
}

CLoginRules::TOutcome Message(CLoginRules::EEnd end, CLoginRules::EIcon icon, int id, int language) {
  return {end, icon, id, res::LoadText(id, language)};
}

}  // namespace

CLoginRules::CLoginRules(int initialLevel, int language, const std::filesystem::path& dir)
    : level_(initialLevel), language_(language), usr_(dir) {
  usr_.Open("usr");
}

std::vector<std::string> CLoginRules::LevelNames() const {
  // The order is fixed by SelectEntry and Entry: entry 0 is level 1, entry 1 level 2 and entry 2
  // level 3.
  return {res::SelectLangText(language_, "管理员", "Administrant", "管理員"),
          res::SelectLangText(language_, "技术员", " Technician", "技術員"),
          res::SelectLangText(language_, "操作员", "Operator", "操作員")};
}

// These names are keys for the update in ChangePassword, so they do not follow the interface
// language as LevelNames does.
const char* CLoginRules::UserName(int level) {
  if (level == 1) return "admin";
  if (level == 2) return "technician";
  return "operator";
}

int CLoginRules::FailureCount() { return g_failures.load(); }
void CLoginRules::ResetFailureCount() { g_failures.store(0); }

CLoginRules::TOutcome CLoginRules::Confirm(const std::string& userText, const std::string& password,
                                           const std::string& newPassword, const std::string& confirmation) {
  if (modify_) return ChangePassword(userText, password, newPassword, confirmation);
  return LogIn(password);
}

CLoginRules::TOutcome CLoginRules::LogIn(const std::string& password) {
  std::string userName;
  // The level serves as the row number in the table. The name itself is not used further; reading
  // it shows whether the row exists.
  if (!usr_.GetCellText(level_, userName)) {
    g_failures.store(0);
    return Message(EEnd::Cancel, EIcon::Warning, IDS_LOGIN_NO_USER_ROW, language_);
  }
  const std::optional<std::string> digest = Digest(password);
  std::string stored;
  // read tells an empty stored value from one that could not be read; only the first lets any
  // password in.
  const bool read = usr_.GetCellBlob(level_, stored);
  // A level without a stored password takes any password.
  if (digest && (MatchesDigest(stored, *digest) || (read && stored.empty()))) {
    g_failures.store(0);
    return {EEnd::Accept, EIcon::None, 0, {}};
  }
  // fetch_add returns the count before this failure: 0 and 1 keep the dialog open, and 2 makes
  // this the third, which closes it.
  if (g_failures.fetch_add(1) + 1 >= kMaxFailures) {
    g_failures.store(0);
    return Message(EEnd::Cancel, EIcon::Warning, IDS_LOGIN_WRONG_PASSWORD, language_);
  }
  return Message(EEnd::Stay, EIcon::Warning, IDS_LOGIN_WRONG_PASSWORD, language_);
}

CLoginRules::TOutcome CLoginRules::ChangePassword(const std::string& userText, const std::string& oldPassword,
                                                  const std::string& newPassword, const std::string& confirmation) {
  if (userText.empty()) return Message(EEnd::Stay, EIcon::Warning, IDS_LOGIN_EMPTY_USER, language_);
  if (newPassword != confirmation) return Message(EEnd::Stay, EIcon::Warning, IDS_LOGIN_PASSWORDS_DIFFER, language_);
  // One outcome serves every refusal below, so a failed read, a wrong old password and a failed
  // update look the same to the user.
  const TOutcome refused = Message(EEnd::Stay, EIcon::Error, IDS_LOGIN_CANNOT_MODIFY, language_);
  std::string userName, stored;
  if (!usr_.GetCellText(level_, userName) || !usr_.GetCellBlob(level_, stored)) return refused;
  const std::optional<std::string> oldDigest = Digest(oldPassword);
  if (!oldDigest) return refused;
  // With nothing stored, the old password must be left empty here, whereas LogIn accepts any text.
  const bool oldRight = (stored.empty() && oldPassword.empty()) || MatchesDigest(stored, *oldDigest);
  if (!oldRight) return refused;
  const std::optional<std::string> newDigest = Digest(newPassword);
  if (!newDigest) return {};
  // The values fill the question marks in order, digest first and user name second. The table name
  // is joined into the text because SQL cannot bind an identifier.
  const SqlValue values[] = {*newDigest, std::string(UserName(level_))};
  if (!usr_.Execute("update " + usr_.Name() + " set PassWord = ? where UserName = ?", values)) return refused;
  return {EEnd::Stay, EIcon::Information, 0, "OK"};
}
