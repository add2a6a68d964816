/*
 * Each overload releases one kind of FFmpeg object through the address of its own parameter, so
 * the call nulls only that local copy.
 */
#include "xaudio/ffmpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace xaudio {

void AVDeleter::operator()(AVCodecContext* codec) const {
    avcodec_free_context(&codec);
}

void AVDeleter::operator()(AVFormatContext* format) const {
    avformat_close_input(&format);
}

void AVDeleter::operator()(AVFrame* frame) const {
    av_frame_free(&frame);
}

void AVDeleter::operator()(AVIOContext* io) const {
    // The context does not free its buffer, which must go while the context can still be read.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

void AVDeleter::operator()(AVPacket* packet) const {
    av_packet_free(&packet);
}

void AVDeleter::operator()(SwrContext* converter) const {
    swr_free(&converter);
}

} // namespace xaudio
