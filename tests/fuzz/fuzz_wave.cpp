// The sound service's WAVE reader on arbitrary bytes: the image sits at the start of an
// allocation exactly as long as its RIFF length claims (zeros after the input), so any
// read past that length is a sanitizer failure. What the reader accepts must be playable
// PCM no longer than the image, and PlaySoundA must play exactly it or refuse.
#include "fuzz_support.h"

#include "common/byte_reader.h"
#include "common/internal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Claims far beyond the input would only cost memory to test; the reader refuses any
// above 256 MiB by itself.
constexpr size_t kMaxClaimBeyondInput = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FreshLayer();
    winlayer::UseVirtualClock(true);
    if (size < 12) return 0;  // a WAVE image is at least its RIFF header; the caller's pointer says no less
    size_t claimed = 8 + size_t{winlayer::Le32(data + 4)};
    if (claimed > size + kMaxClaimBeyondInput) return 0;
    size_t length = std::max(size, claimed);
    std::unique_ptr<uint8_t[]> image(new uint8_t[length]());
    std::memcpy(image.get(), data, size);

    winlayer::SoundFormat format;
    std::vector<uint8_t> samples;
    bool accepted = winlayer::winmm::ParseWave(image.get(), &format, &samples);
    if (accepted) {
        Check(format.channels >= 1 && format.samples_per_second >= 1);
        Check(format.bits_per_sample == 8 || format.bits_per_sample == 16);
        Check(samples.size() + 44 <= claimed);  // RIFF header, a 16-byte format chunk, the data header
    }
    BOOL played = PlaySoundA(reinterpret_cast<LPCSTR>(image.get()), NULL, SND_MEMORY | SND_NODEFAULT);
    if (!accepted) Check(!played);
    Check(played ? winlayer::PlayedSound() == samples : winlayer::PlayedSound().empty());
    winlayer::Reset();
    CheckNothingLeft();
    return 0;
}
