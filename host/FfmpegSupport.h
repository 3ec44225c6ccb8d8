// What the host's two users of FFmpeg (the movie player and the AAC road of the audio
// decoder) share: owners for FFmpeg's objects, its error texts, and opening a stream's decoder.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace host {

struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;

// FFmpeg's text for an error code.
std::string ffmpegErrorText(int code);

// The decoder for a stream's parameters, opened with the given AV_CODEC_FLAG2_ flags; null
// when there is none or it cannot open.
CodecPtr openStreamDecoder(const AVCodecParameters* parameters, int flags2 = 0);

}  // namespace host
