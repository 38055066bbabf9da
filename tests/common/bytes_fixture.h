// Little-endian fields of a file's bytes, for tests: the layer's one reader behind a
// bounds check, so that a file too short for a field fails its test instead of being
// read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "../../winlayer/common/byte_reader.h"

namespace testbytes {

inline const uint8_t *Field(const std::vector<uint8_t> &b, size_t at, size_t width) {
    if (at > b.size() || b.size() - at < width) throw std::out_of_range("field past the end of the bytes");
    return b.data() + at;
}

inline uint16_t Le16(const std::vector<uint8_t> &b, size_t at) { return winlayer::Le16(Field(b, at, 2)); }
inline uint32_t Le32(const std::vector<uint8_t> &b, size_t at) { return winlayer::Le32(Field(b, at, 4)); }

}  // namespace testbytes
