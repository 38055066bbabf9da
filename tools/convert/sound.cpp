// The greeting's sound, always in a form the platform plays: PCM of 8 or 16 bits, one or
// two channels, at most 48 kHz, "fmt " before "data". A WAVE file already like that is
// kept byte for byte; anything else libsndfile reads is decoded, mixed down, resampled.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <samplerate.h>
#include <sndfile.h>

#include "convert.h"

namespace splashconv {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint32_t kMinRate = 1000;
// Every Windows version's wave output takes 48 kHz; higher rates are resampled to it.
constexpr uint32_t kMaxRate = 48000;
// libsndfile's own ceiling for a channel count; more is a damaged header.
constexpr int kMaxInputChannels = 1024;

uint32_t Le32(const Bytes &b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t Le16(const Bytes &b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
void Put32(Bytes *b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes *b, uint16_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(Bytes *b, const char *tag) {
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(tag[i]));
}

bool IsRiffWave(const Bytes &b) {
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}

std::string LengthLimitText() {
    return "the sound is longer than " + std::to_string(kMaxSoundSeconds / 60) + " minutes";
}

enum class WaveCheck { Playable, Decode, DataFirst, Broken };

// Walks the chunks of a RIFF WAVE file. Playable: a PCM format the platform plays, then
// a non-empty data chunk, all inside the file and within the length limit. Decode: a
// sound libsndfile may read into such a form (another encoding or bit depth, more
// channels, a higher rate, the chunks in another order).
WaveCheck CheckWave(const Bytes &b, SoundReport *report, std::string *error) {
    const uint64_t riffEnd = uint64_t{Le32(b, 4)} + 8;
    if (riffEnd > b.size()) {
        *error = "truncated WAVE file: the RIFF chunk claims " + std::to_string(riffEnd) + " bytes, the file has " +
                 std::to_string(b.size());
        return WaveCheck::Broken;
    }
    bool haveFormat = false;
    bool playable = false;
    for (uint64_t at = 12; at + 8 <= riffEnd;) {
        const uint32_t size = Le32(b, at + 4);
        if (at + 8 + size > riffEnd) {
            *error = "truncated WAVE file: a chunk runs past the end";
            return WaveCheck::Broken;
        }
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && !haveFormat) {
            if (size < 16) {
                *error = "the WAVE format chunk is too short";
                return WaveCheck::Broken;
            }
            haveFormat = true;
            const uint16_t tag = Le16(b, at + 8);
            report->channels = Le16(b, at + 10);
            report->rate = Le32(b, at + 12);
            const uint32_t bytesPerSecond = Le32(b, at + 16);
            const uint16_t blockAlign = Le16(b, at + 20);
            report->bits = Le16(b, at + 22);
            if (tag != kFormatPcm) return WaveCheck::Decode;
            const bool consistent = report->channels >= 1 && report->rate > 0 && report->bits > 0 &&
                                    report->bits % 8 == 0 &&
                                    blockAlign == uint32_t{report->channels} * report->bits / 8 &&
                                    bytesPerSecond == uint64_t{report->rate} * blockAlign;
            if (!consistent) {
                *error = "the PCM format chunk is inconsistent (channels, rate, bits and block size disagree)";
                return WaveCheck::Broken;
            }
            playable = (report->bits == 8 || report->bits == 16) && report->channels <= 2 && report->rate >= kMinRate &&
                       report->rate <= kMaxRate;
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            // The platform's reader (and libsndfile) want the format first.
            if (!haveFormat) return WaveCheck::DataFirst;
            if (!playable) return WaveCheck::Decode;
            if (size == 0) {
                *error = "the sound is empty (no samples in a data chunk)";
                return WaveCheck::Broken;
            }
            report->seconds =
                static_cast<double>(size) / (uint64_t{report->rate} * report->channels * report->bits / 8);
            if (report->seconds > kMaxSoundSeconds) {
                *error = LengthLimitText();
                return WaveCheck::Broken;
            }
            return WaveCheck::Playable;
        }
        at += 8 + size + (size & 1);
    }
    if (!haveFormat) {
        *error = "the WAVE file has no format chunk";
        return WaveCheck::Broken;
    }
    *error = "the sound is empty (no data chunk)";
    return WaveCheck::Broken;
}

// The file's first format chunk, then its first data chunk, and nothing else: the chunks
// checked whole by CheckWave, which found the data first.
Bytes FormatFirst(const Bytes &b) {
    Bytes format, data;
    const uint64_t riffEnd = uint64_t{Le32(b, 4)} + 8;
    for (uint64_t at = 12; at + 8 <= riffEnd;) {
        const uint32_t size = Le32(b, at + 4);
        Bytes *into = std::memcmp(&b[at], "fmt ", 4) == 0   ? &format
                      : std::memcmp(&b[at], "data", 4) == 0 ? &data
                                                            : nullptr;
        if (into != nullptr && into->empty()) {
            into->assign(b.begin() + at, b.begin() + at + 8 + size);
            if (size & 1) into->push_back(0);
        }
        at += 8 + size + (size & 1);
    }
    Bytes out;
    PutTag(&out, "RIFF");
    Put32(&out, static_cast<uint32_t>(4 + format.size() + data.size()));
    PutTag(&out, "WAVE");
    out.insert(out.end(), format.begin(), format.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// libsndfile reads from the bytes already in memory.
struct MemoryReader {
    const Bytes *data;
    sf_count_t at = 0;
};
sf_count_t ReaderLength(void *user) { return static_cast<sf_count_t>(static_cast<MemoryReader *>(user)->data->size()); }
sf_count_t ReaderSeek(sf_count_t offset, int whence, void *user) {
    MemoryReader *r = static_cast<MemoryReader *>(user);
    const sf_count_t base = whence == SEEK_CUR ? r->at : whence == SEEK_END ? ReaderLength(user) : 0;
    const sf_count_t to = base + offset;
    if (to < 0 || to > ReaderLength(user)) return -1;
    return r->at = to;
}
sf_count_t ReaderRead(void *out, sf_count_t count, void *user) {
    MemoryReader *r = static_cast<MemoryReader *>(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, ReaderLength(user) - r->at));
    std::memcpy(out, r->data->data() + r->at, static_cast<size_t>(n));
    r->at += n;
    return n;
}
sf_count_t ReaderWrite(const void *, sf_count_t, void *) { return 0; }
sf_count_t ReaderTell(void *user) { return static_cast<MemoryReader *>(user)->at; }

// One or two channels from any number: stereo stays, more are averaged into one (a
// surround layout's speakers all carry the sound; none of it is dropped).
std::vector<float> MixDown(const std::vector<float> &in, int channels, int *outChannels) {
    if (channels <= 2) {
        *outChannels = channels;
        return in;
    }
    *outChannels = 1;
    const size_t frames = in.size() / channels;
    std::vector<float> out(frames);
    for (size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) sum += in[f * channels + c];
        out[f] = sum / static_cast<float>(channels);
    }
    return out;
}

// Rates above the platform's are brought down while the sound decodes, one block at a
// time, so that only the output is ever held whole.
class Resampler {
public:
    Resampler(int channels, uint32_t from, uint32_t to) : channels_(channels), ratio_(static_cast<double>(to) / from) {
        int result = 0;
        state_ = src_new(SRC_SINC_MEDIUM_QUALITY, channels, &result);
        if (state_ == NULL) error_ = result;
    }
    ~Resampler() {
        if (state_ != NULL) src_delete(state_);
    }
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;

    // Appends what these frames give (all of what is left once `last`) to `out`.
    bool Process(const float *in, size_t frames, bool last, std::vector<float> *out, std::string *error) {
        if (state_ == NULL) return Fail(error_, error);
        SRC_DATA data = {};
        const float none = 0;
        data.data_in = frames > 0 ? in : &none;  // the converter wants a pointer even for no frames
        data.input_frames = static_cast<long>(frames);
        data.src_ratio = ratio_;
        data.end_of_input = last ? 1 : 0;
        for (;;) {
            block_.resize(static_cast<size_t>(std::ceil(data.input_frames * ratio_) + 256) * channels_);
            data.data_out = block_.data();
            data.output_frames = static_cast<long>(block_.size() / channels_);
            const int result = src_process(state_, &data);
            if (result != 0) return Fail(result, error);
            // Only the frames the converter generated: the rest of the block is scratch.
            out->insert(out->end(), block_.begin(), block_.begin() + data.output_frames_gen * channels_);
            data.data_in += data.input_frames_used * channels_;
            data.input_frames -= data.input_frames_used;
            const bool stuck = data.input_frames_used == 0 && data.output_frames_gen == 0;
            if (stuck || (data.input_frames == 0 && (!last || data.output_frames_gen == 0))) return true;
        }
    }

private:
    static bool Fail(int result, std::string *error) {
        *error = std::string("cannot resample the sound: ") + src_strerror(result);
        return false;
    }
    SRC_STATE *state_ = NULL;
    int error_ = 0;
    int channels_;
    double ratio_;
    std::vector<float> block_;
};

// Interleaved samples of -1 to 1 (clipped there) as a 16-bit PCM WAVE file of its own.
void WritePcm16Wave(const std::vector<float> &samples, uint16_t channels, uint32_t rate, Bytes *wave) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    const uint16_t blockAlign = static_cast<uint16_t>(2 * channels);
    wave->clear();
    wave->reserve(44 + dataBytes);
    PutTag(wave, "RIFF");
    Put32(wave, 36 + dataBytes);
    PutTag(wave, "WAVE");
    PutTag(wave, "fmt ");
    Put32(wave, 16);
    Put16(wave, kFormatPcm);
    Put16(wave, channels);
    Put32(wave, rate);
    Put32(wave, rate * blockAlign);
    Put16(wave, blockAlign);
    Put16(wave, 16);
    PutTag(wave, "data");
    Put32(wave, dataBytes);
    for (float s : samples) {
        const float scaled = std::nearbyint(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        Put16(wave, static_cast<uint16_t>(static_cast<int16_t>(scaled)));
    }
}

// Decodes to interleaved floats, then one or two channels at a playable rate as 16-bit
// PCM in a WAVE file of its own.
bool Decode(const Bytes &input, Bytes *wave, SoundReport *report, std::string *error) {
    SF_VIRTUAL_IO io = {ReaderLength, ReaderSeek, ReaderRead, ReaderWrite, ReaderTell};
    MemoryReader reader{&input};
    SF_INFO info = {};
    SNDFILE *file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (file == NULL) {
        *error = std::string("not a sound the converter reads: ") + sf_strerror(NULL);
        return false;
    }
    struct Closer {
        SNDFILE *f;
        ~Closer() { sf_close(f); }
    } closer{file};
    if (info.channels < 1 || info.channels > kMaxInputChannels || info.samplerate < static_cast<int>(kMinRate) ||
        info.samplerate > 384000) {
        *error = "unsupported sound shape: " + std::to_string(info.channels) + " channels at " +
                 std::to_string(info.samplerate) + " Hz";
        return false;
    }
    // The length is what decodes: a header's count may be missing (a streamed FLAC, a cut
    // Ogg), which libsndfile reports as the largest count. Every block is mixed down and
    // brought to a playable rate as it comes, so only the output is held.
    const uint64_t maxFrames = static_cast<uint64_t>(kMaxSoundSeconds) * info.samplerate;
    // Clipping is left to the conversion to 16 bits below, not done by libsndfile.
    sf_command(file, SFC_SET_CLIPPING, NULL, SF_FALSE);
    const int channels = info.channels <= 2 ? info.channels : 1;
    const uint32_t rate = std::min(static_cast<uint32_t>(info.samplerate), kMaxRate);
    Resampler resampler(channels, static_cast<uint32_t>(info.samplerate), rate);
    std::vector<float> samples, chunk(4096 * static_cast<size_t>(info.channels));
    uint64_t decoded = 0;
    for (;;) {
        const sf_count_t frames = sf_readf_float(file, chunk.data(), 4096);
        const bool last = frames <= 0;
        decoded += last ? 0 : static_cast<uint64_t>(frames);
        if (decoded > maxFrames) {
            *error = LengthLimitText();
            return false;
        }
        int mixed = 0;
        const std::vector<float> block =
            MixDown(std::vector<float>(chunk.begin(), chunk.begin() + std::max<sf_count_t>(frames, 0) * info.channels),
                    info.channels, &mixed);
        if (rate == static_cast<uint32_t>(info.samplerate))
            samples.insert(samples.end(), block.begin(), block.end());
        else if (!resampler.Process(block.data(), block.size() / channels, last, &samples, error))
            return false;
        if (last) break;
    }
    if (sf_error(file) != SF_ERR_NO_ERROR) {
        *error = std::string("cannot decode the sound: ") + sf_strerror(file);
        return false;
    }
    if (decoded == 0 || samples.empty()) {
        *error = "the sound is empty (no samples decoded)";
        return false;
    }
    const size_t frames = samples.size() / channels;
    report->channels = static_cast<uint16_t>(channels);
    report->rate = rate;
    report->bits = 16;
    report->seconds = static_cast<double>(frames) / rate;
    WritePcm16Wave(samples, report->channels, rate, wave);
    return true;
}

}  // namespace

bool ConvertSound(const std::string &input, const std::string &output, SoundReport *report, std::string *error) {
    Bytes data;
    if (!ReadInput(input, &data, error)) return false;
    Bytes wave;
    WaveCheck check = WaveCheck::Decode;
    if (IsRiffWave(data)) check = CheckWave(data, report, error);
    const bool reordered = check == WaveCheck::DataFirst;
    if (reordered) {
        data = FormatFirst(data);
        check = CheckWave(data, report, error);
    }
    if (check == WaveCheck::Broken || check == WaveCheck::DataFirst) {
        if (check == WaveCheck::DataFirst) *error = "the WAVE file has no format chunk";
        return false;
    }
    report->keptAsItIs = check == WaveCheck::Playable && !reordered;
    if (check == WaveCheck::Playable)
        wave.swap(data);
    else if (!Decode(data, &wave, report, error))
        return false;
    OutputFile file(output);
    return file.Write(wave, error) && file.Commit(error);
}

}  // namespace splashconv
