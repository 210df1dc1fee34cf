/*
 * Keeps the process-wide microphone source behind a mutex, so any thread may set or read it. It
 * also filters statistics entries by their type.
 */
#include "console/media-rtc/peerconnection.h"

#include <QMutex>

namespace korvane::rtc {

namespace {
QMutex microphoneSourceMutex;
QString configuredMicrophoneSource = QStringLiteral("autoaudiosrc");
} // namespace

QList<QVariantMap> StatsReport::ofType(const QString &type) const
{
    QList<QVariantMap> matching;
    // Matching entries keep the report's order; an entry without a type is treated as having an
    // empty one.
    for (const QVariantMap &entry : entries) {
        if (entry.value(QStringLiteral("type")).toString() == type)
            matching.append(entry);
    }
    return matching;
}

void setMicrophoneSource(const QString &sourceDescription)
{
    QMutexLocker lock(&microphoneSourceMutex);
    configuredMicrophoneSource = sourceDescription;
}

QString microphoneSource()
{
    QMutexLocker lock(&microphoneSourceMutex);
    return configuredMicrophoneSource;
}

} // namespace korvane::rtc
