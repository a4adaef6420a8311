/*
 * Takes the next job's name from the exchange file and resolves it to an existing file in the job
 * folder. The name is cut out of the raw bytes, checked to be plain, and only then joined to the
 * folder.
 */
#include "app/process/line_exchange_file.h"

#include <fstream>
#include <iterator>

std::string ExchangeJobName(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  std::string name;
  for (; i < bytes.size(); ++i) {
    // Where char is signed, a 0xFF byte would compare as -1 and miss the end test, so it is
    // widened as unsigned.
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' || c == '\n' || c == 0 || c == 0xFF) break;
    name.push_back(static_cast<char>(c));
  }
  return name;
}

bool IsPlainJobName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Separators of either system and a drive colon would leave the job folder.
  return name.find_first_of("/\\:") == std::string::npos;
}

EExchangeResult ReadExchangeFile(const std::filesystem::path& exchangeFile, const std::filesystem::path& jobFolder,
                                 std::filesystem::path* jobPath) {
  std::error_code ec;
  if (!std::filesystem::exists(exchangeFile, ec)) return kExchangeNoFile;
  std::string bytes;
  {
    std::ifstream in(exchangeFile, std::ios::binary);
    if (!in) return kExchangeUnreadable;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Removed before the name is judged, so a bad name is consumed too and not read again.
  std::filesystem::remove(exchangeFile, ec);
  const std::string name = ExchangeJobName(bytes);
  if (!IsPlainJobName(name)) return kExchangeNoJob;
  const std::filesystem::path path = jobFolder / name;
  if (!std::filesystem::is_regular_file(path, ec)) return kExchangeNoJob;
  if (jobPath) *jobPath = path;
  return kExchangeOpened;
}
