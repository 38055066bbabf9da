// The sound service's test hooks: refusing sounds on purpose, and the record of every
// sample played, which the headless host writes out as a WAVE file.
#include "winmm/winmm_private.h"

#include <fcntl.h>

#include <cstdio>

namespace winlayer {
namespace {

struct SoundRecord {
    int refusals = 0;  // sounds still to refuse; -1 refuses every one
    std::vector<uint8_t> samples;
    SoundFormat format;  // of the first clip played
};

SoundRecord &Record() {
    static SoundRecord record;
    return record;
}

void PutLe16(std::vector<uint8_t> &out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLe32(std::vector<uint8_t> &out, uint32_t value) {
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}

void PutTag(std::vector<uint8_t> &out, const char *tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

namespace winmm {

void Reset() {
    StopAsyncSound();
    Record() = SoundRecord{};
}

bool TakeSoundRefusal() {
    int &refusals = Record().refusals;
    if (refusals == 0) return false;
    if (refusals > 0) --refusals;
    return true;
}

void RecordPlayedSound(const SoundFormat &format, const uint8_t *samples, size_t size) {
    SoundRecord &record = Record();
    if (record.format.channels == 0) record.format = format;
    record.samples.insert(record.samples.end(), samples, samples + size);
}

}  // namespace winmm

void RefuseSounds(int n) { Record().refusals = n < 0 ? -1 : n; }

const std::vector<uint8_t> &PlayedSound() { return Record().samples; }

SoundFormat PlayedSoundFormat() { return Record().format; }

bool WritePlayedSoundWavAt(int folder, const std::string &name) {
    const SoundRecord &record = Record();
    if (record.samples.empty() || record.format.channels == 0) return false;
    // RIFF lengths are 32-bit; the header and the pad byte must fit as well.
    if (record.samples.size() > 0xFFFFFFFFu - 64) return false;
    const uint32_t data_length = static_cast<uint32_t>(record.samples.size());
    const uint32_t pad = data_length & 1;
    const SoundFormat &format = record.format;
    const uint32_t block_align = format.channels * (format.bits_per_sample / 8u);

    std::vector<uint8_t> header;
    header.reserve(44);  // one allocation (and no false stringop-overflow from GCC 12's growth path)
    PutTag(header, "RIFF");
    PutLe32(header, 4 + (8 + 16) + (8 + data_length + pad));
    PutTag(header, "WAVE");
    PutTag(header, "fmt ");
    PutLe32(header, 16);
    PutLe16(header, 1);  // WAVE_FORMAT_PCM
    PutLe16(header, format.channels);
    PutLe32(header, format.samples_per_second);
    PutLe32(header, format.samples_per_second * block_align);
    PutLe16(header, block_align);
    PutLe16(header, format.bits_per_sample);
    PutTag(header, "data");
    PutLe32(header, data_length);

    return host::WriteFileAtomically(folder, name, [&](FILE *file) {
        return std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
               std::fwrite(record.samples.data(), 1, data_length, file) == data_length &&
               (pad == 0 || std::fputc(0, file) == 0);
    });
}

bool WritePlayedSoundWav(const std::string &path) { return WritePlayedSoundWavAt(AT_FDCWD, path); }

}  // namespace winlayer
