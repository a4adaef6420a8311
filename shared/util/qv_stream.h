#pragma once
// Binary stream of the native drawing file and of memory blocks.

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

/// Type codes of CQvStream::Write: they choose the element size for byte order and the
/// line printed in text-dump mode.
enum QvType : int {
  kQvRaw = 1,
  kQvInt8 = 2,
  kQvInt16 = 3,
  kQvInt32 = 4,
  kQvInt64 = 5,
  kQvFloat = 6,
  kQvDouble = 7,
};

/// Binary stream over a file or a memory block. Values are little-endian; strings are a
/// uint16 count followed by that many UTF-16 units (no terminator).
///
/// Error model: any failure (short read, failed or overflowing write, oversized string,
/// stream not open) sets the error flag. Once set, every Read* leaves its output untouched
/// and every Write* writes nothing, all returning false, until the stream is opened again.
/// Loaders may set the flag themselves (SetError) to stop the rest of a load.
///
/// Readers of untrusted files must check every count they read against Remaining() before
/// allocating or looping on it.
class CQvStream {
 public:
  /// The file version that writers put in every file.
  static constexpr int32_t kCurrentVersion = 157;
  /// Open modes of OpenFile.
  static constexpr int kModeRead = 0;
  static constexpr int kModeWrite = 1;
  /// Name a memory stream reports as its file name.
  static constexpr std::u16string_view kMemoryName = u"Memory";

  CQvStream();
  ~CQvStream();
  CQvStream(const CQvStream&) = delete;
  CQvStream& operator=(const CQvStream&) = delete;

  /// Opens a file, mode kModeWrite (1) to write it anew, else to read it. The stored path
  /// may be in Windows form; it is mapped to this system at the call. False, with the
  /// error flag set, when the file cannot be opened.
  bool OpenFile(std::u16string_view path, int mode);
  /// As above with a UTF-8 path.
  bool OpenFile(std::string_view utf8Path, int mode);
  /// As OpenFile with a path of this system, used as it is (no stored-path mapping).
  bool OpenSystemFile(const std::string& path, int mode);
  /// Reads a memory block (not copied: it must outlive the stream's use).
  bool OpenMemoryRead(const void* data, std::size_t size);
  /// Writes into the caller's fixed block; a write that does not fit fails.
  bool OpenMemoryWrite(void* block, std::size_t capacity);
  /// Writes into a block the stream owns, growing up to `capacity` bytes.
  bool OpenMemoryWrite(std::size_t capacity = SIZE_MAX);
  /// Ends the stream: flushes and closes a file. False (error flag set) when the file
  /// could not be written completely, whichever thread wrote the failing block. Memory
  /// written stays readable through MemoryData() until the next Open*.
  bool Close();

  /// Copies `count` bytes into `buffer`. A short read sets the error flag and copies
  /// nothing. Adds the bytes to the checksum when that is on.
  bool Read(void* buffer, std::size_t count);
  /// Reads and discards `count` bytes (counted into the checksum like a read).
  bool Skip(std::size_t count);
  /// Writes `count` bytes holding values of the given type code (1 raw ... 7 double),
  /// little-endian; in text-dump mode prints one line per value instead.
  bool Write(const void* data, std::size_t count, int type);

  bool WriteByte(uint8_t value) { return WriteScalar(value, kQvInt8); }
  bool WriteInt8(int8_t value) { return WriteScalar(value, kQvInt8); }
  bool WriteBool(bool value) { return WriteByte(value ? 1 : 0); }
  bool WriteInt16(int16_t value) { return WriteScalar(value, kQvInt16); }
  bool WriteUInt16(uint16_t value) { return WriteScalar(value, kQvInt16); }
  bool WriteInt32(int32_t value) { return WriteScalar(value, kQvInt32); }
  bool WriteUInt32(uint32_t value) { return WriteScalar(value, kQvInt32); }
  bool WriteInt64(int64_t value) { return WriteScalar(value, kQvInt64); }
  bool WriteFloat(float value) { return WriteScalar(value, kQvFloat); }
  bool WriteDouble(double value) { return WriteScalar(value, kQvDouble); }
  /// An object id: 8 bytes.
  bool WriteHandle(int64_t id) { return WriteInt64(id); }
  /// Writes several scalars (integers of 1 to 8 bytes, float, double; no bool) as the
  /// Write* calls of their types one after the other would, with one room check for
  /// all of them while nothing else wants to see the values. A record's fixed part is
  /// one call instead of a check and a position update per field.
  template <class... T>
  bool WriteFields(T... values) {
    static_assert((IsFieldType<T>() && ...), "a field is an integer of 1 to 8 bytes, a float or a double");
    constexpr std::size_t total = (sizeof(T) + ...);
    if (m_wfast - m_wcur >= static_cast<std::ptrdiff_t>(total)) {
      uint8_t* out = m_wcur;
      ((std::memcpy(out, &values, sizeof(T)), out += sizeof(T)), ...);
      m_wcur = out;
      return true;
    }
    return (WriteScalar(values, FieldType<T>()) && ...);
  }
  /// A uint16 count and the UTF-16 units. A text longer than 65535 units cannot be
  /// stored: error flag, nothing written.
  bool WriteString(std::u16string_view text);

  bool ReadByte(uint8_t& value) { return ReadScalar(value); }
  bool ReadInt8(int8_t& value) { return ReadScalar(value); }
  bool ReadBool(bool& value);
  bool ReadInt16(int16_t& value) { return ReadScalar(value); }
  bool ReadUInt16(uint16_t& value) { return ReadScalar(value); }
  bool ReadInt32(int32_t& value) { return ReadScalar(value); }
  bool ReadUInt32(uint32_t& value) { return ReadScalar(value); }
  bool ReadInt64(int64_t& value) { return ReadScalar(value); }
  bool ReadFloat(float& value) { return ReadScalar(value); }
  bool ReadDouble(double& value) { return ReadScalar(value); }
  /// Reads n doubles in one go (a record's vertex table); a short read sets the error
  /// flag and leaves `values` as they were.
  bool ReadDoubles(double* values, std::size_t n) {
    const std::size_t bytes = n * sizeof(double);
    if (kLittleHost && !m_error && !m_checksumOn && n <= SIZE_MAX / sizeof(double) &&
        static_cast<std::size_t>(m_rend - m_rcur) >= bytes) {
      if (bytes != 0) std::memcpy(values, m_rcur, bytes);
      m_rcur += bytes;
      m_pos += bytes;
      return !m_refuseNonFinite || AllFinite(values, n);
    }
    return ReadDoublesSlow(values, n) && (!m_refuseNonFinite || AllFinite(values, n));
  }
  /// Reads a string into a buffer of `capacity` units and terminates it. The count must be
  /// below the capacity (room for the terminator) and within the bytes left; otherwise
  /// the error flag is set and the buffer receives an empty text (when capacity > 0).
  bool ReadString(char16_t* buffer, std::size_t capacity);
  /// Reads a string of any length the stream actually holds.
  bool ReadString(std::u16string& text);
  /// Reads an object id in the width the file version demands: 8 bytes from version 49 on
  /// (and for version 0, the streams of files that carry no drawing version); in versions
  /// 40 to 48 two 32-bit values of which the first is the id; below 40 one 32-bit value.
  bool ReadHandle(int64_t& id);

  bool HasError() const { return m_error; }
  /// The errno value of the first failed file call (open, write, close) since the
  /// stream was opened; 0 when none failed. Kept after Close().
  int SystemError() const { return m_systemError; }
  /// A reader of a file that holds no NaN or infinity (a drawing: one read would reach
  /// every test and sum of it) asks the stream to refuse them: such a read then fails
  /// and sets the error flag as a short read does. Off at every open.
  void SetRefuseNonFinite(bool on) { m_refuseNonFinite = on; }
  bool RefusesNonFinite() const { return m_refuseNonFinite; }
  /// True when a refused read was NaN or infinite.
  bool HadNonFinite() const { return m_nonFinite; }
  /// Marks the stream failed; later reads and writes do nothing.
  void SetError() { MarkError(); }

  /// Version of the file being read (0 until the reader sets it); kCurrentVersion for
  /// a stream opened for writing.
  int32_t Version() const { return m_version; }
  void SetVersion(int32_t version) { m_version = version; }

  /// Text-dump mode: writes print "Type: value" lines instead of bytes.
  void SetTextDump(bool on) {
    m_textDump = on;
    SyncFastWrite();
  }
  bool IsTextDump() const { return m_textDump; }

  /// Additive byte checksum over every byte read or written while it is on.
  void EnableChecksum(bool on) {
    m_checksumOn = on;
    SyncFastWrite();
  }
  bool IsChecksumOn() const { return m_checksumOn; }
  uint32_t Checksum() const { return m_checksum; }
  void ResetChecksum() { m_checksum = 0; }

  bool IsOpen() const { return m_mode != Mode::kClosed; }
  bool IsWriting() const { return m_mode == Mode::kFileWrite || m_mode == Mode::kMemoryWrite; }
  bool IsMemory() const { return m_mode == Mode::kMemoryRead || m_mode == Mode::kMemoryWrite; }
  /// The path given to OpenFile, or "Memory".
  const std::u16string& FileName() const { return m_fileName; }
  /// Bytes read or written so far.
  uint64_t Position() const {
    // While a file is written, the bytes waiting in the block are not counted yet.
    return m_pos + (m_mode == Mode::kFileWrite ? static_cast<uint64_t>(m_wcur - m_block.data()) : 0);
  }
  /// Bytes left to read (0 for a stream that writes or is closed).
  uint64_t Remaining() const;

  /// The bytes written to a memory stream so far.
  const uint8_t* MemoryData() const { return m_mem; }
  std::size_t MemorySize() const { return m_memSize; }
  /// Hands over the block of a stream-owned memory stream (empty for a caller's block).
  std::vector<uint8_t> TakeMemory();

  /// Size of the blocks a written file goes out in, each handed to the writer thread.
  /// A block wakes that thread and is one system call into the page cache; with
  /// blocks of 1 MiB a save ran at about 1.3 GB/s, with 4 MiB at about 1.65.
  static constexpr std::size_t kWriteBlock = 4 * 1024 * 1024;

 private:
  enum class Mode { kClosed, kFileRead, kFileWrite, kMemoryRead, kMemoryWrite };

  // Files are read and written through blocks of these sizes: a drawing is some
  // million small fields, and a library call per field costs more than the bytes.
  static constexpr std::size_t kFileBlock = 256 * 1024;
  class BlockWriter;
  static constexpr bool kLittleHost = std::endian::native == std::endian::little;

  // Scalars go straight between the value and the block when they fit in it and
  // nothing else (checksum, text dump, byte swapping) wants to see them.
  template <class T>
  bool ReadScalar(T& value) {
    if (kLittleHost && !m_error && !m_checksumOn && static_cast<std::size_t>(m_rend - m_rcur) >= sizeof(T)) {
      std::memcpy(&value, m_rcur, sizeof(T));
      m_rcur += sizeof(T);
      m_pos += sizeof(T);
    } else if (!ReadSlow(&value, sizeof(T))) {
      return false;
    }
    if constexpr (std::is_floating_point_v<T>) {
      if (m_refuseNonFinite && !std::isfinite(value)) return RefuseNonFinite();
    }
    return true;
  }
  bool AllFinite(const double* values, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (!std::isfinite(values[i])) return RefuseNonFinite();
    return true;
  }
  bool RefuseNonFinite() {
    m_nonFinite = true;
    MarkError();
    return false;
  }
  // One comparison decides: m_wfast is the block's end while values may go straight
  // in, and lies at or before m_wcur otherwise (see SyncFastWrite). A drawing is
  // millions of such fields, and the flags tested one by one were most of a save.
  template <class T>
  bool WriteScalar(T value, int type) {
    if (m_wfast - m_wcur >= static_cast<std::ptrdiff_t>(sizeof(T))) {
      std::memcpy(m_wcur, &value, sizeof(T));
      m_wcur += sizeof(T);
      return true;
    }
    return Write(&value, sizeof(T), type);
  }
  template <class T>
  static constexpr bool IsFieldType() {
    return (std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 8) || std::is_same_v<T, float> ||
           std::is_same_v<T, double>;
  }
  template <class T>
  static constexpr int FieldType() {
    if constexpr (std::is_same_v<T, float>) return kQvFloat;
    else if constexpr (std::is_same_v<T, double>) return kQvDouble;
    else if constexpr (sizeof(T) == 1) return kQvInt8;
    else if constexpr (sizeof(T) == 2) return kQvInt16;
    else if constexpr (sizeof(T) == 4) return kQvInt32;
    else return kQvInt64;
  }
  // Sets m_wfast from the mode and flags; called whenever one of them changes.
  void SyncFastWrite();
  void MarkError() {
    m_error = true;
    SyncFastWrite();
  }
  bool ReadSlow(void* value, std::size_t size);
  bool ReadDoublesSlow(double* values, std::size_t n);
  bool FillAndRead(uint8_t* out, std::size_t count);
  bool FlushBlock();
  bool EndFile();

  void Reset();
  bool OpenMappedFile(const std::string& storedPath, std::u16string_view shownName, int mode);
  bool OpenNative(const std::string& nativePath, std::u16string_view shownName, int mode);
  void NoteSystemError(int error) {
    if (m_systemError == 0) m_systemError = error != 0 ? error : EIO;
  }
  bool PutBytes(const void* data, std::size_t count);
  bool PutText(const std::string& line);
  bool DumpValues(const uint8_t* data, std::size_t count, int type);
  void AddToChecksum(const void* data, std::size_t count);

  Mode m_mode = Mode::kClosed;
  bool m_error = false;
  bool m_nonFinite = false;
  bool m_refuseNonFinite = false;
  bool m_textDump = false;
  bool m_checksumOn = false;
  uint32_t m_checksum = 0;
  int32_t m_version = 0;
  std::u16string m_fileName;
  uint64_t m_pos = 0;
  int m_systemError = 0;

  std::FILE* m_file = nullptr;
  uint64_t m_fileSize = 0;  // size at open, for Remaining() while reading

  // Bytes not yet handed out: the rest of the file block or of a memory block.
  const uint8_t* m_rcur = nullptr;
  const uint8_t* m_rend = nullptr;
  // Room left in the file block while writing a file (empty otherwise).
  uint8_t* m_wcur = nullptr;
  uint8_t* m_wend = nullptr;
  // m_wend when scalars may be copied into the block without the checks of Write
  // (a file on a little-endian host, no error, checksum or text dump), else the
  // block's start (or null), so that the inline test fails.
  uint8_t* m_wfast = nullptr;
  std::vector<uint8_t> m_block;
  // Writes the full blocks of a file while the next one is filled; started with the
  // first full block, so a file of one block never starts a thread.
  std::unique_ptr<BlockWriter> m_writer;

  // Memory mode: a caller's block or m_own; m_memSize bytes used of m_memCap.
  const uint8_t* m_mem = nullptr;
  uint8_t* m_memOut = nullptr;
  std::size_t m_memSize = 0;
  std::size_t m_memCap = 0;
  std::vector<uint8_t> m_own;
  bool m_ownsBlock = false;
};
