#pragma once

#include "demo/organisation.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace korvane::demo {

struct Display {
    QString id;
    int displayIndex = 0;
    QString friendlyName;
    int width = 0;
    int height = 0;
};

// One break of an employee; an open break has no end yet.
struct BreakPeriod {
    QDateTime startedUtc;
    QDateTime endedUtc;
    int plannedSeconds = 0;
    bool overstayReported = false;
};

// The network identity warning raised when an agent connects from addresses other than the registered one.
struct IdentityWarning {
    QDateTime raisedUtc;
    QString verdict; // Mismatch, NotReported or NotRegistered
    QString addresses;
    bool refused = false;
    QDateTime dismissedUtc;
};

struct Workstation {
    QString id;
    QString name;
    QString vmCode;
    QString employeeName;
    QString department;
    QString organizationId; // empty: not assigned to an organisation
    QString tailscaleAddress;
    QString operatingSystem;
    QString agentVersion;
    QString status;       // Online, Connecting, Reconnecting, Offline, AgentStopped, UpdateRequired, Error
    QString captureState; // empty: not known
    QString captureDetail;
    std::optional<double> cpuPercent;
    std::optional<double> memoryPercent;
    QDateTime lastSeenUtc;
    QList<Display> displays;
    QString enrollmentState = QStringLiteral("Enrolled");
    QDateTime tailscaleVerifiedUtc;
    QString reportedTailscaleAddresses;
    std::optional<IdentityWarning> warning;
    QList<BreakPeriod> breaks; // oldest first; at most the last one is open
    QString employeeAccountId; // the employee account that signs in on it, if any
    int activeViewerCount = 0;

    // The record of the list; the single-record call adds the captured screen size.
    QJsonObject toJson(bool withSourceResolution = false) const;
    QJsonObject statusEvent() const;
    QJsonObject identityWarningEvent() const;
    const BreakPeriod *openBreak() const;
};

// The organisation's workstations, in server order, with an index by id and by organisation so that a
// page of a large estate is read without walking or copying the rest.
class Estate {
public:
    // The hand-made workstations first, then generated ones up to the count.
    Estate(int count, quint32 seed, const QDateTime &now);

    // The workstations an administrator may see: all for a Super Administrator, otherwise those of the
    // administrator's organisation (an unassigned administrator sees the unassigned workstations).
    class View {
    public:
        qsizetype size() const { return m_positions ? m_positions->size() : m_estate->m_items.size(); }
        const Workstation &at(qsizetype i) const
        {
            return m_estate->m_items[size_t(m_positions ? m_positions->at(i) : i)];
        }

    private:
        friend class Estate;
        View(const Estate *estate, const QList<qsizetype> *positions)
            : m_estate(estate), m_positions(positions)
        {}
        const Estate *m_estate;
        const QList<qsizetype> *m_positions; // null: every workstation
    };
    View visibleTo(const Administrator &administrator) const;
    static bool isVisibleTo(const Administrator &administrator, const Workstation &workstation);

    qsizetype size() const { return qsizetype(m_items.size()); }
    Workstation *find(const QString &id);
    Workstation &at(qsizetype i) { return m_items[size_t(i)]; }
    const Workstation &at(qsizetype i) const { return m_items[size_t(i)]; }
    bool remove(const QString &id);
    // Appends a newly registered workstation (its id must be new) and returns it.
    Workstation &add(Workstation workstation);

private:
    void reindex();

    std::vector<Workstation> m_items;
    QHash<QString, qsizetype> m_byId;
    QHash<QString, QList<qsizetype>> m_byOrganization;
    const QList<qsizetype> m_none;
};

} // namespace korvane::demo
