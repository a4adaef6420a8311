#include "shared/util/qv_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <bit>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

// Bytes per value of a type code; raw bytes and unknown codes are single bytes.
std::size_t ElementSize(int type) {
  switch (type) {
    case kQvInt16: return 2;
    case kQvInt32: case kQvFloat: return 4;
    case kQvInt64: case kQvDouble: return 8;
    default: return 1;
  }
}

// Files are little-endian; on a big-endian host every value is turned around in place.
void ToFileOrder(uint8_t* bytes, std::size_t count, std::size_t size) {
  if constexpr (std::endian::native == std::endian::big) {
    for (std::size_t i = 0; i + size <= count; i += size) std::reverse(bytes + i, bytes + i + size);
  } else {
    (void)bytes;
    (void)count;
    (void)size;
  }
}

template <class T>
T LoadLittle(const uint8_t* bytes) {
  uint8_t tmp[sizeof(T)];
  std::memcpy(tmp, bytes, sizeof(T));
  ToFileOrder(tmp, sizeof(T), sizeof(T));
  T value;
  std::memcpy(&value, tmp, sizeof(T));
  return value;
}

template <class T>
std::string ToText(T value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

// Blocks of finished writes wait here for the next file. Fresh memory costs a page
// fault per 4 KiB page on its first use (microseconds each, tens under a hypervisor):
// more than formatting the block. A few blocks stay for the life of the process;
// files may be written on several threads, so they are taken under a lock.
class KeptWriteBlocks {
 public:
  static constexpr std::size_t kKept = 3;  // as many as a file's writer has in rotation

  KeptWriteBlocks() { m_blocks.reserve(kKept); }

  std::vector<uint8_t> Take(std::size_t size) {
    {
      std::lock_guard lock(m_mutex);
      if (!m_blocks.empty()) {
        std::vector<uint8_t> block = std::move(m_blocks.back());
        m_blocks.pop_back();
        return block;
      }
    }
    return std::vector<uint8_t>(size);
  }
  void Give(std::vector<uint8_t>& block, std::size_t size) {
    std::vector<uint8_t> gone;
    {
      std::lock_guard lock(m_mutex);
      if (block.size() == size && m_blocks.size() < kKept) m_blocks.push_back(std::move(block));
      else gone = std::move(block);
    }
    block.clear();
  }

 private:
  std::mutex m_mutex;
  std::vector<std::vector<uint8_t>> m_blocks;
};

KeptWriteBlocks& KeptBlocks() {
  static KeptWriteBlocks kept;
  return kept;
}

}  // namespace

// Writes a file's full blocks in the order they come, on a thread of its own: the
// kernel's copy of one block into the page cache costs about as much as formatting
// it, so the two overlap. Three blocks rotate, the stream's own among them: one being
// filled, one being written, one waiting; the formatting thread waits only when the
// writer is two blocks behind.
//
// The FILE is used by one thread at a time: by the writer from the first hand-over
// until Finish has joined it, then by the stream again. The writer thread neither
// allocates nor frees.
class CQvStream::BlockWriter {
 public:
  explicit BlockWriter(std::FILE* file) : m_file(file), m_thread([this] { Run(); }) {}
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  ~BlockWriter() {
    Finish();
    for (std::vector<uint8_t>& block : m_spare) KeptBlocks().Give(block, kWriteBlock);
  }

  /// Queues the first `used` bytes of `block` and puts a block to fill in its place.
  /// False once any write has failed (later blocks are then dropped unwritten).
  bool Exchange(std::vector<uint8_t>& block, std::size_t used) {
    std::unique_lock lock(m_mutex);
    m_queue[(m_first + m_queued) % kBlocks] = {std::move(block), used};
    ++m_queued;
    m_work.notify_one();
    if (m_made < kBlocks - 1) {
      ++m_made;
      lock.unlock();
      block = KeptBlocks().Take(kWriteBlock);
    } else {
      m_freed.wait(lock, [this] { return !m_spare.empty(); });
      block = std::move(m_spare.back());
      m_spare.pop_back();
    }
    return !m_failed;
  }

  /// The errno value of the first failed write (0 while none failed). Read after
  /// Exchange or Finish returned false.
  int Error() {
    std::lock_guard lock(m_mutex);
    return m_errno;
  }

  /// Writes everything queued and ends the thread; false when any write failed.
  bool Finish() {
    {
      std::lock_guard lock(m_mutex);
      m_ending = true;
    }
    m_work.notify_one();
    if (m_thread.joinable()) m_thread.join();
    return !m_failed;
  }

 private:
  static constexpr std::size_t kBlocks = 3;  // in rotation, the stream's own among them
  struct Pending {
    std::vector<uint8_t> block;
    std::size_t used = 0;
  };

  void Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_work.wait(lock, [this] { return m_queued > 0 || m_ending; });
      if (m_queued == 0) return;
      Pending& p = m_queue[m_first];
      const bool skip = m_failed;  // the file is lost already: no point filling the disk
      lock.unlock();
      const bool ok = skip || std::fwrite(p.block.data(), 1, p.used, m_file) == p.used;
      const int error = ok ? 0 : errno;
      lock.lock();
      if (!ok && !m_failed) m_errno = error != 0 ? error : EIO;
      if (!ok) m_failed = true;
      m_spare.push_back(std::move(p.block));  // room reserved: no allocation here
      m_first = (m_first + 1) % kBlocks;
      --m_queued;
      m_freed.notify_one();
    }
  }

  std::FILE* const m_file;
  std::mutex m_mutex;
  std::condition_variable m_work;   // a block was queued, or Finish was called
  std::condition_variable m_freed;  // a block was written and is free to fill
  // Blocks waiting or being written, oldest at m_first.
  std::array<Pending, kBlocks> m_queue;
  std::size_t m_first = 0;
  std::size_t m_queued = 0;
  std::vector<std::vector<uint8_t>> m_spare = [] {
    std::vector<std::vector<uint8_t>> v;
    v.reserve(kBlocks);
    return v;
  }();
  std::size_t m_made = 0;  // blocks taken besides the stream's own
  bool m_failed = false;
  int m_errno = 0;
  bool m_ending = false;
  std::thread m_thread;  // last: it starts once everything above is made
};

CQvStream::CQvStream() = default;
CQvStream::~CQvStream() { Close(); }

void CQvStream::Reset() {
  if (m_file != nullptr) EndFile();
  m_file = nullptr;
  m_rcur = m_rend = nullptr;
  m_wcur = m_wend = m_wfast = nullptr;
  m_fileSize = 0;
  m_mode = Mode::kClosed;
  m_error = false;
  m_nonFinite = false;
  m_refuseNonFinite = false;
  m_checksum = 0;
  m_version = 0;
  m_pos = 0;
  m_systemError = 0;
  m_fileName.clear();
  m_mem = nullptr;
  m_memOut = nullptr;
  m_memSize = 0;
  m_memCap = 0;
  m_own.clear();
  m_ownsBlock = false;
}

bool CQvStream::OpenFile(std::u16string_view path, int mode) {
  std::optional<std::string> utf8 = platform::Utf16ToUtf8(path);
  if (!utf8) {
    Reset();
    m_fileName.assign(path);
    MarkError();
    return false;
  }
  return OpenMappedFile(*utf8, path, mode);
}

bool CQvStream::OpenFile(std::string_view utf8Path, int mode) {
  return OpenMappedFile(std::string(utf8Path), platform::Utf8ToUtf16Lossy(utf8Path), mode);
}

bool CQvStream::OpenSystemFile(const std::string& path, int mode) {
  return OpenNative(path, platform::Utf8ToUtf16Lossy(path), mode);
}

bool CQvStream::OpenMappedFile(const std::string& storedPath, std::u16string_view shownName, int mode) {
  return OpenNative(storedPath.empty() ? std::string() : platform::MapPath(storedPath).string(), shownName, mode);
}

bool CQvStream::OpenNative(const std::string& native, std::u16string_view shownName, int mode) {
  Reset();
  m_fileName.assign(shownName);
  const bool writing = mode == kModeWrite;
  m_file = native.empty() ? nullptr : std::fopen(native.c_str(), writing ? "wb" : "rb");
  if (m_file == nullptr) {
    m_systemError = native.empty() ? ENOENT : errno;
    MarkError();
    return false;
  }
  if (!writing) {
    // Remaining() needs the size, and a folder opens under Linux but cannot be read.
    struct stat st {};
    if (fstat(fileno(m_file), &st) != 0 || !S_ISREG(st.st_mode)) {
      std::fclose(m_file);
      m_file = nullptr;
      MarkError();
      return false;
    }
    m_fileSize = static_cast<uint64_t>(st.st_size);
  }
  if (writing) {
    m_block = KeptBlocks().Take(kWriteBlock);
    m_wcur = m_block.data();
    m_wend = m_wcur + m_block.size();
  } else {
    m_block.resize(kFileBlock);
    m_rcur = m_rend = m_block.data();
  }
  m_mode = writing ? Mode::kFileWrite : Mode::kFileRead;
  m_version = writing ? kCurrentVersion : 0;
  SyncFastWrite();
  return true;
}

bool CQvStream::OpenMemoryRead(const void* data, std::size_t size) {
  Reset();
  m_fileName.assign(kMemoryName);
  if (data == nullptr && size != 0) {
    MarkError();
    return false;
  }
  m_mode = Mode::kMemoryRead;
  m_mem = static_cast<const uint8_t*>(data);
  m_memSize = size;
  m_memCap = size;
  m_rcur = m_mem;
  m_rend = m_mem + size;
  return true;
}

bool CQvStream::OpenMemoryWrite(void* block, std::size_t capacity) {
  Reset();
  m_fileName.assign(kMemoryName);
  if (block == nullptr && capacity != 0) {
    MarkError();
    return false;
  }
  m_mode = Mode::kMemoryWrite;
  m_memOut = static_cast<uint8_t*>(block);
  m_mem = m_memOut;
  m_memCap = capacity;
  m_version = kCurrentVersion;
  return true;
}

bool CQvStream::OpenMemoryWrite(std::size_t capacity) {
  Reset();
  m_fileName.assign(kMemoryName);
  m_mode = Mode::kMemoryWrite;
  m_ownsBlock = true;
  m_memCap = capacity;
  m_version = kCurrentVersion;
  return true;
}

bool CQvStream::Close() {
  if (m_file != nullptr && !EndFile()) MarkError();
  m_mode = Mode::kClosed;
  m_rcur = m_rend = nullptr;
  m_wcur = m_wend = m_wfast = nullptr;
  return !m_error;
}

uint64_t CQvStream::Remaining() const {
  switch (m_mode) {
    case Mode::kFileRead: return m_pos < m_fileSize ? m_fileSize - m_pos : 0;
    case Mode::kMemoryRead: return m_pos < m_memSize ? m_memSize - m_pos : 0;
    default: return 0;
  }
}

std::vector<uint8_t> CQvStream::TakeMemory() {
  if (!m_ownsBlock) return {};
  m_own.resize(m_memSize);
  std::vector<uint8_t> out = std::move(m_own);
  m_own.clear();
  m_mem = nullptr;
  m_memOut = nullptr;
  m_memSize = 0;
  return out;
}

void CQvStream::AddToChecksum(const void* data, std::size_t count) {
  if (!m_checksumOn) return;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t sum = m_checksum;
  for (std::size_t i = 0; i < count; ++i) sum += p[i];
  m_checksum = sum;
}

// ---- Reading ----------------------------------------------------------------

bool CQvStream::Read(void* buffer, std::size_t count) {
  if (m_error) return false;
  if (m_mode != Mode::kFileRead && m_mode != Mode::kMemoryRead) {
    MarkError();
    return false;
  }
  if (count == 0) return true;
  // Checked first so that a short read copies nothing.
  if (buffer == nullptr || count > Remaining()) {
    MarkError();
    return false;
  }
  if (count <= static_cast<std::size_t>(m_rend - m_rcur)) {
    std::memcpy(buffer, m_rcur, count);
    m_rcur += count;
  } else if (m_mode != Mode::kFileRead || !FillAndRead(static_cast<uint8_t*>(buffer), count)) {
    MarkError();
    return false;
  }
  m_pos += count;
  AddToChecksum(buffer, count);
  return true;
}

bool CQvStream::Skip(std::size_t count) {
  if (m_error) return false;
  if (count > Remaining()) {
    MarkError();
    return false;
  }
  uint8_t chunk[4096];
  while (count > 0) {
    const std::size_t n = std::min(count, sizeof chunk);
    if (!Read(chunk, n)) return false;
    count -= n;
  }
  return true;
}

// The rest of the block, then the next one; a read at least a block long goes
// straight into the caller's buffer.
bool CQvStream::FillAndRead(uint8_t* out, std::size_t count) {
  const std::size_t have = static_cast<std::size_t>(m_rend - m_rcur);
  std::memcpy(out, m_rcur, have);
  out += have;
  count -= have;
  m_rcur = m_rend = m_block.data();
  if (count >= m_block.size()) return std::fread(out, 1, count, m_file) == count;
  const std::size_t got = std::fread(m_block.data(), 1, m_block.size(), m_file);
  if (got < count) return false;  // the file shrank under us
  m_rend = m_block.data() + got;
  std::memcpy(out, m_rcur, count);
  m_rcur += count;
  return true;
}

bool CQvStream::ReadSlow(void* value, std::size_t size) {
  // Read whole before the value is touched: a failed read leaves it as it was.
  uint8_t bytes[8];
  if (size > sizeof bytes || !Read(bytes, size)) return false;
  ToFileOrder(bytes, size, size);
  std::memcpy(value, bytes, size);
  return true;
}

bool CQvStream::ReadDoublesSlow(double* values, std::size_t n) {
  if (n > SIZE_MAX / sizeof(double)) {
    MarkError();
    return false;
  }
  // Read copies nothing when the bytes are short, so the values stay as they were.
  if (!Read(values, n * sizeof(double))) return false;
  ToFileOrder(reinterpret_cast<uint8_t*>(values), n * sizeof(double), sizeof(double));
  return true;
}

bool CQvStream::ReadBool(bool& value) {
  uint8_t b = 0;
  if (!ReadByte(b)) return false;
  value = b != 0;
  return true;
}

bool CQvStream::ReadString(char16_t* buffer, std::size_t capacity) {
  if (m_error) return false;
  auto fail = [&] {
    MarkError();
    if (buffer != nullptr && capacity > 0) buffer[0] = u'\0';
    return false;
  };
  uint16_t count = 0;
  if (!ReadUInt16(count)) return fail();
  // The count comes from the file: it must leave room for the terminator and be there.
  if (buffer == nullptr || count >= capacity || uint64_t{count} * 2 > Remaining()) return fail();
  if (!Read(buffer, std::size_t{count} * 2)) return fail();
  ToFileOrder(reinterpret_cast<uint8_t*>(buffer), std::size_t{count} * 2, 2);
  buffer[count] = u'\0';
  return true;
}

bool CQvStream::ReadString(std::u16string& text) {
  if (m_error) return false;
  uint16_t count = 0;
  if (!ReadUInt16(count)) return false;
  if (uint64_t{count} * 2 > Remaining()) {
    MarkError();
    return false;
  }
  std::u16string tmp(count, u'\0');
  if (!Read(tmp.data(), std::size_t{count} * 2)) return false;
  ToFileOrder(reinterpret_cast<uint8_t*>(tmp.data()), std::size_t{count} * 2, 2);
  text = std::move(tmp);
  return true;
}

bool CQvStream::ReadHandle(int64_t& id) {
  if (m_version >= 49 || m_version <= 0) return ReadInt64(id);
  if (m_version >= 40) {
    // Two 32-bit values; the second is not used.
    uint8_t bytes[8];
    if (!Read(bytes, 8)) return false;
    id = LoadLittle<uint32_t>(bytes);
    return true;
  }
  uint32_t old = 0;
  if (!ReadUInt32(old)) return false;
  id = old;
  return true;
}

// ---- Writing ----------------------------------------------------------------

void CQvStream::SyncFastWrite() {
  if (m_mode != Mode::kFileWrite)
    m_wfast = nullptr;  // m_wcur is null as well
  else
    m_wfast = kLittleHost && !m_error && !m_checksumOn && !m_textDump ? m_wend : m_block.data();
}

// Hands a full block to the writer thread, which the first one starts; where no
// thread can be had, the block is written here.
bool CQvStream::FlushBlock() {
  const std::size_t n = static_cast<std::size_t>(m_wcur - m_block.data());
  m_pos += n;
  if (!m_writer) {
    try {
      m_writer = std::make_unique<BlockWriter>(m_file);
    } catch (const std::system_error&) {
    }
  }
  bool ok;
  if (m_writer) {
    ok = m_writer->Exchange(m_block, n);
    if (!ok) NoteSystemError(m_writer->Error());
    m_wend = m_block.data() + m_block.size();
    SyncFastWrite();
  } else {
    ok = std::fwrite(m_block.data(), 1, n, m_file) == n;
    if (!ok) NoteSystemError(errno);
  }
  m_wcur = m_block.data();
  if (ok) return true;
  MarkError();
  return false;
}

// Writes what the block holds (also after an error of the caller's: the bytes before
// it stay in the file), waits for the writer thread and closes the file. False when
// any part could not be written.
bool CQvStream::EndFile() {
  bool ok = true;
  if (m_mode == Mode::kFileWrite) {
    if (m_writer) {
      ok = m_writer->Finish();
      if (!ok) NoteSystemError(m_writer->Error());
      m_writer.reset();
    }
    const std::size_t n = static_cast<std::size_t>(m_wcur - m_block.data());
    m_pos += n;
    if (ok && n != 0) ok = std::fwrite(m_block.data(), 1, n, m_file) == n;
    if (!ok) NoteSystemError(errno);
    KeptBlocks().Give(m_block, kWriteBlock);
    m_wcur = m_wend = m_wfast = nullptr;
  }
  const bool closed = std::fclose(m_file) == 0;
  if (!closed && m_mode == Mode::kFileWrite) NoteSystemError(errno);
  m_file = nullptr;
  return m_mode == Mode::kFileWrite ? ok && closed : true;
}

bool CQvStream::PutBytes(const void* data, std::size_t count) {
  if (m_mode == Mode::kFileWrite) {
    // Long runs go through the block too, so that every byte takes the writer's
    // road in order.
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (count > static_cast<std::size_t>(m_wend - m_wcur)) {
      const std::size_t room = static_cast<std::size_t>(m_wend - m_wcur);
      std::memcpy(m_wcur, bytes, room);
      m_wcur = m_wend;
      bytes += room;
      count -= room;
      if (!FlushBlock()) return false;
    }
    std::memcpy(m_wcur, bytes, count);
    m_wcur += count;
    return true;  // counted in m_pos when the block is written
  } else {
    // A full block fails the whole write: nothing of it is kept.
    if (count > m_memCap - m_memSize) {
      MarkError();
      return false;
    }
    if (m_ownsBlock && m_memSize + count > m_own.size()) {
      std::size_t grown = std::max<std::size_t>(m_own.size() * 2, 4096);
      grown = std::min(std::max(grown, m_memSize + count), m_memCap);
      m_own.resize(grown);
      m_memOut = m_own.data();
      m_mem = m_memOut;
    }
    std::memcpy(m_memOut + m_memSize, data, count);
    m_memSize += count;
  }
  m_pos += count;
  return true;
}

bool CQvStream::PutText(const std::string& line) { return PutBytes(line.data(), line.size()); }

bool CQvStream::Write(const void* data, std::size_t count, int type) {
  if (m_error) return false;
  if (m_mode != Mode::kFileWrite && m_mode != Mode::kMemoryWrite) {
    MarkError();
    return false;
  }
  if (count == 0) return true;
  if (data == nullptr) {
    MarkError();
    return false;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (m_textDump) {
    if (!DumpValues(bytes, count, type)) return false;
    AddToChecksum(bytes, count);
    return true;
  }
  const std::size_t size = ElementSize(type);
  bool ok;
  if (std::endian::native == std::endian::little || size == 1) {
    ok = PutBytes(bytes, count);
  } else {
    std::vector<uint8_t> le(bytes, bytes + count);
    ToFileOrder(le.data(), count, size);
    ok = PutBytes(le.data(), count);
  }
  if (ok) AddToChecksum(bytes, count);
  return ok;
}

bool CQvStream::WriteString(std::u16string_view text) {
  if (m_error) return false;
  // A longer text would be cut by its 16-bit count and the file would lose it silently.
  if (!IsWriting() || text.size() > 0xFFFF) {
    MarkError();
    return false;
  }
  if (m_textDump) {
    if (!PutText("String: " + platform::Utf16ToUtf8Lossy(text) + "\n")) return false;
    AddToChecksum(text.data(), text.size() * 2);
    return true;
  }
  if (!WriteUInt16(static_cast<uint16_t>(text.size()))) return false;
  return Write(text.data(), text.size() * 2, kQvInt16);
}

// One line per value: "Int32: -5", "Double: 0.1"; numbers through to_chars, which never
// looks at the locale.
bool CQvStream::DumpValues(const uint8_t* data, std::size_t count, int type) {
  const std::size_t size = ElementSize(type);
  std::string out;
  std::size_t i = 0;
  if (type >= kQvInt8 && type <= kQvDouble) {
    for (; i + size <= count; i += size) {
      const uint8_t* v = data + i;
      switch (type) {
        case kQvInt8: out += "Int8: " + ToText(int{LoadLittle<int8_t>(v)}); break;
        case kQvInt16: out += "Int16: " + ToText(LoadLittle<int16_t>(v)); break;
        case kQvInt32: out += "Int32: " + ToText(LoadLittle<int32_t>(v)); break;
        case kQvInt64: out += "Int64: " + ToText(LoadLittle<int64_t>(v)); break;
        case kQvFloat: out += "Float: " + ToText(LoadLittle<float>(v)); break;
        case kQvDouble: out += "Double: " + ToText(LoadLittle<double>(v)); break;
      }
      out += '\n';
    }
  }
  if (i < count) {
    static const char kHex[] = "0123456789ABCDEF";
    out += "Raw:";
    for (; i < count; ++i) {
      out += ' ';
      out += kHex[data[i] >> 4];
      out += kHex[data[i] & 15];
    }
    out += '\n';
  }
  return PutText(out);
}
