// Playback of an enhanced metafile's records onto a prepared playback context.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/picture/metafile_playback.h"

namespace platform {

// Plays records from the header on until EMR_EOF, the end of the bytes, or the first record
// whose size is zero, misaligned or past the end; records it does not know are skipped.
void play_emf(Playback& pb, const uint8_t* data, size_t size);

}  // namespace platform
