#pragma once

// GLib before Qt: GLib headers use "signals" as a name, which Qt defines as a keyword.
#include <gst/gst.h>

#include <QVideoFrame>

namespace korvane::rtc {

// Lets the decoder in front of `sinkPad` write each I420 picture straight into the QVideoFrame the
// view will show: the pad answers the allocation query with a pool whose buffers are such frames, so
// nothing is copied between decoding and display. Buffers are never reused (the view may still hold
// the frame), and a decoder that cannot use the pool simply falls back to its own.
void offerVideoFrameMemory(GstPad *sinkPad);

// The I420 picture of `sample` as a frame ready to show: the frame it was decoded into, or else a
// copy (`copied` tells which). Invalid when the sample holds no readable I420 picture.
QVideoFrame videoFrameFromSample(GstSample *sample, bool *copied = nullptr);

} // namespace korvane::rtc
