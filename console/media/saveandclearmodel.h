#pragma once

#include "console/media/mediaarchivesync.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvane::media {

/// The Save & Clear button of one workstation's lists: whether it may be pressed, its confirmation and
/// the notice of what was saved and removed.
class SaveAndClearModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::media::MediaArchiveSync *engine READ engine WRITE setEngine NOTIFY changed REQUIRED)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    static inline const QString OutsideTip =
        QStringLiteral("Open the KorvaneTeam desktop app to save to your computer and clear.");
    static inline const QString NoFolderTip =
        QStringLiteral("Choose a folder to save to first (Save to this computer, above).");

    explicit SaveAndClearModel(QObject *parent = nullptr);

    MediaArchiveSync *engine() const { return m_engine; }
    void setEngine(MediaArchiveSync *engine);
    bool enabled() const;
    QString tooltip() const;
    bool busy() const { return m_busy; }

    /// The confirmation: `title`, `facts` ([{label, value}]), `explanation` and `confirmLabel`.
    Q_INVOKABLE QVariantMap confirmation(const QString &employee) const;
    /// Saves the workstation's media, then clears it; ends with `succeeded` or `failed`.
    Q_INVOKABLE void run(const QString &virtualMachineId);

    /// The notice after a successful Save & Clear, and its tone ("success" or "information").
    static std::pair<QString, QString> noticeOf(const ClearResult &result, const QString &folder);

Q_SIGNALS:
    void changed();
    void busyChanged();
    void succeeded(const QString &notice, const QString &tone);
    void failed(const QString &message);

private:
    QCoro::Task<> runSaveAndClear(QString virtualMachineId);

    QPointer<MediaArchiveSync> m_engine;
    QMetaObject::Connection m_connection;
    bool m_busy = false;
};

} // namespace korvane::media
