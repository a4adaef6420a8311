// Feeds arbitrary bytes to CQvStream reading in memory mode. The first bytes choose the
// file version, whether the checksum runs, and a script of read kinds; the rest is the
// block read. Every read kind runs, with the error-flag contract checked as it goes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shared/util/qv_stream.h"

namespace {

// Stops the run on a broken promise of the stream, so the fuzzer keeps the input.
void Check(bool ok) {
  if (!ok) std::abort();
}

// A read after a failure must leave its output as it was.
template <class T, class ReadFn>
void ReadKeeping(CQvStream& s, ReadFn read) {
  const bool failedBefore = s.HasError();
  T value;
  std::memset(&value, 0x5A, sizeof value);
  T before = value;
  const uint64_t remaining = s.Remaining();
  const bool ok = read(value);
  Check(ok == !s.HasError() || failedBefore);
  if (failedBefore) Check(!ok && std::memcmp(&value, &before, sizeof value) == 0);
  if (!ok) Check(s.HasError());
  Check(s.Remaining() <= remaining);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int32_t versions[] = {0, 31, 39, 40, 48, 49, 54, 100, 157};
  const int32_t version = versions[data[0] % (sizeof versions / sizeof versions[0])];
  const bool checksum = (data[1] & 1) != 0;
  const std::size_t scriptLength = std::min<std::size_t>(data[2] % 64, size - 3);
  const uint8_t* script = data + 3;
  const uint8_t* block = script + scriptLength;
  const std::size_t blockSize = size - 3 - scriptLength;

  CQvStream s;
  Check(s.OpenMemoryRead(block, blockSize));
  s.SetVersion(version);
  s.EnableChecksum(checksum);
  Check(s.Remaining() == blockSize);

  for (std::size_t i = 0; i < scriptLength; ++i) {
    const uint8_t op = script[i];
    switch (op % 16) {
      case 0: ReadKeeping<uint8_t>(s, [&](uint8_t& v) { return s.ReadByte(v); }); break;
      case 1: ReadKeeping<int8_t>(s, [&](int8_t& v) { return s.ReadInt8(v); }); break;
      case 2: {
        // Not through ReadKeeping: a bool must not be filled with a pattern byte.
        const bool failedBefore = s.HasError();
        bool value = true;
        const bool ok = s.ReadBool(value);
        if (!ok) Check(value && s.HasError());
        if (failedBefore) Check(!ok);
        break;
      }
      case 3: ReadKeeping<int16_t>(s, [&](int16_t& v) { return s.ReadInt16(v); }); break;
      case 4: ReadKeeping<uint16_t>(s, [&](uint16_t& v) { return s.ReadUInt16(v); }); break;
      case 5: ReadKeeping<int32_t>(s, [&](int32_t& v) { return s.ReadInt32(v); }); break;
      case 6: ReadKeeping<uint32_t>(s, [&](uint32_t& v) { return s.ReadUInt32(v); }); break;
      case 7: ReadKeeping<int64_t>(s, [&](int64_t& v) { return s.ReadInt64(v); }); break;
      case 8: ReadKeeping<float>(s, [&](float& v) { return s.ReadFloat(v); }); break;
      case 9: ReadKeeping<double>(s, [&](double& v) { return s.ReadDouble(v); }); break;
      case 10: ReadKeeping<int64_t>(s, [&](int64_t& v) { return s.ReadHandle(v); }); break;
      case 11: {
        // A fixed buffer of a capacity chosen by the script; guard units catch overruns.
        const std::size_t capacity = op >> 4;  // 0..15
        std::vector<char16_t> buf(capacity + 2, u'#');
        const bool failedBefore = s.HasError();
        const bool ok = s.ReadString(buf.data(), capacity);
        Check(buf[capacity] == u'#' && buf[capacity + 1] == u'#');
        if (ok) Check(std::char_traits<char16_t>::length(buf.data()) < capacity);
        if (failedBefore) Check(!ok && (capacity == 0 || buf[0] == u'#'));
        break;
      }
      case 12: {
        std::u16string text = u"keep";
        const bool failedBefore = s.HasError();
        const uint64_t remaining = s.Remaining();
        const bool ok = s.ReadString(text);
        if (ok) Check(text.size() * 2 + 2 <= remaining);
        if (!ok) Check(text == u"keep");
        if (failedBefore) Check(!ok);
        break;
      }
      case 13: {
        uint8_t raw[16];
        std::memset(raw, 0x5A, sizeof raw);
        const std::size_t n = op >> 4;
        const bool failedBefore = s.HasError();
        const bool ok = s.Read(raw, n);
        if (!ok) Check(raw[0] == 0x5A);  // a short read copies nothing
        if (failedBefore) Check(!ok || n == 0);
        break;
      }
      case 14: s.Skip(op >> 4); break;
      case 15: {
        // A count from the data, checked against what remains as a file reader would.
        uint32_t count = 0;
        if (s.ReadUInt32(count) && count <= s.Remaining() / 8) {
          double d;
          for (uint32_t k = 0; k < count; ++k) Check(s.ReadDouble(d));
        }
        break;
      }
    }
  }
  if (!checksum) Check(s.Checksum() == 0);
  s.Close();
  return 0;
}
