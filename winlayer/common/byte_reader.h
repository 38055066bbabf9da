// Little-endian reading of outside data (sound images, bitmap headers): fixed-offset
// reads for headers already known to be long enough, and a bounded cursor that fails
// instead of running past the end of what it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace winlayer {

inline uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

class ByteReader {
public:
    ByteReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    size_t Position() const { return position_; }
    size_t Remaining() const { return size_ - position_; }
    const uint8_t *Here() const { return data_ + position_; }

    // Each read either takes all it asks for and moves on, or fails and leaves the
    // cursor where it was.
    bool Skip(size_t n) {
        if (n > Remaining()) return false;
        position_ += n;
        return true;
    }
    bool Read16(uint16_t *value) {
        if (Remaining() < 2) return false;
        *value = Le16(Here());
        position_ += 2;
        return true;
    }
    bool Read32(uint32_t *value) {
        if (Remaining() < 4) return false;
        *value = Le32(Here());
        position_ += 4;
        return true;
    }
    // Four bytes read as a tag ("RIFF", "fmt "), whatever they hold.
    bool ReadTag(char tag[4]) {
        if (Remaining() < 4) return false;
        std::memcpy(tag, Here(), 4);
        position_ += 4;
        return true;
    }
    // The next n bytes as a reader of their own; this one moves past them.
    bool Take(size_t n, ByteReader *part) {
        if (n > Remaining()) return false;
        *part = ByteReader(Here(), n);
        position_ += n;
        return true;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace winlayer
