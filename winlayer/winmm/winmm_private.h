// What winmm's files share: the record of what was played and the refusal hook.
#pragma once

#include "common/internal.h"

namespace winlayer::winmm {

// True when the RefuseSounds hook says this sound must be refused; counts it down.
bool TakeSoundRefusal();
// Appends a clip that has been played to the record.
void RecordPlayedSound(const SoundFormat &format, const std::vector<uint8_t> &samples);

}  // namespace winlayer::winmm
