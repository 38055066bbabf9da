// What the files of the kernel32 room share: the reset of each area and the small
// formatting helpers that the call record uses.
#pragma once

#include "common/internal.h"

#include <cstdio>
#include <string>

namespace winlayer::kernel32 {

void ResetMemory();
void ResetResources();
void ResetFiles();
void ResetClock();

}  // namespace winlayer::kernel32
