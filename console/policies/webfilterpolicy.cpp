/*
 * Reads and writes the filter record as JSON. The six list fields are named once in
 * filterListFields, and listField maps each name to its member, so reading, writing and editing
 * all loop over the same names. readWebFilter accepts a record only when every required field has
 * the right type, and editableJson builds the save body.
 */
#include "console/policies/webfilterpolicy.h"

#include "console/ui/formats.h"

#include <QJsonArray>

namespace korvane::policies {

namespace {
std::optional<QStringList> strings(const QJsonValue &value)
{
    // A value that is not an array, or one holding any element that is not a string, gives
    // nullopt; an empty array gives an empty list.
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &v : value.toArray()) {
        if (!v.isString())
            return std::nullopt;
        list << v.toString();
    }
    return list;
}

QJsonArray array(const QStringList &list)
{
    QJsonArray a;
    for (const QString &s : list)
        a.append(s);
    return a;
}
} // namespace

const QStringList &filterListFields()
{
    static const QStringList fields = {
        QStringLiteral("blockedDomains"),        QStringLiteral("allowedDomains"),
        QStringLiteral("approvedGitHubOrganizations"), QStringLiteral("blockedApplications"),
        QStringLiteral("lockdownBlockedApplications"), QStringLiteral("lockdownAllowedApplications")};
    return fields;
}

QStringList *listField(WebFilterPolicy &p, const QString &field)
{
    if (field == QStringLiteral("blockedDomains"))
        return &p.blockedDomains;
    if (field == QStringLiteral("allowedDomains"))
        return &p.allowedDomains;
    if (field == QStringLiteral("approvedGitHubOrganizations"))
        return &p.approvedGitHubOrganizations;
    if (field == QStringLiteral("blockedApplications"))
        return &p.blockedApplications;
    if (field == QStringLiteral("lockdownBlockedApplications"))
        return &p.lockdownBlockedApplications;
    if (field == QStringLiteral("lockdownAllowedApplications"))
        return &p.lockdownAllowedApplications;
    // Any other name gives nullptr. The callers here pass names from filterListFields, so each of
    // their lookups finds a member.
    return nullptr;
}

const QStringList *listField(const WebFilterPolicy &p, const QString &field)
{
    // Reuses the non-const lookup and hands the pointer back as const.
    return listField(const_cast<WebFilterPolicy &>(p), field);
}

JsonRead<WebFilterPolicy> readWebFilter(const ApiResponse &response, const QString &fallback)
{
    JsonRead<WebFilterPolicy> result;
    const JsonRead<QJsonObject> read = readObject(response, fallback,
                                                  filterListFields() + QStringList{QStringLiteral("enforcementMode"),
                                                                                   QStringLiteral("lockdownDisableFirmwareBoot"),
                                                                                   QStringLiteral("version")});
    if (!read.ok()) {
        result.error = read.error;
        return result;
    }
    const QJsonObject &o = *read.value;
    WebFilterPolicy policy;
    bool complete = true;
    // Each list is still read after an earlier one fails, but one bad list fails the whole read.
    for (const QString &field : filterListFields()) {
        const auto list = strings(o.value(field));
        complete = complete && list.has_value();
        if (list)
            *listField(policy, field) = *list;
    }
    const QString mode = o.value(QStringLiteral("enforcementMode")).toString();
    // The mode is case-sensitive, so "audit" fails. The firmware flag must be a JSON bool and
    // version a JSON number.
    complete = complete && (mode == QStringLiteral("Audit") || mode == QStringLiteral("Enforce")) &&
               o.value(QStringLiteral("lockdownDisableFirmwareBoot")).isBool() &&
               o.value(QStringLiteral("version")).isDouble();
    if (!complete) {
        // A missing or mistyped field yields the fallback message with the response's status, and
        // no record.
        result.error = ApiError{fallback, response.status, std::nullopt};
        return result;
    }
    policy.enforcementMode = mode;
    policy.lockdownDisableFirmwareBoot = o.value(QStringLiteral("lockdownDisableFirmwareBoot")).toBool();
    // Token fields are optional: a missing flag reads as false, and a missing time is handed to
    // parseServerTime as an empty string.
    policy.tokenConfigured = o.value(QStringLiteral("gitHubOrgTokenConfigured")).toBool();
    policy.tokenUpdatedUtc = format::parseServerTime(o.value(QStringLiteral("gitHubOrgTokenUpdatedUtc")).toString());
    policy.version = o.value(QStringLiteral("version")).toInt();
    result.value = policy;
    return result;
}

QJsonObject editableJson(const WebFilterPolicy &p)
{
    QJsonObject o;
    // version and the token fields are left out of the body.
    for (const QString &field : filterListFields())
        o.insert(field, array(*listField(p, field)));
    o.insert(QStringLiteral("enforcementMode"), p.enforcementMode);
    o.insert(QStringLiteral("lockdownDisableFirmwareBoot"), p.lockdownDisableFirmwareBoot);
    return o;
}

QString tokenStateText(const WebFilterPolicy &p)
{
    if (!p.tokenConfigured)
        return QStringLiteral("Not configured");
    // A configured token without a valid time shows plain "Configured".
    if (p.tokenUpdatedUtc.isValid())
        return QStringLiteral("Configured · ") + format::date(p.tokenUpdatedUtc);
    return QStringLiteral("Configured");
}

} // namespace korvane::policies
