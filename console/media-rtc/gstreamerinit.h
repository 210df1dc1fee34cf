#pragma once

namespace korvane::rtc {

// GStreamer is initialised once, on first use.
void ensureGstreamerInitialised();

} // namespace korvane::rtc
