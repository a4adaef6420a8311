#include "app/camfiles/line_file.h"

#include <algorithm>
#include <cstring>

#include "platform/core/file_replace.h"
#include "platform/core/text.h"

namespace camfiles {

namespace {
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

std::string FromFileText(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
  return platform::GbkToUtf8Lossy(gbk);
}

void AssignFromFileText(std::string& out, std::string_view gbk) {
  if (IsAscii(gbk)) {
    out.assign(gbk);
  } else {
    out = platform::GbkToUtf8Lossy(gbk);
  }
}

std::string ToFileText(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return platform::Utf8ToGbkLossy(utf8);
}

}  // namespace camfiles

namespace {
// Big reads keep a 10 MB Gerber file from costing one call per character.
constexpr size_t kReadChunk = 64 * 1024;
}  // namespace

CStdFile::CStdFile(std::string fileName, int mode) : m_strFileName(std::move(fileName)), m_nMode(mode) {}

CStdFile::~CStdFile() { Close(); }

int CStdFile::Open() {
  if (m_pFile || m_pReplacement) return 1;
  m_bEnded = false;
  m_bWriteFailed = false;
  m_buffer.clear();
  m_nPos = 0;
  if (m_nMode == WRITE) {
    auto file = std::make_unique<platform::FileReplacement>(m_strFileName);
    if (!file->Open()) return 0;
    m_pReplacement = std::move(file);
    return 1;
  }
  m_pFile = std::fopen(m_strFileName.c_str(), m_nMode == APPEND ? "ab" : "rb");
  return m_pFile ? 1 : 0;
}

int CStdFile::NextByte() {
  if (m_nPos >= m_buffer.size()) {
    if (!m_pFile || m_bEnded) return -1;
    m_buffer.resize(kReadChunk);
    size_t got = std::fread(m_buffer.data(), 1, kReadChunk, m_pFile);
    m_buffer.resize(got);
    m_nPos = 0;
    if (got == 0) {
      m_bEnded = true;
      return -1;
    }
  }
  return static_cast<unsigned char>(m_buffer[m_nPos++]);
}

int CStdFile::ReadLine(std::string& line) {
  // The line is appended to the text given: the callers empty it first.
  const size_t start = line.size();
  if (!m_pFile || m_nMode != READ) return 0;
  // The bytes up to the next line end or end byte are taken from the buffer at once;
  // a big file is mostly such runs.
  auto ordinary = [](char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    return c != '\r' && c != '\n' && c != 0 && c != 0xFF;
  };
  while (!m_bEnded) {
    if (m_nPos >= m_buffer.size()) {
      if (NextByte() < 0) break;  // refills the buffer; at the end it marks the data ended
      --m_nPos;                   // the byte it took is read below
    }
    const auto begin = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_nPos);
    const auto run = std::find_if_not(begin, m_buffer.end(), ordinary);
    line.append(begin, run);
    m_nPos += static_cast<size_t>(run - begin);
    if (run == m_buffer.end()) continue;
    const unsigned char c = static_cast<unsigned char>(*run);
    ++m_nPos;
    if (c == 0 || c == 0xFF) {
      // A 0 or 0xFF byte ends the data like the end of the file.
      m_bEnded = true;
      break;
    }
    if (line.size() > start) break;  // a line end; empty lines are skipped
  }
  if (line.size() == start) return 0;
  const std::string_view read = std::string_view(line).substr(start);
  if (!camfiles::IsAscii(read)) line.replace(start, std::string::npos, camfiles::FromFileText(read));
  return 1;
}

int CStdFile::WriteString(std::string_view text) {
  if ((!m_pFile && !m_pReplacement) || m_nMode == READ || text.empty()) return 0;
  std::string bytes = camfiles::ToFileText(text);
  const bool written = m_pReplacement ? m_pReplacement->Write(bytes)
                                      : std::fwrite(bytes.data(), 1, bytes.size(), m_pFile) == bytes.size();
  if (!written) {
    m_bWriteFailed = true;
    return 0;
  }
  return 1;
}

int CStdFile::Close() {
  if (m_pReplacement) {
    // A file with a failed write is not put in place of the old one.
    if (m_bWriteFailed) {
      m_pReplacement->Discard();
    } else if (!m_pReplacement->Commit()) {
      m_bWriteFailed = true;
    }
    m_pReplacement.reset();
  }
  if (!m_pFile) return m_bWriteFailed ? 0 : 1;
  if (std::fclose(m_pFile) != 0 && m_nMode != READ) m_bWriteFailed = true;
  m_pFile = nullptr;
  return m_bWriteFailed ? 0 : 1;
}

CMemoryFile::CMemoryFile(std::string& buffer, std::string fileName)
    : m_buffer(buffer), m_strFileName(std::move(fileName)) {}

size_t CMemoryFile::NextEnd(char c, TNextEnd& next) const {
  const size_t size = m_buffer.size();
  if (next.limit != size || next.pos < m_nPos) {
    const void* hit = std::memchr(m_buffer.data() + m_nPos, c, size - m_nPos);
    next.pos = hit ? static_cast<size_t>(static_cast<const char*>(hit) - m_buffer.data()) : size;
    next.limit = size;
  }
  return next.pos;
}

int CMemoryFile::ReadLine(std::string& line) {
  line.clear();
  if (m_nPos >= m_buffer.size()) return 0;
  const size_t end = std::min(NextEnd('\r', m_nextCr), NextEnd('\n', m_nextLf));
  camfiles::AssignFromFileText(line, std::string_view(m_buffer).substr(m_nPos, end - m_nPos));
  m_nPos = end;
  if (m_nPos < m_buffer.size()) {
    // CR LF is one line end; a lone CR or LF is one too.
    if (m_buffer[m_nPos] == '\r' && m_nPos + 1 < m_buffer.size() && m_buffer[m_nPos + 1] == '\n') ++m_nPos;
    ++m_nPos;
  }
  return 1;
}

int CMemoryFile::WriteString(std::string_view text) {
  if (text.empty()) return 0;
  m_buffer += camfiles::ToFileText(text);
  return 1;
}
