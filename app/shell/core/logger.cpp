#include "app/shell/core/logger.h"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <locale.h>
#include <memory>

#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

std::mutex g_instanceLock;
std::unique_ptr<CLogger> g_instance;
// The instance for look-ups without the lock: every log line asks for it, from every
// thread. Set and cleared under the lock.
std::atomic<CLogger*> g_current{nullptr};

// The sink takes at most this many characters of one message.
constexpr size_t kSinkBuffer = 2047;

// printf into `out`, reusing its room, with '.' as the decimal separator whatever the
// user's locale (uselocale is per thread, so other threads keep theirs).
void FormatInto(std::string& out, const char* format, va_list args) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  out.clear();
  if (!format) return;
  const locale_t previous = uselocale(c);
  if (out.capacity() < 256) out.reserve(256);
  out.resize(out.capacity());
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(out.data(), out.size() + 1, format, copy);
  va_end(copy);
  if (needed < 0) {
    out.clear();
  } else if (static_cast<size_t>(needed) <= out.size()) {
    out.resize(static_cast<size_t>(needed));
  } else {
    out.resize(static_cast<size_t>(needed));
    va_copy(copy, args);
    std::vsnprintf(out.data(), out.size() + 1, format, copy);
    va_end(copy);
  }
  uselocale(previous);
}

// The length a message that carried raw bytes is cut to, once escaped.
constexpr size_t kEscapedMessageLimit = 240;

// Length of the valid UTF-8 sequence at text[i], 0 when there is none.
size_t Utf8SequenceAt(const std::string& text, size_t i) {
  const auto byte = [&text](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  size_t n = 0;
  if (b >= 0xC2 && b <= 0xDF) n = 2;
  else if (b >= 0xE0 && b <= 0xEF) n = 3;
  else if (b >= 0xF0 && b <= 0xF4) n = 4;
  else return 0;
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // Overlong forms, surrogates and values past U+10FFFF are not text either.
  if (b == 0xE0 && byte(i + 1) < 0xA0) return 0;
  if (b == 0xED && byte(i + 1) > 0x9F) return 0;
  if (b == 0xF0 && byte(i + 1) < 0x90) return 0;
  if (b == 0xF4 && byte(i + 1) > 0x8F) return 0;
  return n;
}

// A message may quote what a file holds, and a file read as the wrong kind holds raw
// bytes: control characters and bytes that are no UTF-8 are written as \xNN, and such
// a message is cut short, so the log and the output window stay readable.
void EscapeRawBytes(std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      ++i;
    } else if (b == '\n' || b == '\r' || b == '\t') {
      ++i;
    } else if (const size_t n = b >= 0x80 ? Utf8SequenceAt(text, i) : 0) {
      i += n;
    } else {
      break;
    }
  }
  if (i == text.size()) return;
  std::string out = text.substr(0, i);
  const size_t total = text.size();
  while (i < text.size() && out.size() < kEscapedMessageLimit) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    const size_t n = b >= 0x80 ? Utf8SequenceAt(text, i) : 0;
    if (n) {
      out.append(text, i, n);
      i += n;
    } else if ((b >= 0x20 && b < 0x7F) || b == '\n' || b == '\t') {
      out += static_cast<char>(b);
      ++i;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      out += escaped;
      ++i;
    }
  }
  if (i < total) out += platform::FormatC(" ... (%zu bytes more)", total - i);
  text.swap(out);
}

}  // namespace

CLogger* CLogger::CreateInstance() {
  std::lock_guard<std::mutex> guard(g_instanceLock);
  g_current.store(nullptr, std::memory_order_release);
  g_instance.reset(new CLogger());
  g_instance->m_minLevel = MinLevelSetting();
  g_current.store(g_instance.get(), std::memory_order_release);
  return g_instance.get();
}

CLogger* CLogger::GetInstance() {
  if (CLogger* current = g_current.load(std::memory_order_acquire)) return current;
  std::lock_guard<std::mutex> guard(g_instanceLock);
  // Made here under the same lock: two threads asking first must not each make one,
  // the second replacing the instance the first is already writing to.
  if (!g_instance) {
    g_instance.reset(new CLogger());
    g_instance->m_minLevel = MinLevelSetting();
    g_current.store(g_instance.get(), std::memory_order_release);
  }
  return g_instance.get();
}

void CLogger::DestroyInstance() {
  std::lock_guard<std::mutex> guard(g_instanceLock);
  g_current.store(nullptr, std::memory_order_release);
  if (g_instance) g_instance->FlushLocked();
  if (g_instance && g_instance->m_file) std::fclose(g_instance->m_file);
  g_instance.reset();
}

int CLogger::MinLevelSetting() {
  // CORVANE_LOG_LEVEL: the lowest level written to standard output and the file; INFO
  // unless set, because TEST lines are a developer's trace (a Gerber read writes one per
  // block, a hundred megabytes for a large board). The sink is not filtered by it.
  const char* text = std::getenv("CORVANE_LOG_LEVEL");
  if (!text || !*text) return INFO;
  char* end = nullptr;
  const long level = std::strtol(text, &end, 10);
  if (*end != '\0' || level < TEST || level > FATAL + 1) return INFO;
  return static_cast<int>(level);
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
  FlushLocked();
  if (m_file) std::fclose(m_file);
  m_file = file;
  m_filePath = path;
  m_flags = (m_flags == OUT_OFF ? 0u : m_flags) | OUT_FILE;
  return true;
}

void CLogger::CloseFile() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  FlushLocked();
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  m_filePath.clear();
  m_flags &= ~uint32_t(OUT_FILE);
}

CLogger::~CLogger() { FlushLocked(); }

void CLogger::Flush() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  FlushLocked();
}

void CLogger::FlushLocked() {
  if (m_file) std::fflush(m_file);
  std::fflush(stdout);
  m_bWaiting = false;
}

int CLogger::WriteOut(const std::string& text, int level) {
  int result = 0;
  if ((m_flags & OUT_FILE) && m_file) {
    // The program's own text files are GBK on disk.
    const std::string bytes = platform::Utf8ToGbkLossy(text);
    result = std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size() ? int(bytes.size()) : 0;
  }
  if (m_flags & OUT_STDOUT) {
    result = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? int(text.size()) : 0;
  }
  // A warning or worse is flushed at once, with everything before it; lower levels wait
  // in the streams' buffers (a flush per line made a Gerber read with its per-block lines
  // several times slower) until a warning, until the oldest waiting line is a second
  // old, or until Flush.
  const uint64_t now = platform::Clock::Current().TickMs();
  if (!m_bWaiting) m_waitingSinceTick = now;
  m_bWaiting = true;
  if (level >= WARNING || now - m_waitingSinceTick >= kFlushAfterMs) FlushLocked();
  return result;
}

void CLogger::ToSink(const std::string& text, int level) {
  // The sink takes the text as it is; only a longer one is cut (a copy).
  if (text.size() <= kSinkBuffer) {
    m_sink->output(text, level);
  } else {
    m_sink->output(text.substr(0, kSinkBuffer), level);
  }
}

bool CLogger::SinkTakes(int level) const { return m_sink && (m_flags & OUT_SINK) && m_sink->TakesLevel(level); }

bool CLogger::OutputsTake(int level) const {
  return m_flags != OUT_OFF && level >= m_minLevel && (m_flags & (OUT_FILE | OUT_STDOUT));
}

int CLogger::Emit(int level, const std::string& text) {
  m_lastLevel = level;
  if (SinkTakes(level)) ToSink(text, level);
  if (m_flags == OUT_OFF || level < m_minLevel) return 0;
  return WriteOut(text, level);
}

int CLogger::WriteV(int level, const char* format, va_list args) {
  m_lastLevel = level;
  // Nothing takes the message: it is not formatted.
  if (!SinkTakes(level) && !OutputsTake(level)) return 0;
  TTextBuffer buffer(m_text, m_bTextInUse);
  FormatInto(buffer.text, format, args);
  EscapeRawBytes(buffer.text);
  return Emit(level, buffer.text);
}

int CLogger::Write(int level, const char* format, ...) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  va_list args;
  va_start(args, format);
  int result = WriteV(level, format, args);
  va_end(args);
  return result;
}

const std::string& CLogger::StampTime() {
  platform::Clock& clock = platform::Clock::Current();
  // The real clock's text is kept until its second ends: local time costs more than
  // the rest of a line. A test clock may be set to any time, so it is read each time.
  const uint64_t tick = clock.TickMs();
  if (clock.IsVirtual() || m_stampClock != &clock || tick >= m_stampUntilTick) {
    const platform::LocalDateTime t = clock.LocalTimeMs();
    m_stampText = platform::FormatC("%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                                    t.second);
    m_stampClock = &clock;
    m_stampUntilTick = tick + static_cast<uint64_t>(1000 - std::clamp(t.millisecond, 0, 999));
  }
  return m_stampText;
}

int CLogger::WriteStampLocked(int level) {
  m_lastLevel = level;
  if (!SinkTakes(level) && !OutputsTake(level)) return 0;
  const std::string& time = StampTime();
  TTextBuffer buffer(m_header, m_bHeaderInUse);
  std::string& header = buffer.text;
  header.clear();
  header += '[';
  header += LevelName(level);
  header += "][";
  header += time;
  header += ']';
  return Emit(level, header);
}

int CLogger::WriteStamp(int level) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return WriteStampLocked(level);
}

int CLogger::WriteLine(int level, const char* format, ...) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_lastLevel = level;
  // The minimum level holds for standard output and the file whether a sink is set or
  // not; a message that neither they nor the sink take is not formatted.
  const bool sink = SinkTakes(level);
  const bool outputs = OutputsTake(level);
  if (!sink && !outputs) return 0;
  WriteStampLocked(level);
  va_list args;
  va_start(args, format);
  TTextBuffer buffer(m_text, m_bTextInUse);
  FormatInto(buffer.text, format, args);
  va_end(args);
  EscapeRawBytes(buffer.text);
  m_lastLevel = level;
  std::string& text = buffer.text;
  const size_t length = text.size();
  text += '\n';
  if (sink) {
    // A cut message gets no line end: the sink sees exactly what fitted. The line end
    // needs one more place in the 2048-character buffer.
    if (length < kSinkBuffer) {
      m_sink->output(text, level);
    } else {
      m_sink->output(text.substr(0, kSinkBuffer), level);
    }
  }
  if (!outputs) return 0;
  return WriteOut(text, level);
}

int CLogger::WriteText(const std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_lastLevel = 0;
  if (SinkTakes(0)) ToSink(text, 0);
  if (m_minLevel > 0 || m_flags == OUT_OFF) return 0;
  return WriteOut(text, 0);
}

bool CLogger::Takes(int level) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return SinkTakes(level) || OutputsTake(level);
}

int CLogger::WriteParseBegin() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_lastLevel = 0;
  const bool sink = SinkTakes(0);
  if (!sink && !OutputsTake(0)) return 0;
  WriteStampLocked(0);
  const std::string text = "Begin to parse gerber file...\n";
  if (sink) m_sink->output(text, 0);
  if (!OutputsTake(0)) return 0;
  return WriteOut(text, 0);
}
