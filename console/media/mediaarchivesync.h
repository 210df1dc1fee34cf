#pragma once

#include "console/core/timerclock.h"
#include "console/media/archivebridge.h"
#include "console/media/archivetypes.h"
#include "console/media/result.h"
#include "console/net/apiclient.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

namespace korvane::media {

/// Saves the recordings and screenshots waiting on the server into the archive folder of this computer,
/// one pass at a time: recordings first, pages of 100, each file downloaded, written through the desktop
/// app, checked against the written size and receipted in batches of 25. Passes repeat every minute,
/// doubling after failures up to ten minutes.
///
/// One per console process. The frame starts it when an administrator signs in inside the desktop app
/// and stops it at sign-out. QML reads its status through the properties; views call the C++ methods.
class MediaArchiveSync : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The archive sync engine is created by the console")
    Q_PROPERTY(bool insideDesktopApp READ insideDesktopApp CONSTANT)
    Q_PROPERTY(QString folder READ folderText NOTIFY statusChanged)
    Q_PROPERTY(bool hasFolder READ hasFolder NOTIFY statusChanged)
    Q_PROPERTY(bool running READ running NOTIFY statusChanged)
    Q_PROPERTY(qint64 savedThisSession READ savedThisSession NOTIFY statusChanged)
    Q_PROPERTY(qint64 savedBytesThisSession READ savedBytesThisSession NOTIFY statusChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY statusChanged)
    Q_PROPERTY(qint64 progressFiles READ progressFiles NOTIFY statusChanged)
    Q_PROPERTY(qint64 progressFilesDone READ progressFilesDone NOTIFY statusChanged)
    Q_PROPERTY(qint64 progressBytes READ progressBytes NOTIFY statusChanged)
    Q_PROPERTY(qint64 progressBytesDone READ progressBytesDone NOTIFY statusChanged)

public:
    static constexpr int InitialBackoffMs = 60000;
    static constexpr int MaxBackoffMs = 600000;
    static constexpr int PageLimit = 100;
    static constexpr int ReceiptBatch = 25;
    static inline const QString UnknownDevice = QStringLiteral("this computer");
    static inline const QString PendingFallback =
        QStringLiteral("Could not list the recordings and screenshots waiting to be saved.");
    static inline const QString DownloadFallback = QStringLiteral("Could not download a file to save.");
    static inline const QString ReceiptsFallback = QStringLiteral("Could not record the saved files.");
    static inline const QString StatusFallback = QStringLiteral("Could not load the save status.");
    static inline const QString ClearFallback = QStringLiteral("Could not clear the saved recordings and screenshots.");
    static inline const QString NoFolder = QStringLiteral("Choose a folder to save to first.");

    /// `bridge` is null outside the desktop app. `clock` may be null (the real one).
    MediaArchiveSync(ApiClient *api, Bridge *bridge, std::unique_ptr<TimerClock> clock = {},
                     QObject *parent = nullptr);
    ~MediaArchiveSync() override;

    const ArchiveSyncStatus &status() const { return m_status; }
    bool insideDesktopApp() const { return m_archive.available(); }
    QString folderText() const { return m_status.folder.value_or(QString()); }
    bool hasFolder() const { return m_status.folder.has_value(); }
    bool running() const { return m_status.running; }
    qint64 savedThisSession() const { return m_status.savedThisSession; }
    qint64 savedBytesThisSession() const { return m_status.savedBytesThisSession; }
    QString lastErrorText() const { return m_status.lastError.value_or(QString()); }
    qint64 progressFiles() const { return m_status.progress.files; }
    qint64 progressFilesDone() const { return m_status.progress.filesDone; }
    qint64 progressBytes() const { return m_status.progress.bytes; }
    qint64 progressBytesDone() const { return m_status.progress.bytesDone; }
    int backoffMs() const { return m_backoffMs; }
    bool started() const { return m_started; }
    ArchiveBridge &archive() { return m_archive; }

    /// Reads the remembered folder and the device name, then arms a pass at once. Does nothing when started.
    void start();
    /// Cancels the armed timer; a pass in flight runs to its end but arms nothing.
    void stop();

    QCoro::Task<Result<std::optional<QString>>> chooseFolder();
    QCoro::Task<> refreshServerStatus();
    /// One pass, for every workstation or (with an id) for one; the number of files saved.
    QCoro::Task<Result<qint64>> runPass(QString virtualMachineId = {});
    QCoro::Task<Result<ClearResult>> saveAndClear(QString virtualMachineId);

Q_SIGNALS:
    void statusChanged();
    void passEnded();

private:
    struct KindOutcome {
        qint64 saved = 0;
        QString error;
    };
    QCoro::Task<> runStart();
    QCoro::Task<> runTimedPass();
    QCoro::Task<KindOutcome> saveKind(QString kind, QString virtualMachineId);
    QCoro::Task<QString> sendReceipts(QJsonArray batch);
    void armPass(int delayMs);
    void publish();

    QPointer<ApiClient> m_api;
    ArchiveBridge m_archive;
    std::unique_ptr<TimerClock> m_clock;
    ArchiveSyncStatus m_status;
    std::optional<QString> m_deviceName;
    int m_backoffMs = InitialBackoffMs;
    bool m_started = false;
    bool m_passInFlight = false;
};

} // namespace korvane::media
