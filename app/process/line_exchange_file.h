#pragma once
// The automated line's data-exchange file: the line's own software writes the name of
// the next panel's job into it, and the program opens that job from its job folder.

#include <filesystem>
#include <string>

/// The result of reading the data-exchange file.
enum EExchangeResult {
  kExchangeOpened = 0,     ///< the named job exists and is to be opened
  kExchangeUnreadable = 1, ///< the file could not be read
  kExchangeNoFile = 2,     ///< no exchange file: the loaded job stays
  kExchangeNoJob = 3,      ///< the named job is not in the job folder (or is not a plain name)
};

/// The job name of an exchange file's bytes: line breaks before it are skipped; it ends
/// at a line break, a zero byte, a byte 0xFF or the end.
std::string ExchangeJobName(const std::string& bytes);

/// A job name stays a plain file name inside the job folder: no separators, no drive,
/// no "." or "..", not empty.
bool IsPlainJobName(const std::string& name);

/// Reads and deletes the exchange file and finds its job in the folder. jobPath gets
/// the job's path when the result is kExchangeOpened.
EExchangeResult ReadExchangeFile(const std::filesystem::path& exchangeFile, const std::filesystem::path& jobFolder,
                                 std::filesystem::path* jobPath);
