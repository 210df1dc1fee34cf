#pragma once

#include "console/workstations/workstationstore.h"

#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace korvane::dnsfilter {

// The KorvaneDNS views' texts and form rules, for QML.
class DnsText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DnsText(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QString domainPreview(const QStringList &domains) const;
    Q_INVOKABLE QString entryScopeText(int level, const QString &label) const;
    Q_INVOKABLE QString countNoun(double n, const QString &singular, const QString &plural) const;
    // The size cap typed in MB: its bytes (0 when refused) and the refusal ("" when valid).
    Q_INVOKABLE double capBytes(const QString &text) const;
    Q_INVOKABLE QString capError(const QString &text) const;
    // A workstation's name and its employee's, from the store ("" when unknown).
    Q_INVOKABLE QString machineName(korvane::WorkstationStore *store, const QString &id) const;
    Q_INVOKABLE QString employeeName(korvane::WorkstationStore *store, const QString &id) const;
    Q_INVOKABLE QString megabytesFromBytes(double bytes) const;
    Q_INVOKABLE QStringList parseTypeList(const QString &text) const;
    Q_INVOKABLE QStringList parseDomainList(const QString &text) const;
    Q_INVOKABLE QString gitHubUrlError(const QString &url) const;
    Q_INVOKABLE QString incidentLabel(const QString &kind) const;
    Q_INVOKABLE QVariantList retentionChoices(int current, const QVariantList &presets) const;
    // enabled: true, false or undefined (unknown)
    Q_INVOKABLE QString moduleStatusLine(const QVariant &enabled, int machines) const;
    Q_INVOKABLE QString bulkNotice(int applied, int failed, bool block) const;
    Q_INVOKABLE QString importNotice(int added, int skipped, const QStringList &invalid) const;
    // Whether a catalogue service matches the search: its name, category or a domain.
    Q_INVOKABLE bool serviceMatches(const QVariantMap &service, const QString &query) const;
    // The catalogue rule at the viewing scope (workstation id, or empty for everyone); an empty map when none.
    Q_INVOKABLE QVariantMap ruleAtScope(const QVariantList &rules, const QString &vmId) const;
    // "BLOCK for everyone (reason); ALLOW for Ana · WS-1"
    Q_INVOKABLE QString rulesText(const QVariantList &rules) const;
    // GitHub resource text: "github.com/owner[/repo]"
    Q_INVOKABLE QString gitHubPath(const QVariantMap &resource) const;
    // "Browser · Clone …" or "—"
    Q_INVOKABLE QString gitHubPermissionText(const QVariantMap &resource) const;
    Q_INVOKABLE QString localTime(const QString &isoUtc, bool withDate) const;
    // A local date and time typed in the form, as ISO UTC; empty when blank or unreadable.
    Q_INVOKABLE QString localInputToUtc(const QString &text) const;
};

} // namespace korvane::dnsfilter
