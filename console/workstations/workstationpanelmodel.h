#pragma once

#include "console/workstations/identitywarning.h"
#include "console/workstations/panelactivitymodel.h"
#include "console/workstations/panelrules.h"
#include "console/workstations/workstationstore.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane {

/// One workstation's detail panel: made fresh for every workstation shown, it follows the store's
/// current record and holds the panel's own state for its lifetime — the selected tab, presence, the
/// status forced offline by Disconnect, the Danger zone, the identity card with the warning handled here
/// and the address saved here, and the Activity list.
class WorkstationPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY storeChanged REQUIRED)
    Q_PROPERTY(QString workstationId READ workstationId WRITE setWorkstationId NOTIFY recordChanged REQUIRED)
    /// The signed-in administrator's role and the two capabilities the tabs need.
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY rightsChanged)
    Q_PROPERTY(bool manageGuard READ manageGuard WRITE setManageGuard NOTIFY rightsChanged)
    Q_PROPERTY(bool deleteRecordings READ deleteRecordings WRITE setDeleteRecordings NOTIFY rightsChanged)
    Q_PROPERTY(bool superAdministrator READ superAdministrator NOTIFY rightsChanged)
    /// `[{id, label, canManage}]` in order.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY rightsChanged)
    Q_PROPERTY(QString currentTab READ currentTab NOTIFY currentTabChanged)

    /// The store's record (as it was when it vanished, if it did), as QML sees records.
    Q_PROPERTY(QVariantMap record READ recordVariant NOTIFY recordChanged)
    Q_PROPERTY(bool known READ known NOTIFY recordChanged)
    /// The status shown: the record's, or "offline" after a successful Disconnect.
    Q_PROPERTY(QString shownStatus READ shownStatus NOTIFY recordChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY recordChanged)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY recordChanged)
    Q_PROPERTY(bool statusPulses READ statusPulses NOTIFY recordChanged)
    Q_PROPERTY(QString subline READ subline NOTIFY recordChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY recordChanged)
    /// `[{label, reading}]` for CPU, RAM and NET.
    Q_PROPERTY(QVariantList loadBars READ loadBars NOTIFY recordChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY recordChanged)
    Q_PROPERTY(bool footerEnabled READ footerEnabled NOTIFY recordChanged)

    /// `{visible, text, live, unavailable, viewers}`.
    Q_PROPERTY(QVariantMap presence READ presenceLine NOTIFY presenceChanged)

    Q_PROPERTY(bool disconnecting READ disconnecting NOTIFY busyChanged)
    Q_PROPERTY(bool canDisconnect READ canDisconnect NOTIFY busyChanged)
    Q_PROPERTY(QString dangerError READ dangerError NOTIFY busyChanged)
    Q_PROPERTY(bool confirmingDelete READ confirmingDelete NOTIFY busyChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY busyChanged)
    Q_PROPERTY(QString deleteText READ deleteText NOTIFY recordChanged)

    /// The identity card (`IdentityCard::toVariant`), shown while `cardVisible`.
    Q_PROPERTY(bool cardVisible READ cardVisible NOTIFY identityChanged)
    Q_PROPERTY(QVariantMap card READ card NOTIFY identityChanged)
    Q_PROPERTY(bool cardBusy READ cardBusy NOTIFY identityChanged)
    Q_PROPERTY(QString cardError READ cardError NOTIFY identityChanged)
    Q_PROPERTY(bool adoptConfirming READ adoptConfirming NOTIFY identityChanged)
    /// The address saved in this panel, else the record's.
    Q_PROPERTY(QString shownAddress READ shownAddress NOTIFY identityChanged)
    Q_PROPERTY(bool addressEditing READ addressEditing NOTIFY identityChanged)
    Q_PROPERTY(bool addressSaving READ addressSaving NOTIFY identityChanged)
    Q_PROPERTY(QString addressError READ addressError NOTIFY identityChanged)

    /// Overview rows. "Last Heartbeat" is `lastHeartbeat`, which ticks each second while
    /// `heartbeatTicking` (only that one text changes, the rows stay).
    Q_PROPERTY(QVariantList machineFactRows READ machineFactRows NOTIFY overviewChanged)
    Q_PROPERTY(QString lastHeartbeat READ lastHeartbeat NOTIFY heartbeatChanged)
    Q_PROPERTY(QVariantList securityRows READ securityRows NOTIFY overviewChanged)
    Q_PROPERTY(bool heartbeatTicking READ heartbeatTicking WRITE setHeartbeatTicking NOTIFY heartbeatTickingChanged)

    Q_PROPERTY(QVariantList metricCards READ metricCards NOTIFY recordChanged)
    Q_PROPERTY(QString metricsUnavailableText READ metricsUnavailableText NOTIFY recordChanged)
    Q_PROPERTY(QVariantList streamRows READ streamRows NOTIFY recordChanged)

    Q_PROPERTY(korvane::PanelActivityModel *activity READ activity CONSTANT)

public:
    static inline const QString DisconnectFallback = QStringLiteral("Failed to disconnect the machine.");
    static inline const QString AddressFallback = QStringLiteral("Failed to update the Tailscale IP.");
    static inline const QString EditorFallback = QStringLiteral("Could not update the Tailscale IP.");
    static inline const QString DismissFallback = QStringLiteral("Failed to dismiss the warning.");
    static inline const QString CardFallback = QStringLiteral("That did not work.");
    static inline const QString WarningChangedCode = QStringLiteral("TailscaleMismatchChanged");

    explicit WorkstationPanelModel(QObject *parent = nullptr);
    ~WorkstationPanelModel() override;

    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    QString workstationId() const { return m_id; }
    void setWorkstationId(const QString &id);
    QString role() const { return m_role; }
    void setRole(const QString &role);
    bool manageGuard() const { return m_manageGuard; }
    void setManageGuard(bool value);
    bool deleteRecordings() const { return m_deleteRecordings; }
    void setDeleteRecordings(bool value);
    bool superAdministrator() const { return rights().superAdministrator; }
    workstations::PanelRights rights() const;
    QVariantList tabs() const;
    QString currentTab() const { return m_currentTab; }

    QVariantMap recordVariant() const;
    bool known() const { return m_record != nullptr; }
    workstations::WorkstationStatus shownStatusValue() const;
    QString shownStatus() const;
    QString statusLabel() const;
    QString statusTone() const;
    bool statusPulses() const;
    QString subline() const;
    bool connected() const { return shownStatusValue() == workstations::WorkstationStatus::Connected; }
    QVariantList loadBars() const;
    QString footerText() const { return workstations::footerButtonOf(shownStatusValue()).text; }
    bool footerEnabled() const { return workstations::footerButtonOf(shownStatusValue()).enabled; }
    workstations::PresenceLine presenceLineValue() const;
    QVariantMap presenceLine() const;

    bool disconnecting() const { return m_disconnecting; }
    bool canDisconnect() const;
    QString dangerError() const { return m_dangerError; }
    bool confirmingDelete() const { return m_confirmingDelete; }
    bool deleting() const { return m_deleting; }
    QString deleteText() const;

    std::optional<workstations::IdentityVerdict> verdict() const;
    bool cardVisible() const { return verdict().has_value(); }
    QVariantMap card() const;
    bool cardBusy() const { return m_cardBusy; }
    QString cardError() const { return m_cardError; }
    bool adoptConfirming() const { return m_adoptConfirming; }
    QString shownAddress() const;
    std::optional<QString> savedAddress() const { return m_savedAddress; }
    std::optional<QString> handledAtUtc() const { return m_handledAtUtc; }
    bool addressEditing() const { return m_addressEditing; }
    bool addressSaving() const { return m_addressSaving; }
    QString addressError() const { return m_addressError; }

    QVariantList machineFactRows() const;
    QVariantList securityRows() const;
    QString lastHeartbeat() const;
    bool heartbeatTicking() const { return m_heartbeat.isActive(); }
    void setHeartbeatTicking(bool ticking);

    QVariantList metricCards() const;
    QString metricsUnavailableText() const;
    QVariantList streamRows() const;

    PanelActivityModel *activity() { return &m_activity; }

    /// Tests shorten the presence clock.
    void setPresenceInterval(int ms) { m_presenceTimer.setInterval(ms); }

    /// Selects a tab; opening Activity loads it again.
    Q_INVOKABLE void selectTab(const QString &id);
    Q_INVOKABLE void disconnectMachine();
    Q_INVOKABLE void askDelete();
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void dismissWarning();
    Q_INVOKABLE void askAdopt();
    Q_INVOKABLE void cancelAdopt();
    Q_INVOKABLE void confirmAdopt();
    Q_INVOKABLE void editAddress();
    Q_INVOKABLE void cancelAddressEdit();
    Q_INVOKABLE void saveAddress(const QString &text);
    /// "Register {A} as a new VM": the host closes the panel and opens the add dialog with A.
    Q_INVOKABLE void registerAsNew();
    /// "Open Live Stream": the host closes the panel and opens the stream window.
    Q_INVOKABLE void openLiveStream();

Q_SIGNALS:
    void storeChanged();
    void rightsChanged();
    void currentTabChanged();
    void recordChanged();
    void presenceChanged();
    void busyChanged();
    void identityChanged();
    void overviewChanged();
    void heartbeatTickingChanged();
    void heartbeatChanged();
    void closeRequested();
    void registerRequested(const QString &tailscaleAddress);
    void openStreamRequested(const QString &vmId, const QString &vmName, const QString &employee);
    /// The workstation changed on the server; the store is reloaded.
    void changed();

private:
    QCoro::Task<> runPresence(quint64 generation);
    QCoro::Task<> runDisconnect();
    QCoro::Task<> runDelete();
    QCoro::Task<> runDismiss(QString atUtc);
    /// Adopting or setting an address: sends it, remembers it and the warning as handled here, and
    /// reloads the store; the error text (else `fallback`) on failure.
    QCoro::Task<std::optional<QString>> putAddress(QString address, QString fallback);
    QCoro::Task<> runAdopt(QString address);
    QCoro::Task<> runSaveAddress(QString address);
    void refreshRecord();
    void applyStatusChange();
    void reloadStore();
    void setCardError(const QString &text);

    QPointer<WorkstationStore> m_store;
    QList<QMetaObject::Connection> m_storeConnections;
    QString m_id;
    WorkstationStore::RecordPtr m_record;
    QString m_role;
    bool m_manageGuard = false;
    bool m_deleteRecordings = false;
    QString m_currentTab = QStringLiteral("overview");

    std::optional<workstations::WorkstationStatus> m_override;
    std::optional<workstations::WorkstationStatus> m_lastShown;

    QTimer m_presenceTimer;
    quint64 m_presenceGeneration = 0;
    std::optional<workstations::PresenceInfo> m_presence;
    bool m_presenceFailed = false;

    bool m_disconnecting = false;
    bool m_deleting = false;
    bool m_confirmingDelete = false;
    QString m_dangerError;

    std::optional<QString> m_handledAtUtc;
    std::optional<QString> m_savedAddress;
    bool m_cardBusy = false;
    QString m_cardError;
    bool m_adoptConfirming = false;
    bool m_addressEditing = false;
    bool m_addressSaving = false;
    QString m_addressError;

    QTimer m_heartbeat;
    PanelActivityModel m_activity;
};

} // namespace korvane
