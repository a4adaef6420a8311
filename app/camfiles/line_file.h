#pragma once
// Line-oriented text files of the CAM readers and writers. Files hold GBK bytes on
// disk; lines in memory are UTF-8, converted at this boundary.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class FileReplacement;
}

/// A line-oriented text file. Readers take one line per call, writers pass texts
/// through unchanged (no line-end translation).
class CVirtualFile {
 public:
  virtual ~CVirtualFile() = default;
  /// 1 when the file is open, 0 when it could not be opened.
  virtual int Open() = 0;
  /// The next line without its line end; 0 at the end of the data.
  virtual int ReadLine(std::string& line) = 0;
  /// Writes the text as it is; 1 when something was written.
  virtual int WriteString(std::string_view text) = 0;
  /// Ends the file; may be called again. 1 when every write reached the file.
  virtual int Close() = 0;
  virtual const std::string& GetFileName() const = 0;

  /// True once a write has failed; a writer then reports failure.
  bool WriteFailed() const { return m_bWriteFailed; }

 protected:
  bool m_bWriteFailed = false;
};

/// A file on disk. Modes: 0 read ("rb"), 1 write (the whole file anew: written beside
/// it and put in its place by Close only when every write reached the disk, so a
/// failed write leaves the old file whole), 2 append ("ab"). Reading collects characters up to CR or LF, skips empty lines
/// and ends the data at a 0 or 0xFF byte.
class CStdFile : public CVirtualFile {
 public:
  enum Mode { READ = 0, WRITE = 1, APPEND = 2 };

  CStdFile(std::string fileName, int mode);
  ~CStdFile() override;
  CStdFile(const CStdFile&) = delete;
  CStdFile& operator=(const CStdFile&) = delete;

  int Open() override;
  int ReadLine(std::string& line) override;
  int WriteString(std::string_view text) override;
  int Close() override;
  const std::string& GetFileName() const override { return m_strFileName; }

 private:
  int NextByte();

  std::string m_strFileName;
  int m_nMode;
  std::FILE* m_pFile = nullptr;
  std::unique_ptr<platform::FileReplacement> m_pReplacement;  // write mode
  bool m_bEnded = false;
  std::string m_buffer;
  size_t m_nPos = 0;
};

/// An in-memory stream standing in for the document's serialisation archive: it
/// holds the bytes that the archive's file would hold (GBK). Reading takes one line
/// per call like the archive's line reader: CR, LF or CR LF ends a line and empty
/// lines are returned. Writing appends to the buffer, which belongs to the caller.
class CMemoryFile : public CVirtualFile {
 public:
  /// Reads from or appends to `buffer`; the buffer must outlive the file object.
  CMemoryFile(std::string& buffer, std::string fileName = std::string());

  int Open() override { return 1; }
  int ReadLine(std::string& line) override;
  int WriteString(std::string_view text) override;
  int Close() override { return 1; }
  const std::string& GetFileName() const override { return m_strFileName; }

 private:
  // Where the next CR or LF at or after the read position lies (the end when there is
  // none), as of a buffer of `limit` bytes: each is found once with a vectorised scan
  // and kept until the reading passes it or the buffer grows. Looking for both at each
  // byte cost more than the rest of a Gerber line's read, and looking again for a
  // line end a file never uses would make its read quadratic.
  struct TNextEnd {
    size_t pos = 0;
    size_t limit = static_cast<size_t>(-1);
  };
  size_t NextEnd(char c, TNextEnd& next) const;

  std::string& m_buffer;
  std::string m_strFileName;
  size_t m_nPos = 0;
  TNextEnd m_nextCr;
  TNextEnd m_nextLf;
};

namespace camfiles {
/// GBK bytes of a file to the UTF-8 of memory; plain ASCII passes unchanged.
std::string FromFileText(std::string_view gbk);
/// The same into `out`, which keeps its room for plain ASCII: a reader's line buffer
/// is not made anew for each of a board's million lines.
void AssignFromFileText(std::string& out, std::string_view gbk);
/// UTF-8 of memory to the GBK bytes of a file; plain ASCII passes unchanged.
std::string ToFileText(std::string_view utf8);
}  // namespace camfiles
