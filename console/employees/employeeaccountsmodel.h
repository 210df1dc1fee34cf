#pragma once

#include "console/employees/temporarypassword.h"
#include "console/net/serverlistmodel.h"
#include "console/workstations/workstationstore.h"

#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvane::employees {

/// The employee accounts over `GET /api/employee-accounts`, with the account actions. A refusal with
/// 403 hides the whole block (the administrator may not manage accounts). Every call that answers
/// with an account replaces it in the list and in the open manage drawer.
class EmployeeAccountsModel : public korvane::ServerListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY storeChanged)
    /// The list was refused with 403: nothing of the block shows.
    Q_PROPERTY(bool hidden READ hidden NOTIFY hiddenChanged)
    /// The account in the manage drawer (`openAccountId`), as the list has it now; empty when none.
    Q_PROPERTY(QString openAccountId READ openAccountId WRITE setOpenAccountId NOTIFY openAccountChanged)
    Q_PROPERTY(QVariantMap openAccount READ openAccount NOTIFY openAccountChanged)
    /// The drawer action that runs ("approve", "reject", "disable", "generate", "reset"), or "".
    Q_PROPERTY(QString busyAction READ busyAction NOTIFY busyChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY busyChanged)
    Q_PROPERTY(QString drawerNotice READ drawerNotice NOTIFY drawerLinesChanged)
    Q_PROPERTY(QString drawerError READ drawerError NOTIFY drawerLinesChanged)
    Q_PROPERTY(QString createError READ createError NOTIFY createErrorChanged)

public:
    enum Role {
        DisplayNameRole = FirstCustomRole,
        EmailRole,
        InitialsRole,
        AvatarRole,
        StatusLabelRole,
        StatusToneRole,
        TempPasswordRole,
        MachineRole,
        LastSignInRole,
        StatusRole,
    };

    static inline const QString LoadFallback = QStringLiteral("Failed to load employee accounts.");
    static inline const QString CreateFallback = QStringLiteral("Failed to create the employee account.");
    static inline const QString GenerateFallback = QStringLiteral("Failed to generate a temporary password.");
    static inline const QString ApproveFallback = QStringLiteral("Failed to approve.");
    static inline const QString RejectFallback = QStringLiteral("Failed to reject.");
    static inline const QString DisableFallback = QStringLiteral("Failed to disable.");
    static inline const QString ResetFallback = QStringLiteral("Failed to send the reset email.");
    static inline const QString DeleteFallback = QStringLiteral("Failed to delete the employee.");

    explicit EmployeeAccountsModel(QObject *parent = nullptr);

    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    bool hidden() const { return m_hidden; }
    QString openAccountId() const { return m_openId; }
    void setOpenAccountId(const QString &id);
    QVariantMap openAccount() const;
    QString busyAction() const { return m_busyAction; }
    bool creating() const { return m_creating; }
    QString drawerNotice() const { return m_drawerNotice; }
    QString drawerError() const { return m_drawerError; }
    QString createError() const { return m_createError; }

    /// The name of the store's workstation, or "Unknown machine".
    Q_INVOKABLE QString machineName(const QString &virtualMachineId) const;

    /// Checks and sends the creation request; on success `card` shows the password and the list reloads.
    Q_INVOKABLE void create(const QString &displayName, const QString &email, const QString &virtualMachineId,
                            const QString &jobTitle, korvane::employees::TemporaryPassword *card);
    /// Approve, reject or disable (after the confirmation dialog): `actionSucceeded` or `actionFailed`.
    Q_INVOKABLE void changeStatus(const QString &accountId, const QString &action);
    /// "Generate password": the new password goes to `card`.
    Q_INVOKABLE void generatePassword(const QString &accountId, korvane::employees::TemporaryPassword *card);
    Q_INVOKABLE void sendResetLink(const QString &accountId);
    /// Deletion (after the delete dialog): `deleteSucceeded` or `deleteFailed`.
    Q_INVOKABLE void deleteAccount(const QString &accountId);
    Q_INVOKABLE void clearDrawerLines();
    Q_INVOKABLE void clearCreateError();

Q_SIGNALS:
    void storeChanged();
    void hiddenChanged();
    void openAccountChanged();
    void busyChanged();
    void drawerLinesChanged();
    void createErrorChanged();
    void created();
    void actionSucceeded(const QString &action, const QString &notice);
    void actionFailed(const QString &action, const QString &message);
    void deleteSucceeded(const QString &accountId);
    void deleteFailed(const QString &accountId, const QString &message);

protected:
    QString requestPath() const override { return QStringLiteral("/api/employee-accounts"); }
    QString loadFallback() const override { return LoadFallback; }
    JsonRead<QJsonArray> readItems(const ApiResponse &response) const override;
    QVariant roleData(const QJsonObject &item, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QCoro::Task<> runCreate(QJsonObject body, QPointer<TemporaryPassword> card);
    QCoro::Task<> runStatus(QString accountId, QString action);
    QCoro::Task<> runGenerate(QString accountId, QPointer<TemporaryPassword> card);
    QCoro::Task<> runReset(QString accountId);
    QCoro::Task<> runDelete(QString accountId);
    void replaceAccount(const QJsonObject &account);
    void setBusyAction(const QString &action);
    void setDrawerLines(const QString &notice, const QString &error);
    void setCreateError(const QString &text);

    QPointer<WorkstationStore> m_store;
    mutable int m_lastStatus = 0;
    bool m_hidden = false;
    QString m_openId;
    QString m_busyAction;
    bool m_creating = false;
    QString m_drawerNotice;
    QString m_drawerError;
    QString m_createError;
};

} // namespace korvane::employees
