// libsndfile, opened when the first sound is decoded (host/LoadedLibrary.h): with the codecs
// under it (FLAC, Vorbis, Opus, MPEG audio) it is a sixth of what a silent game would
// otherwise map before its first frame.
//
// Every libsndfile function the host calls is listed below: include this header after
// <sndfile.h>, and a new call gets its line here (the link fails on a name that has none).
// The decoder opens the library before its first call and refuses the sound, logged, when it
// cannot.
#pragma once

#include <sndfile.h>

#include "host/LoadedLibrary.h"

namespace host {
GX_LOADED_LIBRARY(sndfileLibrary, "sound decoding (libsndfile)", GX_SONAME_SNDFILE)
}  // namespace host

#define GX_SNDFILE(name) GX_LOADED_CALL(::host::sndfileLibrary(), name)
#define sf_close GX_SNDFILE(sf_close)
#define sf_get_chunk_iterator GX_SNDFILE(sf_get_chunk_iterator)
#define sf_get_chunk_size GX_SNDFILE(sf_get_chunk_size)
#define sf_open_virtual GX_SNDFILE(sf_open_virtual)
#define sf_read_raw GX_SNDFILE(sf_read_raw)
#define sf_readf_short GX_SNDFILE(sf_readf_short)
#define sf_seek GX_SNDFILE(sf_seek)
#define sf_strerror GX_SNDFILE(sf_strerror)
