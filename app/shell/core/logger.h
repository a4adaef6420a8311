#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

/// Where the logger hands its lines in the running program (the output pane).
class ICustomOutputDest {
 public:
  virtual ~ICustomOutputDest() = default;
  virtual void output(const std::string& text, int level) = 0;
  /// False when every text of the level would be dropped: the logger then need not
  /// format it for this sink.
  virtual bool TakesLevel(int /*level*/) const { return true; }
};

/// The program-wide logger: one instance, created on first use. Levels 0 TEST,
/// 1 INFO, 2 WARNING, 3 ERROR, 4 FATAL. Formats printf-style (UTF-8, '.' as the
/// decimal separator whatever the locale) and hands each message to the sink
/// (flag 8), standard output (flag 2) and an optional file (flag 4). A message that
/// no output takes is not formatted. Standard output and the file are flushed at every
/// WARNING or worse; lower levels wait in the streams' buffers until then, until the
/// oldest waiting line is a second old, until Flush or the logger's end.
class CLogger {
 public:
  enum Level { TEST = 0, INFO = 1, WARNING = 2, ERROR = 3, FATAL = 4 };
  enum Flags : uint32_t { OUT_OFF = 1, OUT_STDOUT = 2, OUT_FILE = 4, OUT_SINK = 8 };

  ~CLogger();
  CLogger(const CLogger&) = delete;
  CLogger& operator=(const CLogger&) = delete;

  static CLogger* CreateInstance();
  static CLogger* GetInstance();
  /// Ends the instance; the next call creates a fresh one with standard output only.
  static void DestroyInstance();

  int Write(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  int WriteLine(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  int WriteStamp(int level);
  int WriteText(const std::string& text);
  int WriteParseBegin();
  /// Whether a message of the level would reach the sink, standard output or the file
  /// now. A reader that writes a line per record asks once instead of locking per line.
  bool Takes(int level);
  /// Writes out what standard output and the file hold in their buffers.
  void Flush();

  void SetSink(ICustomOutputDest* sink);  // also switches the sink flag on or off
  /// Opens (appending, created when missing) the file output and switches flag 4 on.
  /// The path is a stored path, mapped at the call; text goes to the file in GBK.
  /// False, with the file output unchanged, when the file cannot be opened.
  bool OpenFile(const std::string& path);
  /// Closes the file output and switches flag 4 off.
  void CloseFile();
  const std::string& FilePath() const { return m_filePath; }
  void SetOutputFlags(uint32_t flags) { m_flags = flags; }
  uint32_t OutputFlags() const { return m_flags; }
  void SetMinLevel(int level) { m_minLevel = level; }
  int LastLevel() const { return m_lastLevel; }

  /// The minimum level a new instance starts with: CORVANE_LOG_LEVEL (0 to 5) when set
  /// to one, else 1 (INFO).
  static int MinLevelSetting();
  /// The level's name in headers: INFO, WARNING, ERROR, FATAL, else TEST.
  static const char* LevelName(int level);

 private:
  CLogger() = default;
  int WriteV(int level, const char* format, va_list args);
  int WriteStampLocked(int level);
  /// Write's outputs for a formatted message.
  int Emit(int level, const std::string& text);
  void ToSink(const std::string& text, int level);
  bool SinkTakes(int level) const;
  /// Standard output or the file takes messages of the level.
  bool OutputsTake(int level) const;
  int WriteOut(const std::string& text, int level);
  void FlushLocked();
  /// The local time of the header, "YYYY/MM/DD hh:mm:ss".
  const std::string& StampTime();

  static constexpr uint64_t kFlushAfterMs = 1000;

  int m_minLevel = 0;
  int m_lastLevel = 0;
  uint32_t m_flags = OUT_STDOUT;
  std::string m_filePath;
  std::FILE* m_file = nullptr;
  ICustomOutputDest* m_sink = nullptr;
  // Lines below WARNING written since the last flush, and the tick of the oldest.
  bool m_bWaiting = false;
  uint64_t m_waitingSinceTick = 0;
  std::string m_stampText;
  // Formatting buffers kept from one message to the next (under the lock). A sink that
  // logs in turn formats into a buffer of its own.
  std::string m_text;
  std::string m_header;
  bool m_bTextInUse = false;
  bool m_bHeaderInUse = false;
  struct TTextBuffer {
    TTextBuffer(std::string& shared, bool& inUse) : busy(inUse ? nullptr : &inUse), text(busy ? shared : own) {
      if (busy) *busy = true;
    }
    ~TTextBuffer() {
      if (busy) *busy = false;
    }
    bool* busy;
    std::string own;
    std::string& text;
  };
  const void* m_stampClock = nullptr;
  uint64_t m_stampUntilTick = 0;
  // One call at a time: the formatting buffer and the last level are shared by the
  // UI thread and every worker.
  std::recursive_mutex m_lock;
};
