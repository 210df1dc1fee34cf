#pragma once

#include "console/core/windowcontext.h"
#include "console/net/serverlistmodel.h"

#include <QDateTime>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace korvane::workstations {

/// The Certificates tab: a workstation's device certificates with their badges, "Issue New", "Revoke"
/// and the shown-once box of a new certificate. The PKCS#12 bytes and their export password are
/// secrets: they live only here while the tab shows, are dropped with it and at sign-out, are never
/// logged, and the password is never displayed — it only goes to the clipboard, marked as a secret.
class CertificatesModel : public korvane::ServerListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged REQUIRED)
    /// The workstation's code, which names the downloaded file; the id is used while it is unknown.
    Q_PROPERTY(QString vmCode READ vmCode WRITE setVmCode NOTIFY vmCodeChanged)
    /// The window's context, whose bridge opens the save dialog; without it there is no download.
    Q_PROPERTY(korvane::WindowContext *context READ context WRITE setContext NOTIFY contextChanged)
    /// "issue", "revoke:{id}", "download", or empty.
    Q_PROPERTY(QString busyKey READ busyKey NOTIFY actionChanged)
    /// The failure of the latest issue, revoke or download; the list's own failure is `errorText`.
    Q_PROPERTY(QString actionError READ actionError NOTIFY actionChanged)
    /// Where the certificate was saved, after a download.
    Q_PROPERTY(QString savedPath READ savedPath NOTIFY actionChanged)
    Q_PROPERTY(bool hasIssued READ hasIssued NOTIFY issuedChanged)
    Q_PROPERTY(QString suggestedFileName READ suggestedFileName NOTIFY vmCodeChanged)

public:
    enum Roles {
        ShortThumbprintRole = FirstCustomRole,
        BadgeRole,
        BadgeToneRole,
        CanRevokeRole,
        DatesRole,
    };
    static inline const QString LoadFallback = QStringLiteral("Failed to load certificates.");
    static inline const QString IssueFallback = QStringLiteral("Failed to issue certificate.");
    static inline const QString RevokeFallback = QStringLiteral("Failed to revoke certificate.");
    static inline const QString SaveFallback = QStringLiteral("The certificate could not be saved.");

    explicit CertificatesModel(QObject *parent = nullptr);
    ~CertificatesModel() override;

    QString vmId() const { return m_vmId; }
    void setVmId(const QString &vmId);
    QString vmCode() const { return m_vmCode; }
    void setVmCode(const QString &vmCode);
    WindowContext *context() const { return m_context; }
    void setContext(WindowContext *context);
    QString busyKey() const { return m_busyKey; }
    QString actionError() const { return m_actionError; }
    QString savedPath() const { return m_savedPath; }
    bool hasIssued() const { return !m_pfx.isEmpty(); }
    QString suggestedFileName() const;

    /// The moment badges are judged against; the system clock when unset.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    Q_INVOKABLE void issue();
    Q_INVOKABLE void revoke(const QString &certificateId);
    /// The shell's save dialog, then the PKCS#12 bytes written through the shared saver.
    Q_INVOKABLE void downloadPfx();
    Q_INVOKABLE void copyPassword() const;
    /// Drops the shown-once box (the tab closed, or the sign-in ended).
    void forget();

    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void vmIdChanged();
    void vmCodeChanged();
    void contextChanged();
    void actionChanged();
    void issuedChanged();

protected:
    QString requestPath() const override;
    QString loadFallback() const override { return LoadFallback; }
    JsonRead<QJsonArray> readItems(const ApiResponse &response) const override;
    QVariant roleData(const QJsonObject &item, int role) const override;

private:
    QCoro::Task<> issueTask(QString path, quint64 generation);
    QCoro::Task<> revokeTask(QString path, quint64 generation);
    QCoro::Task<> downloadTask(quint64 generation);
    void setAction(const QString &busyKey, const QString &error);
    QString encodedId() const;

    QString m_vmId;
    QString m_vmCode;
    QPointer<WindowContext> m_context;
    QMetaObject::Connection m_signOutWatch;
    std::function<QDateTime()> m_now;
    QString m_busyKey;
    QString m_actionError;
    QString m_savedPath;
    QByteArray m_pfx;
    QString m_exportPassword;
    quint64 m_actionGeneration = 0;
};

} // namespace korvane::workstations
