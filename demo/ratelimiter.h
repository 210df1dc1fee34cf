#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace korvane::demo {

// Counts failed sign-in attempts per key (endpoint and e-mail) in a sliding window.
class RateLimiter {
public:
    RateLimiter(int maxFailures, qint64 windowMs) : m_maxFailures(maxFailures), m_windowMs(windowMs) {}

    bool isBlocked(const QString &key, qint64 nowMs);
    void recordFailure(const QString &key, qint64 nowMs);
    void reset(const QString &key) { m_failures.remove(key); }

private:
    void forgetOld(const QString &key, qint64 nowMs);

    int m_maxFailures;
    qint64 m_windowMs;
    QHash<QString, QList<qint64>> m_failures;
};

} // namespace korvane::demo
