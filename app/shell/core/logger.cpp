#include "app/shell/core/logger.h"

#include <memory>

#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

std::mutex g_instanceLock;
std::unique_ptr<CLogger> g_instance;

// The sink takes at most this many characters of one message.
constexpr size_t kSinkBuffer = 2047;

}  // namespace

CLogger* CLogger::CreateInstance() {
  std::lock_guard<std::mutex> guard(g_instanceLock);
  g_instance.reset(new CLogger());
  return g_instance.get();
}

CLogger* CLogger::GetInstance() {
  {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (g_instance) return g_instance.get();
  }
  return CreateInstance();
}

void CLogger::DestroyInstance() {
  std::lock_guard<std::mutex> guard(g_instanceLock);
  if (g_instance && g_instance->m_file) std::fclose(g_instance->m_file);
  g_instance.reset();
}

const char* CLogger::LevelName(int level) {
  switch (level) {
    case INFO: return "INFO";
    case WARNING: return "WARNING";
    case ERROR: return "ERROR";
    case FATAL: return "FATAL";
    default: return "TEST";
  }
}

void CLogger::SetSink(ICustomOutputDest* sink) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_sink = sink;
  if (sink) {
    m_flags |= OUT_SINK;
  } else {
    m_flags &= ~uint32_t(OUT_SINK);
  }
}

bool CLogger::OpenFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  std::FILE* file = std::fopen(platform::MapPath(path).c_str(), "ab");
  if (!file) return false;
  if (m_file) std::fclose(m_file);
  m_file = file;
  m_filePath = path;
  m_flags = (m_flags == OUT_OFF ? 0u : m_flags) | OUT_FILE;
  return true;
}

void CLogger::CloseFile() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  m_filePath.clear();
  m_flags &= ~uint32_t(OUT_FILE);
}

int CLogger::WriteOut(const std::string& text) {
  int result = 0;
  if ((m_flags & OUT_FILE) && m_file) {
    // The program's own text files are GBK on disk.
    const std::string bytes = platform::Utf8ToGbkLossy(text);
    result = std::fputs(bytes.c_str(), m_file) >= 0 ? int(bytes.size()) : 0;
    std::fflush(m_file);
  }
  if (m_flags & OUT_STDOUT) {
    result = std::fputs(text.c_str(), stdout) >= 0 ? int(text.size()) : 0;
    std::fflush(stdout);
  }
  return result;
}

int CLogger::WriteV(int level, const char* format, va_list args) {
  m_lastLevel = level;
  std::string text = platform::VFormatC(format, args);
  if (m_sink && (m_flags & OUT_SINK)) m_sink->output(text.substr(0, kSinkBuffer), level);
  if (m_flags == OUT_OFF || level < m_minLevel) return 0;
  return WriteOut(text);
}

int CLogger::Write(int level, const char* format, ...) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  va_list args;
  va_start(args, format);
  int result = WriteV(level, format, args);
  va_end(args);
  return result;
}

int CLogger::WriteStampLocked(int level) {
  m_lastLevel = level;
  if (m_flags == OUT_OFF || (level < m_minLevel && !(m_flags & OUT_SINK))) return 0;
  auto t = platform::Clock::Current().LocalTime();
  std::string stamp = platform::FormatC("%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                                        t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return Write(level, "[%s][%s]", LevelName(level), stamp.c_str());
}

int CLogger::WriteStamp(int level) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return WriteStampLocked(level);
}

int CLogger::WriteLine(int level, const char* format, ...) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_lastLevel = level;
  if (m_flags == OUT_OFF || (level < m_minLevel && !(m_flags & OUT_SINK))) return 0;
  WriteStampLocked(level);
  va_list args;
  va_start(args, format);
  std::string text = platform::VFormatC(format, args);
  va_end(args);
  m_lastLevel = level;
  if (m_sink && (m_flags & OUT_SINK)) {
    // A cut message gets no line end: the sink sees exactly what fitted. The line end
    // needs one more place in the 2048-character buffer.
    if (text.size() < kSinkBuffer) {
      m_sink->output(text + "\n", level);
    } else {
      m_sink->output(text.substr(0, kSinkBuffer), level);
    }
  }
  if (!(m_flags & (OUT_FILE | OUT_STDOUT))) return 0;
  return WriteOut(text + "\n");
}

int CLogger::WriteText(const std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_lastLevel = 0;
  if (m_sink && (m_flags & OUT_SINK)) m_sink->output(text.substr(0, kSinkBuffer), 0);
  if (m_minLevel > 0 || m_flags == OUT_OFF) return 0;
  return WriteOut(text);
}

int CLogger::WriteParseBegin() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_lastLevel = 0;
  if (m_flags == OUT_OFF || (m_minLevel > 0 && !(m_flags & OUT_SINK))) return 0;
  WriteStampLocked(0);
  const std::string text = "Begin to parse gerber file...\n";
  if (m_sink && (m_flags & OUT_SINK)) m_sink->output(text, 0);
  return WriteOut(text);
}
