/*
 * Packs bools, ints, doubles and texts one after another into a byte buffer and reads them back. A
 * value passes through the property register: the handlers at the end move it between the register
 * and the one shared stream, whose buffer is either its own or the host's. No kind is stored with
 * a value, so a reader must ask for the same kinds in the order they were written. Reading and
 * writing share one position, which has to be set back to the start between the two.
 */
#include "engine/api/xdata_stream.h"

#include <cstring>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/prop_dispatch.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"

namespace gx {

GxXDataStream& GxXDataStream::Get() {
  static GxXDataStream stream;
  return stream;
}

std::uint8_t* GxXDataStream::Begin() {
  position_ = 0;
  if (owned_) {
    // The caller forgot to clear the last buffer: no target until it does.
    target_ = nullptr;
    return nullptr;
  }
  owned_ = std::make_unique<std::uint8_t[]>(kBufferSize);  // value-initialised: zeroed
  target_ = owned_.get();
  return target_;
}

bool GxXDataStream::Set(void* hostBuffer) {
  if (hostBuffer == nullptr) return false;
  // Frees the stream's own buffer, so a pointer handed out earlier by Begin is no longer valid.
  owned_.reset();
  // The limits for the stream's own buffer apply here too, so the host's memory must be at least
  // kBufferSize bytes.
  target_ = static_cast<std::uint8_t*>(hostBuffer);
  position_ = 0;
  return true;
}

void GxXDataStream::Clear() {
  // A host buffer stays the target and only the position goes back to 0, which lets the host read
  // what it has just written.
  if (owned_) {
    owned_.reset();
    target_ = nullptr;
  }
  position_ = 0;
}

bool GxXDataStream::CanWrite(std::size_t bytes) const {
  // A write may still start exactly at its limit, whereas a read must start below its own.
  return target_ && position_ <= kWriteLimit && position_ + bytes <= kBufferSize;
}

bool GxXDataStream::CanRead(std::size_t bytes) const {
  return target_ && position_ < kReadLimit && position_ + bytes <= kBufferSize;
}

// Does no checking; callers test CanWrite first. Copying bytes also avoids any need for alignment,
// since a bool moves the position by one.
void GxXDataStream::Write(const void* bytes, std::size_t size) {
  std::memcpy(target_ + position_, bytes, size);
  position_ += size;
}

void GxXDataStream::Read(void* bytes, std::size_t size) {
  std::memcpy(bytes, target_ + position_, size);
  position_ += size;
}

bool GxXDataStream::PutBool(bool value) {
  if (!CanWrite(1)) return false;
  const std::uint8_t b = value ? 1 : 0;
  Write(&b, 1);
  return true;
}

bool GxXDataStream::PutInt(std::int32_t value) {
  if (!CanWrite(4)) return false;
  Write(&value, 4);
  return true;
}

bool GxXDataStream::PutDouble(double value) {
  if (!CanWrite(8)) return false;
  Write(&value, 8);
  return true;
}

bool GxXDataStream::PutText(std::u16string_view text) {
  // For "ab" the count is 3, so the text takes 2 bytes of count and 6 of characters, 8 in all. The
  // count must fit in 16 bits.
  const std::size_t count = text.size() + 1;  // with the closing 0 character
  if (count > 0xFFFF || position_ + text.size() + 1 > kWriteLimit) return false;
  if (!CanWrite(2 + 2 * count)) return false;
  const std::uint16_t n = static_cast<std::uint16_t>(count);
  Write(&n, 2);
  Write(text.data(), 2 * text.size());
  const char16_t zero = 0;
  Write(&zero, 2);
  return true;
}

bool GxXDataStream::GetBool(bool& value) {
  if (!CanRead(1)) return false;
  std::uint8_t b = 0;
  Read(&b, 1);
  value = b != 0;
  return true;
}

bool GxXDataStream::GetInt(std::int32_t& value) {
  if (!CanRead(4)) return false;
  Read(&value, 4);
  return true;
}

bool GxXDataStream::GetDouble(double& value) {
  if (!CanRead(8)) return false;
  Read(&value, 8);
  return true;
}

bool GxXDataStream::GetText(std::u16string& text) {
  if (!CanRead(2)) return false;
  std::uint16_t count = 0;
  // The count is only peeked at, so a refusal leaves the position where it was.
  std::memcpy(&count, target_ + position_, 2);
  // A count that runs past the buffer is refused before anything is read.
  if (position_ + 2 + 2 * static_cast<std::size_t>(count) > kBufferSize) return false;
  position_ += 2;
  text.resize(count);
  if (count) Read(text.data(), 2 * static_cast<std::size_t>(count));
  // Cuts at the first 0 character, which drops the stored terminator: the 3 characters read for
  // "ab" become 2.
  const std::size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return true;
}

namespace {

// The kind must match the id exactly. It is tested before the stream is touched, so a mismatch
// does not move the position.
int XDataPut(void*, int id, int type) {
  GxXDataStream& s = GxXDataStream::Get();
  const GxPropRegister& reg = PropRegister();
  switch (id) {
    case 10901: return type == kPropBool && s.PutBool(reg.boolValue != 0) ? 1 : 0;
    case 10902: return type == kPropInt && s.PutInt(reg.intValue) ? 1 : 0;
    case 10903: return type == kPropDouble && s.PutDouble(reg.doubleValue) ? 1 : 0;
    case 10907: return type == kPropString && s.PutText(reg.Text()) ? 1 : 0;
    default: return 0;
  }
}

int XDataGet(void*, int id, int type) {
  GxXDataStream& s = GxXDataStream::Get();
  GxPropRegister& reg = PropRegister();
  switch (id) {
    case 10901: {
      bool v = false;
      if (type != kPropBool || !s.GetBool(v)) return 0;
      reg.boolValue = v ? 1 : 0;
      return 1;
    }
    case 10902: return type == kPropInt && s.GetInt(reg.intValue) ? 1 : 0;
    case 10903: return type == kPropDouble && s.GetDouble(reg.doubleValue) ? 1 : 0;
    case 10907: {
      std::u16string text;
      if (type != kPropString || !s.GetText(text)) return 0;
      reg.SetText(text);
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

// The handlers ignore their object argument, because there is just one stream.
void InstallXDataStreamProps() { SetPropHandlers(PropOwner::kXDataStream, &XDataGet, &XDataPut); }

}  // namespace gx

GX_API void* gxXDataBegin(void) try {
  GX_ENTRY_GUARD();
  // Null when an own buffer from an earlier call has not been cleared.
  return gx::GxXDataStream::Get().Begin();
} GX_EXPORT_CATCH()

GX_API int gxXDataSet(void* buffer) try {
  GX_ENTRY_GUARD();
  return gx::GxXDataStream::Get().Set(buffer) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxXDataEnd(void) try {
  GX_ENTRY_GUARD();
  // Gives the bytes passed so far and ends nothing; the buffer and position stay as they are.
  return static_cast<int>(gx::GxXDataStream::Get().Position());
} GX_EXPORT_CATCH()

GX_API int gxXDataClear(void) try {
  GX_ENTRY_GUARD();
  gx::GxXDataStream::Get().Clear();
  return 1;
} GX_EXPORT_CATCH()
