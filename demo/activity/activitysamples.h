#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace korvane::demo {

class Estate;
class MediaStore;

// What an agent reported about foreground work at one moment.
struct ActivitySample {
    QString id;
    QString virtualMachineId;
    QDateTime capturedUtc;
    QString applicationName;
    QString windowTitle;
    QString url;
    QString taskLabel;
    QString category; // Productive, Neutral, Unproductive or Unknown
    int durationSeconds = 0;
    QString screenshotRef; // empty: no screenshot was taken
};

// The server's record of a sample.
QJsonObject toJson(const ActivitySample &sample);

// Every workstation's activity samples: one for each seeded screenshot (the same foreground facts, and
// the screenshot as its reference) and, between them, samples without a screenshot.
class ActivitySamples {
public:
    ActivitySamples(const Estate &estate, MediaStore &media, const QDateTime &now);

    // Newest first; an empty `vmId` means every workstation; invalid bounds are open.
    QList<ActivitySample> between(const QString &vmId, const QDateTime &fromUtc, const QDateTime &toUtc) const;
    void add(ActivitySample sample);
    qsizetype size() const { return m_samples.size(); }

private:
    void seed(ActivitySample sample);

    QList<ActivitySample> m_samples; // newest first
    quint64 m_nextId = 1;
};

} // namespace korvane::demo
