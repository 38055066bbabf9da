// WAVE images for the sound tests: well formed, or bent in one named way, as a sound
// resource would hold them.
#pragma once

#include <cstdint>
#include <vector>

namespace winlayer {

inline void PutLe16(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLe32(std::vector<uint8_t> &out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}
// Byte by byte: a ranged insert of the four bytes trips GCC's overflow warning.
inline void PutTag(std::vector<uint8_t> &out, const char *tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

struct WaveShape {
    uint16_t format_tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 8;
    uint32_t fmt_length = 16;
    bool list_before_fmt = false;
    int32_t riff_length_adjust = 0;  // added to the true RIFF length
    int32_t data_length_adjust = 0;  // added to the true data length
    int32_t block_align_adjust = 0;  // added to channels x bytes per sample
    bool data_before_fmt = false;
    bool no_data = false;
    bool no_pad = false;  // an odd data chunk ends the image without its pad byte
    bool chunk_after_data = false;
};

inline void AppendFormatChunk(std::vector<uint8_t> &body, const WaveShape &shape) {
    PutTag(body, "fmt ");
    PutLe32(body, shape.fmt_length);
    uint16_t align = static_cast<uint16_t>(shape.channels * shape.bits / 8 + shape.block_align_adjust);
    PutLe16(body, shape.format_tag);
    PutLe16(body, shape.channels);
    PutLe32(body, shape.rate);
    PutLe32(body, shape.rate * align);
    PutLe16(body, align);
    PutLe16(body, shape.bits);
    for (uint32_t i = 16; i < shape.fmt_length; ++i) body.push_back(0);
    if (shape.fmt_length & 1) body.push_back(0);
}

inline void AppendDataChunk(std::vector<uint8_t> &body, const std::vector<uint8_t> &samples, const WaveShape &shape) {
    PutTag(body, "data");
    PutLe32(body, static_cast<uint32_t>(samples.size() + shape.data_length_adjust));
    body.insert(body.end(), samples.begin(), samples.end());
    if ((samples.size() & 1) && !shape.no_pad) body.push_back(0);
}

// A RIFF WAVE image of the given samples.
inline std::vector<uint8_t> MakeWave(const std::vector<uint8_t> &samples, const WaveShape &shape = {}) {
    std::vector<uint8_t> body;
    PutTag(body, "WAVE");
    if (shape.list_before_fmt) {
        PutTag(body, "LIST");
        PutLe32(body, 5);
        body.insert(body.end(), {'I', 'N', 'F', 'O', 'x', 0});  // odd length, padded
    }
    if (shape.data_before_fmt && !shape.no_data) AppendDataChunk(body, samples, shape);
    AppendFormatChunk(body, shape);
    if (!shape.data_before_fmt && !shape.no_data) AppendDataChunk(body, samples, shape);
    if (shape.chunk_after_data) {
        PutTag(body, "junk");
        PutLe32(body, 4);
        PutLe32(body, 0);
    }
    std::vector<uint8_t> image;
    PutTag(image, "RIFF");
    PutLe32(image, static_cast<uint32_t>(body.size() + shape.riff_length_adjust));
    image.insert(image.end(), body.begin(), body.end());
    return image;
}

inline std::vector<uint8_t> Sawtooth(size_t n) {
    std::vector<uint8_t> samples(n);
    for (size_t i = 0; i < n; ++i) samples[i] = static_cast<uint8_t>(i * 7);
    return samples;
}

}  // namespace winlayer
