/*
 * Exposes the audit event catalogue and the tones of results and categories to QML as a singleton.
 * Event labels and result tones pass straight through to the catalogue functions, while category
 * tones are decided here.
 */
#include "console/security/securityformat.h"

#include "console/security/auditcatalogue.h"

#include <QVariantMap>

namespace korvane::security {

QVariantList SecurityFormat::eventTypeChoices() const
{
    // The entry with the empty value comes first, ahead of the catalogue's types.
    QVariantList choices{QVariantMap{{QStringLiteral("value"), QString()},
                                     {QStringLiteral("label"), QStringLiteral("All Event Types")}}};
    for (const QString &type : auditEventTypes())
        choices.append(QVariantMap{{QStringLiteral("value"), type}, {QStringLiteral("label"), auditEventLabel(type)}});
    return choices;
}

QString SecurityFormat::eventLabel(const QString &type) const
{
    return auditEventLabel(type);
}

QString SecurityFormat::resultTone(const QString &result) const
{
    return auditResultTone(result);
}

QString SecurityFormat::categoryTone(const QString &category) const
{
    if (category == QStringLiteral("Productive"))
        return QStringLiteral("green");
    if (category == QStringLiteral("Neutral"))
        return QStringLiteral("blue");
    if (category == QStringLiteral("Unproductive"))
        return QStringLiteral("red");
    // Matching is exact and case-sensitive, so "productive" or an empty category gets grey.
    return QStringLiteral("grey");
}

} // namespace korvane::security
