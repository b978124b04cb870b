// Playback of a Windows metafile's records onto a prepared playback context.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/picture/metafile_playback.h"
#include "platform/picture/wmf_header.h"

namespace platform {

// Plays records after the headers until META_EOF, the end of the bytes, or the first record
// whose size is too small or past the end; records it does not know are skipped.
void play_wmf(Playback& pb, const WmfHeader& header, const uint8_t* data, size_t size);

}  // namespace platform
