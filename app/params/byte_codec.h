#pragma once
// Little-endian field readers and writers for the binary parameter tables: records
// are read and written field by field at their file offsets, never as memory images.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace params {

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    int32_t Int32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    double Real()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(Byte()) << (8 * i);
        return std::bit_cast<double>(v);
    }
    /// Copies n bytes into out.
    void Bytes(void* out, size_t n)
    {
        std::memcpy(out, bytes_.data() + pos_, n);
        pos_ += n;
    }
    /// A zero-terminated text in a field of n bytes (the whole field when it has no zero).
    std::string Text(size_t n)
    {
        std::string_view field = bytes_.substr(pos_, n);
        pos_ += n;
        return std::string(field.substr(0, field.find('\0')));
    }
    void Skip(size_t n) { pos_ += n; }
    size_t Position() const { return pos_; }

private:
    uint8_t Byte() { return static_cast<uint8_t>(bytes_[pos_++]); }

    std::string_view bytes_;
    size_t pos_ = 0;
};

class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : out_(out) {}

    void Int32(int32_t value)
    {
        uint32_t v = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void Real(double value)
    {
        uint64_t v = std::bit_cast<uint64_t>(value);
        for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void Bytes(const void* data, size_t n) { out_.append(static_cast<const char*>(data), n); }
    /// The text cut to n - 1 bytes, zero-padded to a field of n bytes.
    void Text(std::string_view text, size_t n)
    {
        std::string_view cut = text.substr(0, n - 1);
        out_.append(cut);
        out_.append(n - cut.size(), '\0');
    }
    void Zeros(size_t n) { out_.append(n, '\0'); }

private:
    std::string& out_;
};

}  // namespace params
