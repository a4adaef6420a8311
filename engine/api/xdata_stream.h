#pragma once
// The XData buffer: a byte stream that hosts fill and read value by value through
// the property ids 10901-10910 (bool, int, double, text), to keep as an entity's or
// a drawing's binary XData. The target is either the engine's own 65536-byte
// buffer or one the host hands over, which must be as large.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace gx {

class GxXDataStream {
 public:
  static constexpr std::size_t kBufferSize = 65536;
  /// Writes start no later than here; reads start before kReadLimit.
  static constexpr std::size_t kWriteLimit = 65499;
  static constexpr std::size_t kReadLimit = 65500;

  /// The process's stream.
  static GxXDataStream& Get();

  /// A new zeroed engine buffer as the target; null (and no target) when one
  /// exists already.
  std::uint8_t* Begin();
  /// A host buffer as the target; the engine buffer goes. False for null.
  bool Set(void* hostBuffer);
  std::size_t Position() const { return position_; }
  /// Frees the engine buffer (a host target stays); position 0.
  void Clear();

  bool PutBool(bool value);
  bool PutInt(std::int32_t value);
  bool PutDouble(double value);
  /// A 16-bit count n+1, the n characters and a 0 character.
  bool PutText(std::u16string_view text);
  bool GetBool(bool& value);
  bool GetInt(std::int32_t& value);
  bool GetDouble(double& value);
  bool GetText(std::u16string& text);

 private:
  bool CanWrite(std::size_t bytes) const;
  bool CanRead(std::size_t bytes) const;
  void Write(const void* bytes, std::size_t size);
  void Read(void* bytes, std::size_t size);

  std::unique_ptr<std::uint8_t[]> owned_;
  std::uint8_t* target_ = nullptr;
  std::size_t position_ = 0;
};

/// Installs the property handler of the ids 10901-10910.
void InstallXDataStreamProps();

}  // namespace gx
