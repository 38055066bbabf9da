// The RIFF WAVE reader behind PlaySoundA(SND_MEMORY). The image comes as a bare pointer,
// so its own RIFF length is the only bound there is: nothing past it is read, and a
// chunk that claims to run past it makes the image malformed. Only uncompressed 8- and
// 16-bit PCM is accepted, any number of channels at any non-zero rate; everything else
// is refused, never guessed at.
#include "winmm/winmm_private.h"

#include "common/byte_reader.h"

#include <cstring>

namespace winlayer::winmm {
namespace {

constexpr uint16_t kWaveFormatPcm = 1;
constexpr size_t kRiffHeaderBytes = 12;  // "RIFF", its length, "WAVE"
constexpr size_t kPcmFormatBytes = 16;   // the PCMWAVEFORMAT part of a format chunk
// No sound image of any use is this large; a larger RIFF length is garbage.
constexpr uint32_t kMaxRiffLength = 256u << 20;

bool IsTag(const char tag[4], const char *expected) { return std::memcmp(tag, expected, 4) == 0; }

// The format chunk's fields, checked for what can be played: a zero channel count or
// block alignment is refused rather than divided by.
bool ReadPcmFormat(ByteReader chunk, SoundFormat *format) {
    uint16_t format_tag, channels, block_align, bits;
    uint32_t rate, bytes_per_second;
    if (!chunk.Read16(&format_tag) || !chunk.Read16(&channels) || !chunk.Read32(&rate) ||
        !chunk.Read32(&bytes_per_second) || !chunk.Read16(&block_align) || !chunk.Read16(&bits))
        return false;
    if (format_tag != kWaveFormatPcm || (bits != 8 && bits != 16)) return false;
    if (channels == 0 || rate == 0 || block_align == 0) return false;
    format->channels = channels;
    format->samples_per_second = rate;
    format->bits_per_sample = bits;
    return true;
}

}  // namespace

bool ParseWave(const void *image, SoundFormat *format, std::vector<uint8_t> *samples) {
    if (!image) return false;
    const auto *bytes = static_cast<const uint8_t *>(image);
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
    uint32_t riff_length = Le32(bytes + 4);
    if (riff_length < 4 || riff_length > kMaxRiffLength) return false;
    ByteReader chunks(bytes + kRiffHeaderBytes, riff_length - 4);

    // The first format chunk, then the first data chunk after it; other chunks are skipped.
    bool have_format = false;
    SoundFormat found;
    for (;;) {
        char tag[4];
        uint32_t length;
        ByteReader chunk(nullptr, 0);
        if (!chunks.ReadTag(tag) || !chunks.Read32(&length) || !chunks.Take(length, &chunk)) return false;
        if (length & 1) chunks.Skip(1);  // the pad byte, when the image holds one
        if (IsTag(tag, "fmt ") && !have_format) {
            if (length < kPcmFormatBytes || !ReadPcmFormat(chunk, &found)) return false;
            have_format = true;
        } else if (IsTag(tag, "data")) {
            if (!have_format) return false;
            *format = found;
            samples->assign(chunk.Here(), chunk.Here() + chunk.Remaining());
            return true;
        }
    }
}

}  // namespace winlayer::winmm
