/*
 * Keeps the window's history as a list of entries and a current index. Each entry is tagged with a
 * page number, so a history move can tell whether it stays on one page or crosses to another.
 * navigate and replaceAndLoad give the entry a fresh page number and count a load. pushState and
 * replaceState reuse the current page and emit no load. Every change goes through setEntries,
 * which emits urlChanged only when the current address really differs and emits historyChanged on
 * every call.
 */
#include "console/core/windowlocation.h"

#include <QUrlQuery>

namespace korvane {

QUrl WindowLocation::origin()
{
    return QUrl(QStringLiteral("korvaneteam://app/"));
}

WindowLocation::WindowLocation(const QUrl &start, QObject *parent) : QObject(parent)
{
    // An invalid or empty start falls back to origin(), so the list holds one entry from
    // construction and m_index 0 is readable.
    m_entries.append({start.isValid() && !start.isEmpty() ? start : origin(), 0});
}

QUrl WindowLocation::url() const
{
    return m_entries.at(m_index).url;
}

QString WindowLocation::path() const
{
    const QString p = url().path();
    return p.isEmpty() ? QStringLiteral("/") : p;
}

QString WindowLocation::queryValue(const QString &name) const
{
    return QUrlQuery(url()).queryItemValue(name, QUrl::FullyDecoded);
}

QUrl WindowLocation::resolve(const QString &target) const
{
    return url().resolved(QUrl(target));
}

void WindowLocation::setEntries(QList<Entry> entries, qsizetype index)
{
    // The address is captured before the swap so urlChanged fires only on a real change;
    // historyChanged is sent regardless because canGoBack/canGoForward can move while the URL
    // stays the same.
    const QUrl before = url();
    m_entries = std::move(entries);
    m_index = index;
    if (url() != before)
        Q_EMIT urlChanged();
    Q_EMIT historyChanged();
}

void WindowLocation::navigate(const QString &target)
{
    // Entries after the current one are dropped, as in a browser: navigating from b in [a, b, c]
    // gives [a, b, new].
    QList<Entry> entries = m_entries.mid(0, m_index + 1);
    entries.append({resolve(target), m_nextPage++});
    const qsizetype last = entries.size() - 1;
    setEntries(std::move(entries), last);
    ++m_loadCount;
    Q_EMIT loaded();
}

void WindowLocation::replaceAndLoad(const QString &target)
{
    QList<Entry> entries = m_entries;
    // The replaced entry gets a fresh page number, so a later go() onto it from a neighbour counts
    // as a load.
    entries[m_index] = {resolve(target), m_nextPage++};
    setEntries(std::move(entries), m_index);
    ++m_loadCount;
    Q_EMIT loaded();
}

void WindowLocation::reload()
{
    ++m_loadCount;
    Q_EMIT loaded();
}

void WindowLocation::pushState(const QString &target)
{
    // The new entry inherits the current page number, so going back across it only emits popState.
    const int page = m_entries.at(m_index).page;
    QList<Entry> entries = m_entries.mid(0, m_index + 1);
    entries.append({resolve(target), page});
    const qsizetype last = entries.size() - 1;
    setEntries(std::move(entries), last);
}

void WindowLocation::replaceState(const QString &target)
{
    const QUrl next = resolve(target);
    // An identical address is a no-op and emits nothing.
    if (next == url())
        return;
    QList<Entry> entries = m_entries;
    entries[m_index].url = next;
    setEntries(std::move(entries), m_index);
}

void WindowLocation::go(int delta)
{
    const qsizetype next = m_index + delta;
    // Zero and out-of-range moves are ignored: at index 0 of three entries, go(-1) and go(3) do
    // nothing.
    if (delta == 0 || next < 0 || next >= m_entries.size())
        return;
    // The page comparison must be made before setEntries moves m_index.
    const bool samePage = m_entries.at(next).page == m_entries.at(m_index).page;
    setEntries(m_entries, next);
    if (samePage) {
        Q_EMIT popState();
    } else {
        ++m_loadCount;
        Q_EMIT loaded();
    }
}

} // namespace korvane
