/*
 * Keeps failure timestamps per key; each call first drops those at least windowMs old, and the key
 * once it is empty, so blocking depends only on failures inside the window.
 */
#include "demo/ratelimiter.h"

namespace korvane::demo {

bool RateLimiter::isBlocked(const QString &key, qint64 nowMs)
{
    forgetOld(key, nowMs);
    return m_failures.value(key).size() >= m_maxFailures;
}

void RateLimiter::recordFailure(const QString &key, qint64 nowMs)
{
    forgetOld(key, nowMs);
    m_failures[key].append(nowMs);
}

void RateLimiter::forgetOld(const QString &key, qint64 nowMs)
{
    auto it = m_failures.find(key);
    if (it == m_failures.end())
        return;
    it->removeIf([&](qint64 at) { return nowMs - at >= m_windowMs; });
    if (it->isEmpty())
        m_failures.erase(it);
}

} // namespace korvane::demo
