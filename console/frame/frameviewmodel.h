#pragma once

#include "console/access/capabilityset.h"
#include "console/access/sectionaccess.h"
#include "console/core/windowlocation.h"
#include "console/net/apiclient.h"
#include "console/net/monitorhub.h"
#include "console/workstations/workstationstore.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace korvane {

/// What the signed-in console shares between its sections: the workstation store, the section access,
/// the posture figure, the DNS filtering flag and the estate-wide lists it polls; and the current
/// section, kept in step with the window's address and history.
///
/// Everything starts when `signedIn` becomes true and stops when it becomes false; answers that arrive
/// after that are dropped.
class FrameViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(korvane::WindowLocation *location READ location WRITE setLocation NOTIFY locationChanged REQUIRED)
    Q_PROPERTY(bool signedIn READ signedIn WRITE setSignedIn NOTIFY signedInChanged)
    Q_PROPERTY(korvane::WorkstationStore *store READ store NOTIFY storeChanged)
    Q_PROPERTY(korvane::SectionAccess *access READ access CONSTANT)
    /// The window's one capability set: every section asks this one, so it is read once per sign-in.
    Q_PROPERTY(korvane::CapabilitySet *capabilities READ capabilities CONSTANT)
    Q_PROPERTY(QString currentSection READ currentSection NOTIFY currentSectionChanged)
    Q_PROPERTY(QString currentLabel READ currentLabel NOTIFY currentSectionChanged)
    Q_PROPERTY(bool searchEnabled READ searchEnabled NOTIFY currentSectionChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    /// The sidebar's entries as `{id, label, path}`.
    Q_PROPERTY(QVariantList visibleSections READ visibleSections NOTIFY visibleSectionsChanged)
    Q_PROPERTY(bool postureKnown READ postureKnown NOTIFY postureChanged)
    Q_PROPERTY(int enforcedCount READ enforcedCount NOTIFY postureChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY postureChanged)
    Q_PROPERTY(bool dnsFilteringEnabled READ dnsFilteringEnabled NOTIFY dnsFilteringChanged)
    /// Why the DNS filtering status could not be read (its answer was unreadable); empty otherwise.
    Q_PROPERTY(QString dnsStatusError READ dnsStatusError NOTIFY dnsFilteringChanged)
    Q_PROPERTY(QVariantList lockedOut READ lockedOut NOTIFY polledChanged)
    Q_PROPERTY(QVariantList maintenance READ maintenance NOTIFY polledChanged)
    Q_PROPERTY(QVariantList pendingInstalls READ pendingInstalls NOTIFY polledChanged)
    Q_PROPERTY(QVariantList pendingFileTransfers READ pendingFileTransfers NOTIFY polledChanged)
    Q_PROPERTY(QStringList lockedOutIds READ lockedOutIds NOTIFY polledChanged)
    Q_PROPERTY(QStringList maintenanceIds READ maintenanceIds NOTIFY polledChanged)
    /// The window is on screen (not hidden in the tray, not minimised); the store skips its minute
    /// refresh otherwise.
    Q_PROPERTY(bool windowVisible READ windowVisible WRITE setWindowVisible NOTIFY windowVisibleChanged)

public:
    static constexpr int PollIntervalMs = 15000;
    static inline const QString DnsStatusFallback = QStringLiteral("Failed to load the KorvaneDNS status.");

    explicit FrameViewModel(QObject *parent = nullptr);
    ~FrameViewModel() override;

    // Created from QML, it starts only once all its properties are set, whatever their order.
    void classBegin() override { m_complete = false; }
    void componentComplete() override;

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    WindowLocation *location() const { return m_location; }
    void setLocation(WindowLocation *location);
    bool signedIn() const { return m_signedIn; }
    void setSignedIn(bool signedIn);
    bool windowVisible() const { return m_windowVisible; }
    void setWindowVisible(bool visible);

    WorkstationStore *store() const { return m_store; }
    /// The hub the store's status subscription (and anything else of this console) connects through.
    MonitorHub *hub() const { return m_hub; }
    /// For tests: shorter hub clocks for every connection opened from now on.
    void setHubTimings(const HubTimings &timings);
    SectionAccess *access() const { return m_access; }
    CapabilitySet *capabilities() const { return m_capabilities; }
    QString currentSection() const { return m_section; }
    QString currentLabel() const;
    bool searchEnabled() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QVariantList visibleSections() const;

    bool postureKnown() const { return m_postureKnown; }
    int enforcedCount() const { return m_enforced; }
    int totalCount() const { return m_total; }
    bool dnsFilteringEnabled() const { return m_dnsEnabled; }
    QString dnsStatusError() const { return m_dnsStatusError; }
    QVariantList lockedOut() const { return m_lockedOut; }
    QVariantList maintenance() const { return m_maintenance; }
    QVariantList pendingInstalls() const { return m_pendingInstalls; }
    QVariantList pendingFileTransfers() const { return m_pendingTransfers; }
    QStringList lockedOutIds() const;
    QStringList maintenanceIds() const;

    /// The user chose a section: set it, clear the search and add a history entry when the address
    /// names another section.
    Q_INVOKABLE void chooseSection(const QString &id);
    Q_INVOKABLE void back();
    Q_INVOKABLE void forward();
    /// Leaves the console for the pop-out stream window of one workstation.
    Q_INVOKABLE void openStream(const QString &vmId, const QString &vmName, const QString &employee);
    /// Runs the four estate-wide reads once (the timer runs it every `PollIntervalMs`).
    Q_INVOKABLE void poll();
    /// Reads the DNS filtering status again (after it could not be read).
    Q_INVOKABLE void retryDnsStatus();

Q_SIGNALS:
    void apiChanged();
    void locationChanged();
    void signedInChanged();
    void windowVisibleChanged();
    void storeChanged();
    void currentSectionChanged();
    void searchTextChanged();
    void visibleSectionsChanged();
    void postureChanged();
    void dnsFilteringChanged();
    void polledChanged();

private:
    void start();
    void stop();
    void setSection(const QString &id);
    void checkSection();
    void syncAddress();
    QCoro::Task<> readPosture(quint64 generation);
    QCoro::Task<> readDnsStatus(quint64 generation);
    QCoro::Task<> pollList(quint64 generation, QString path, std::function<void(const QJsonArray &)> apply);

    QPointer<ApiClient> m_api;
    QPointer<WindowLocation> m_location;
    SectionAccess *m_access = nullptr;
    CapabilitySet *m_capabilities = nullptr;
    WorkstationStore *m_store = nullptr;
    MonitorHub *m_hub = nullptr;
    HubTimings m_hubTimings;
    QTimer m_pollTimer;
    quint64 m_generation = 0;
    bool m_signedIn = false;
    bool m_windowVisible = true;
    bool m_complete = true;
    QString m_section = QStringLiteral("dashboard");
    QString m_searchText;
    bool m_postureKnown = false;
    int m_enforced = 0;
    int m_total = 0;
    bool m_dnsEnabled = false;
    QString m_dnsStatusError;
    QVariantList m_lockedOut;
    QVariantList m_maintenance;
    QVariantList m_pendingInstalls;
    QVariantList m_pendingTransfers;
};

} // namespace korvane
