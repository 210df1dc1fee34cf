#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace korvane {

/// The main window's address and history, with the semantics of a browser tab: navigating is a page
/// load (the current mode is torn down and chosen again from the new address); pushing or replacing
/// a history entry changes the address without a load; going back or forward across entries of the
/// same page only announces the new address, across pages it loads again.
class WindowLocation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window location belongs to the window")
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)
    Q_PROPERTY(QString path READ path NOTIFY urlChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY historyChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY historyChanged)
    Q_PROPERTY(int loadCount READ loadCount NOTIFY loaded)

public:
    /// The origin every address of the window lives under.
    static QUrl origin();

    explicit WindowLocation(const QUrl &start = origin(), QObject *parent = nullptr);

    QUrl url() const;
    QString path() const;
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index + 1 < m_entries.size(); }
    int loadCount() const { return m_loadCount; }
    int historyLength() const { return int(m_entries.size()); }

    /// The value of one query parameter, or an empty string.
    Q_INVOKABLE QString queryValue(const QString &name) const;

    /// Resolves `target` (absolute, or relative such as "/employee?x=1") against the current address.
    Q_INVOKABLE QUrl resolve(const QString &target) const;

    /// A page load at a new address; adds a history entry.
    Q_INVOKABLE void navigate(const QString &target);
    /// A page load at a new address that replaces the current entry.
    Q_INVOKABLE void replaceAndLoad(const QString &target);
    /// Reloads the current address.
    Q_INVOKABLE void reload();
    /// Adds a history entry without a load.
    Q_INVOKABLE void pushState(const QString &target);
    /// Replaces the current entry without a load.
    Q_INVOKABLE void replaceState(const QString &target);
    Q_INVOKABLE void back() { go(-1); }
    Q_INVOKABLE void forward() { go(1); }
    Q_INVOKABLE void go(int delta);

Q_SIGNALS:
    void urlChanged();
    void historyChanged();
    /// A page load: whoever shows the window's content rebuilds it from the new address.
    void loaded();
    /// A history traversal inside the same page (no load).
    void popState();

private:
    struct Entry {
        QUrl url;
        int page = 0;
    };
    void setEntries(QList<Entry> entries, qsizetype index);

    QList<Entry> m_entries;
    qsizetype m_index = 0;
    int m_nextPage = 1;
    int m_loadCount = 0;
};

} // namespace korvane
