#pragma once

#include "console/core/timerclock.h"
#include "console/net/serverlistmodel.h"

#include <QtQml/qqmlregistration.h>

namespace korvane::security {

/// The security violations, newest as the server orders them, merged by id. The view's own loads
/// (first display, the option, "Refresh", after an action) show loading and, on failure, no list at
/// all; the silent refresh every 15 s keeps the rows and says nothing when it fails. Set `paused`
/// while a dialog is open.
class ViolationsModel : public korvane::ServerListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool includeCleared READ includeCleared WRITE setIncludeCleared NOTIFY includeClearedChanged)
    Q_PROPERTY(QString lockoutBanner READ lockoutBanner NOTIFY bannersChanged)
    Q_PROPERTY(QString lockoutOffBanner READ lockoutOffBanner NOTIFY bannersChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY includeClearedChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY failureTextChanged)

public:
    static constexpr int RefreshMs = 15000;
    static inline const QString Fallback = QStringLiteral("Failed to load security violations.");
    static inline const QString NoStaleList =
        QStringLiteral(" No list is shown rather than a stale one, because an out-of-date list here would read "
                       "as “nothing outstanding”.");

    enum Role {
        TypeLabelRole = FirstCustomRole,
        TypeToneRole,
        MarksRole,
        PersonRole,
        ClearedRole,
        ClearedTextRole,
        LockedRole,
        CanTimerRole,
        MainActionRole,
        DetailRole,
        SiteRole,
        ApplicationRole,
        DetectionRole,
        ScreenshotRefRole,
    };

    explicit ViolationsModel(QObject *parent = nullptr);

    bool includeCleared() const { return m_includeCleared; }
    void setIncludeCleared(bool include);
    QString lockoutBanner() const { return m_lockoutBanner; }
    QString lockoutOffBanner() const { return m_lockoutOffBanner; }
    QString emptyText() const;
    /// The failed view load's message with the reason no list is shown; empty otherwise.
    QString failureText() const;

    /// The clock the remaining times are measured on; the system's when none is set. Not owned.
    void setClock(TimerClock *clock) { m_clock = clock; }

    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void includeClearedChanged();
    void bannersChanged();
    void failureTextChanged();

protected:
    QString requestPath() const override;
    QString loadFallback() const override { return Fallback; }
    QVariant roleData(const QJsonObject &item, int role) const override;

private:
    void updateBanners();
    QDateTime now() const;

    bool m_includeCleared = false;
    QString m_lockoutBanner;
    QString m_lockoutOffBanner;
    TimerClock *m_clock = nullptr;
};

} // namespace korvane::security
