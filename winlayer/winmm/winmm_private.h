// What winmm's files share: the record of what was played and the refusal hook.
#pragma once

#include "common/internal.h"

namespace winlayer::winmm {

// True when the RefuseSounds hook says this sound must be refused; counts it down.
bool TakeSoundRefusal();
// Appends what has been played of a clip to the record.
void RecordPlayedSound(const SoundFormat &format, const uint8_t *samples, size_t size);
// Ends an asynchronous clip without recording it (the layer's reset).
void StopAsyncSound();

}  // namespace winlayer::winmm
