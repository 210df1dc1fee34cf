#pragma once

#include "console/net/apiresponse.h"
#include "console/net/jsonreader.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>

namespace korvane::policies {

/// A website, GitHub and application filter record (the global one or a workstation's).
struct WebFilterPolicy {
    QStringList blockedDomains;
    QStringList allowedDomains;
    QStringList approvedGitHubOrganizations;
    QString enforcementMode;
    QStringList blockedApplications;
    QStringList lockdownBlockedApplications;
    QStringList lockdownAllowedApplications;
    bool lockdownDisableFirmwareBoot = false;
    bool tokenConfigured = false;
    QDateTime tokenUpdatedUtc;
    int version = 0;

    bool operator==(const WebFilterPolicy &) const = default;
};

/// The six list fields, in the order the record lists them.
const QStringList &filterListFields();
QStringList *listField(WebFilterPolicy &policy, const QString &field);
const QStringList *listField(const WebFilterPolicy &policy, const QString &field);

/// Every editable field must be present with its type; anything less is a failed read.
JsonRead<WebFilterPolicy> readWebFilter(const ApiResponse &response, const QString &fallback);
/// The eight editable fields as the save calls send them.
QJsonObject editableJson(const WebFilterPolicy &policy);
/// "Configured · {date}" or "Not configured".
QString tokenStateText(const WebFilterPolicy &policy);

} // namespace korvane::policies
