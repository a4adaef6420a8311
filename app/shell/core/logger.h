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
};

/// The program-wide logger: one instance, created on first use. Levels 0 TEST,
/// 1 INFO, 2 WARNING, 3 ERROR, 4 FATAL. Formats printf-style (UTF-8, '.' as the
/// decimal separator whatever the locale) and hands each message to the sink
/// (flag 8), standard output (flag 2) and an optional file (flag 4).
class CLogger {
 public:
  enum Level { TEST = 0, INFO = 1, WARNING = 2, ERROR = 3, FATAL = 4 };
  enum Flags : uint32_t { OUT_OFF = 1, OUT_STDOUT = 2, OUT_FILE = 4, OUT_SINK = 8 };

  static CLogger* CreateInstance();
  static CLogger* GetInstance();
  /// Ends the instance; the next call creates a fresh one with standard output only.
  static void DestroyInstance();

  int Write(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  int WriteLine(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  int WriteStamp(int level);
  int WriteText(const std::string& text);
  int WriteParseBegin();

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

  /// The level's name in headers: INFO, WARNING, ERROR, FATAL, else TEST.
  static const char* LevelName(int level);

 private:
  CLogger() = default;
  int WriteV(int level, const char* format, va_list args);
  int WriteStampLocked(int level);
  int WriteOut(const std::string& text);

  int m_minLevel = 0;
  int m_lastLevel = 0;
  uint32_t m_flags = OUT_STDOUT;
  std::string m_filePath;
  std::FILE* m_file = nullptr;
  ICustomOutputDest* m_sink = nullptr;
  // One call at a time: the formatting buffer and the last level are shared by the
  // UI thread and every worker.
  std::recursive_mutex m_lock;
};
