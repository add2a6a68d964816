#pragma once

// Owning pointers to FFmpeg's objects, for headers that should not bring in FFmpeg's own.

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;

namespace xaudio {

struct AVDeleter {
    void operator()(AVCodecContext* codec) const;
    void operator()(AVFormatContext* format) const;
    void operator()(AVFrame* frame) const;
    void operator()(AVIOContext* io) const;
    void operator()(AVPacket* packet) const;
    void operator()(SwrContext* converter) const;
};

template <class Type>
using AVHandle = std::unique_ptr<Type, AVDeleter>;

template <class Type>
Type* checkAllocation(Type* object) {
    if (!object) throw std::bad_alloc();
    return object;
}

} // namespace xaudio
