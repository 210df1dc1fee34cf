#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace korvane::demo {

// A screenshot of a simulated desktop as JPEG bytes: a window with the application's name, the
// workstation and employee, and the capture time. Drawn with a built-in pixel font, so it needs no
// font database (the demo server runs without a GUI application).
QByteArray renderScreenshot(const QString &workstation, const QString &employee, const QString &application,
                            const QDateTime &capturedUtc, quint32 seed);

// A few seconds of encoded video (WebM, VP8), made once per process with GStreamer and shared by every
// recording. Empty when the encoder is not available; `error` then says why.
const QByteArray &sharedRecordingClip(QString *error = nullptr);
// The clip's length in seconds.
double sharedRecordingClipSeconds();

} // namespace korvane::demo
