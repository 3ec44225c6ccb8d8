/*
 * Turns FFmpeg error codes into text and opens stream decoders, whose owner frees the context on a
 * failed step.
 */
#include "host/FfmpegSupport.h"

namespace host {

std::string ffmpegErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

CodecPtr openStreamDecoder(const AVCodecParameters* parameters, int flags2) {
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  CodecPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
  if (!context || avcodec_parameters_to_context(context.get(), parameters) < 0) return nullptr;
  // Set before avcodec_open2, so the decoder is opened with these flags.
  context->flags2 |= flags2;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

}  // namespace host
