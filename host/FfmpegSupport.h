// What the host's two users of FFmpeg (the movie player and the AAC road of the audio
// decoder) share: FFmpeg's libraries, opened on first use, owners for FFmpeg's objects, its
// error texts, and opening a stream's decoder.
//
// Every FFmpeg function the host calls is listed below and reaches the library through
// ffmpegLibrary() (host/LoadedLibrary.h): include this header after FFmpeg's own, and a new
// call gets its line here (the link fails on a name that has none).
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "host/LoadedLibrary.h"

namespace host {
// libavutil, libswresample, libswscale, libavcodec and libavformat, dependencies first. A user
// opens it before its first call and fails, logged, when it cannot.
GX_LOADED_LIBRARY(ffmpegLibrary, "video and AAC decoding (FFmpeg)", GX_SONAME_AVUTIL, GX_SONAME_SWRESAMPLE,
                  GX_SONAME_SWSCALE, GX_SONAME_AVCODEC, GX_SONAME_AVFORMAT)
}  // namespace host

#define GX_FFMPEG(name) GX_LOADED_CALL(host::ffmpegLibrary(), name)
#define av_channel_layout_compare GX_FFMPEG(av_channel_layout_compare)
#define av_channel_layout_copy GX_FFMPEG(av_channel_layout_copy)
#define av_channel_layout_default GX_FFMPEG(av_channel_layout_default)
#define av_channel_layout_uninit GX_FFMPEG(av_channel_layout_uninit)
#define av_dict_free GX_FFMPEG(av_dict_free)
#define av_dict_set GX_FFMPEG(av_dict_set)
#define av_find_best_stream GX_FFMPEG(av_find_best_stream)
#define av_find_input_format GX_FFMPEG(av_find_input_format)
#define av_frame_alloc GX_FFMPEG(av_frame_alloc)
#define av_frame_free GX_FFMPEG(av_frame_free)
#define av_frame_unref GX_FFMPEG(av_frame_unref)
#define av_free GX_FFMPEG(av_free)
#define av_freep GX_FFMPEG(av_freep)
#define av_malloc GX_FFMPEG(av_malloc)
#define av_packet_alloc GX_FFMPEG(av_packet_alloc)
#define av_packet_free GX_FFMPEG(av_packet_free)
#define av_packet_unref GX_FFMPEG(av_packet_unref)
#define av_read_frame GX_FFMPEG(av_read_frame)
#define av_rescale_q GX_FFMPEG(av_rescale_q)
#define av_seek_frame GX_FFMPEG(av_seek_frame)
#define av_strerror GX_FFMPEG(av_strerror)
#define avcodec_alloc_context3 GX_FFMPEG(avcodec_alloc_context3)
#define avcodec_find_decoder GX_FFMPEG(avcodec_find_decoder)
#define avcodec_flush_buffers GX_FFMPEG(avcodec_flush_buffers)
#define avcodec_free_context GX_FFMPEG(avcodec_free_context)
#define avcodec_open2 GX_FFMPEG(avcodec_open2)
#define avcodec_parameters_to_context GX_FFMPEG(avcodec_parameters_to_context)
#define avcodec_receive_frame GX_FFMPEG(avcodec_receive_frame)
#define avcodec_send_packet GX_FFMPEG(avcodec_send_packet)
#define avformat_alloc_context GX_FFMPEG(avformat_alloc_context)
#define avformat_close_input GX_FFMPEG(avformat_close_input)
#define avformat_find_stream_info GX_FFMPEG(avformat_find_stream_info)
#define avformat_index_get_entries_count GX_FFMPEG(avformat_index_get_entries_count)
#define avformat_index_get_entry GX_FFMPEG(avformat_index_get_entry)
#define avformat_open_input GX_FFMPEG(avformat_open_input)
#define avio_alloc_context GX_FFMPEG(avio_alloc_context)
#define avio_context_free GX_FFMPEG(avio_context_free)
#define swr_alloc_set_opts2 GX_FFMPEG(swr_alloc_set_opts2)
#define swr_convert GX_FFMPEG(swr_convert)
#define swr_free GX_FFMPEG(swr_free)
#define swr_get_out_samples GX_FFMPEG(swr_get_out_samples)
#define swr_init GX_FFMPEG(swr_init)
#define sws_freeContext GX_FFMPEG(sws_freeContext)
#define sws_getCachedContext GX_FFMPEG(sws_getCachedContext)
#define sws_scale GX_FFMPEG(sws_scale)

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
