#pragma once

#include "console/media/mediaarchivesync.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace korvane::media {

/// The "Save to this computer" panel above the Screenshots and Screen Recordings lists: its tone, alert,
/// summary and the desktop app's controls, all read from the sync engine. It keeps only its own error
/// text and the start-at-login flag.
class SavePanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::media::MediaArchiveSync *engine READ engine WRITE setEngine NOTIFY engineChanged REQUIRED)
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(QString alertText READ alertText NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(bool insideDesktopApp READ insideDesktopApp NOTIFY engineChanged)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool showSaveNow READ showSaveNow NOTIFY changed)
    Q_PROPERTY(QString folderText READ folderText NOTIFY changed)
    Q_PROPERTY(QString folderButtonLabel READ folderButtonLabel NOTIFY changed)
    Q_PROPERTY(bool autostartKnown READ autostartKnown NOTIFY changed)
    Q_PROPERTY(bool autostartEnabled READ autostartEnabled NOTIFY changed)
    Q_PROPERTY(QString sessionText READ sessionText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)

public:
    static constexpr int OutsideRefreshMs = 60000;
    static constexpr qint64 StaleAfterSeconds = 24 * 3600;
    static inline const QString OutsideText = QStringLiteral(
        "Saving is done by the KorvaneTeam desktop app on an admin's computer; open it there to choose the folder.");

    explicit SavePanelModel(QObject *parent = nullptr);

    MediaArchiveSync *engine() const { return m_engine; }
    void setEngine(MediaArchiveSync *engine);
    /// Tests fix the moment the 24-hour rule is measured from.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setRefreshInterval(int ms) { m_refresh.setInterval(ms); }

    QString tone() const;
    QString alertText() const;
    QString summaryText() const;
    bool insideDesktopApp() const { return m_engine && m_engine->insideDesktopApp(); }
    bool running() const { return m_engine && m_engine->running(); }
    bool showSaveNow() const { return insideDesktopApp() && m_engine->hasFolder(); }
    QString folderText() const;
    QString folderButtonLabel() const;
    bool autostartKnown() const { return m_autostart.has_value(); }
    bool autostartEnabled() const { return m_autostart.value_or(false); }
    QString sessionText() const;
    QString errorText() const;
    double progress() const;
    QString progressText() const;

    /// The panel came on screen: one status read, the start-at-login state inside the desktop app, and
    /// outside it a status read every minute while shown.
    Q_INVOKABLE void shown();
    Q_INVOKABLE void hidden();
    Q_INVOKABLE void saveNow();
    Q_INVOKABLE void chooseFolder();
    Q_INVOKABLE void toggleAutostart();

Q_SIGNALS:
    void engineChanged();
    void changed();

private:
    bool stale() const;
    QCoro::Task<> readAutostart();
    QCoro::Task<> runSaveNow();
    QCoro::Task<> runChooseFolder();
    QCoro::Task<> runToggleAutostart(bool enable);
    void setError(const QString &error);

    QPointer<MediaArchiveSync> m_engine;
    QMetaObject::Connection m_engineConnection;
    QTimer m_refresh;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTimeUtc(); };
    std::optional<bool> m_autostart;
    QString m_error;
};

} // namespace korvane::media
