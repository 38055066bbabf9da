// The greeting's sound: a PCM WAVE file is kept byte for byte once its structure is
// checked; anything else libsndfile reads (FLAC, Ogg Vorbis, Opus, MP3, other WAVE
// encodings) is decoded to 16-bit PCM at the source's rate and channel count.
#include <cstring>

#include <sndfile.h>

#include "convert.h"

namespace splashconv {

namespace {

constexpr uint16_t kFormatPcm = 1;
// The greeting lasts as long as its sound; past this it is surely the wrong file.
constexpr double kMaxSeconds = 600.0;
constexpr int kMaxChannels = 8;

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

enum class WaveCheck { Pcm, OtherEncoding, Broken };

// Walks the chunks of a RIFF WAVE file. Pcm: a plain PCM format chunk and a non-empty
// data chunk, all inside the file; OtherEncoding: a sound format libsndfile may decode.
WaveCheck CheckWave(const Bytes &b, SoundReport *report, std::string *error) {
    const uint64_t riffEnd = uint64_t{Le32(b, 4)} + 8;
    if (riffEnd > b.size()) {
        *error = "truncated WAVE file: the RIFF chunk claims " + std::to_string(riffEnd) + " bytes, the file has " +
                 std::to_string(b.size());
        return WaveCheck::Broken;
    }
    bool haveFormat = false;
    uint64_t dataSize = 0;
    bool haveData = false;
    uint16_t tag = 0;
    for (uint64_t at = 12; at + 8 <= riffEnd;) {
        const uint32_t size = Le32(b, at + 4);
        if (at + 8 + size > riffEnd) {
            *error = "truncated WAVE file: a chunk runs past the end";
            return WaveCheck::Broken;
        }
        if (std::memcmp(&b[at], "fmt ", 4) == 0) {
            if (size < 16) {
                *error = "the WAVE format chunk is too short";
                return WaveCheck::Broken;
            }
            tag = Le16(b, at + 8);
            report->channels = Le16(b, at + 10);
            report->rate = Le32(b, at + 12);
            const uint32_t bytesPerSecond = Le32(b, at + 16);
            const uint16_t blockAlign = Le16(b, at + 20);
            report->bits = Le16(b, at + 22);
            haveFormat = true;
            if (tag != kFormatPcm) return WaveCheck::OtherEncoding;
            const bool sane = report->channels >= 1 && report->channels <= kMaxChannels && report->rate > 0 &&
                              (report->bits == 8 || report->bits == 16 || report->bits == 24 || report->bits == 32) &&
                              blockAlign == report->channels * report->bits / 8 &&
                              bytesPerSecond == uint64_t{report->rate} * blockAlign;
            if (!sane) {
                *error = "the PCM format chunk is inconsistent (channels, rate, bits and block size disagree)";
                return WaveCheck::Broken;
            }
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            haveData = true;
            dataSize = size;
        }
        at += 8 + size + (size & 1);
    }
    if (!haveFormat) {
        *error = "the WAVE file has no format chunk";
        return WaveCheck::Broken;
    }
    if (!haveData || dataSize == 0) {
        *error = "the sound is empty (no samples in a data chunk)";
        return WaveCheck::Broken;
    }
    report->seconds = static_cast<double>(dataSize) / (uint64_t{report->rate} * report->channels * report->bits / 8);
    return WaveCheck::Pcm;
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

// Decodes to interleaved 16-bit samples and wraps them in a PCM WAVE file.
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
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 1000 || info.samplerate > 384000) {
        *error = "unsupported sound shape: " + std::to_string(info.channels) + " channels at " +
                 std::to_string(info.samplerate) + " Hz";
        return false;
    }
    const uint64_t maxFrames = static_cast<uint64_t>(kMaxSeconds * info.samplerate);
    std::vector<short> samples;
    std::vector<short> chunk(4096 * static_cast<size_t>(info.channels));
    for (;;) {
        const sf_count_t frames = sf_readf_short(file, chunk.data(), 4096);
        if (frames <= 0) break;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + frames * info.channels);
        if (samples.size() / info.channels > maxFrames) {
            *error = "the sound is longer than 10 minutes";
            return false;
        }
    }
    if (sf_error(file) != SF_ERR_NO_ERROR) {
        *error = std::string("cannot decode the sound: ") + sf_strerror(file);
        return false;
    }
    if (samples.empty()) {
        *error = "the sound is empty (no samples decoded)";
        return false;
    }
    report->channels = static_cast<uint16_t>(info.channels);
    report->rate = static_cast<uint32_t>(info.samplerate);
    report->bits = 16;
    report->seconds = static_cast<double>(samples.size() / info.channels) / info.samplerate;

    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    const uint16_t blockAlign = static_cast<uint16_t>(2 * info.channels);
    wave->clear();
    PutTag(wave, "RIFF");
    Put32(wave, 36 + dataBytes);
    PutTag(wave, "WAVE");
    PutTag(wave, "fmt ");
    Put32(wave, 16);
    Put16(wave, kFormatPcm);
    Put16(wave, report->channels);
    Put32(wave, report->rate);
    Put32(wave, report->rate * blockAlign);
    Put16(wave, blockAlign);
    Put16(wave, 16);
    PutTag(wave, "data");
    Put32(wave, dataBytes);
    for (short s : samples) Put16(wave, static_cast<uint16_t>(s));
    return true;
}

}  // namespace

bool ConvertSound(const std::string &input, const std::string &output, SoundReport *report, std::string *error) {
    Bytes data;
    if (!ReadInput(input, &data, error)) return false;
    Bytes wave;
    WaveCheck check = WaveCheck::OtherEncoding;
    if (IsRiffWave(data)) check = CheckWave(data, report, error);
    if (check == WaveCheck::Broken) return false;
    report->keptAsItIs = check == WaveCheck::Pcm;
    if (report->keptAsItIs)
        wave = data;
    else if (!Decode(data, &wave, report, error))
        return false;
    OutputFile file(output);
    return file.Write(wave, error) && file.Commit(error);
}

}  // namespace splashconv
