/*
 * Lists security violations from the server for QML, refreshed on a timer, holding either only the
 * outstanding records or all of them. Each row's roles are derived from its JSON through the
 * violationrules functions at the moment the view asks, so the time left in a mark follows the
 * clock at that moment. The two banner texts are recomputed from all held rows after every reset,
 * insertion, removal or data change, and bannersChanged fires only when one of them differs.
 */
#include "console/security/violationsmodel.h"

#include "console/security/violationrules.h"

#include <QJsonArray>

namespace korvane::security {

namespace {
// Values that are not strings read as empty text, so the role code tests only isEmpty.
QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

QVariantMap chipMap(const Chip &chip)
{
    return {{QStringLiteral("text"), chip.text}, {QStringLiteral("tone"), chip.tone}, {QStringLiteral("hint"), chip.hint}};
}
} // namespace

ViolationsModel::ViolationsModel(QObject *parent) : ServerListModel(parent)
{
    setRefreshIntervalMs(RefreshMs);
    // The banners count what is shown, so they follow every change of the rows.
    connect(this, &QAbstractItemModel::modelReset, this, &ViolationsModel::updateBanners);
    connect(this, &QAbstractItemModel::rowsInserted, this, &ViolationsModel::updateBanners);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ViolationsModel::updateBanners);
    connect(this, &QAbstractItemModel::dataChanged, this, &ViolationsModel::updateBanners);
    // failureText is built from errorText, so its change is re-signalled. Loading changes are
    // forwarded too, so bindings read failureText again when a load begins or ends.
    connect(this, &ServerListModel::errorTextChanged, this, &ViolationsModel::failureTextChanged);
    connect(this, &ServerListModel::loadingChanged, this, &ViolationsModel::failureTextChanged);
}

void ViolationsModel::setIncludeCleared(bool include)
{
    if (include == m_includeCleared)
        return;
    m_includeCleared = include;
    Q_EMIT includeClearedChanged();
    invalidate();
    // The filter decides requestPath, so the held rows are dropped and the other list is fetched.
    reload();
}

QString ViolationsModel::emptyText() const
{
    return m_includeCleared ? QStringLiteral("No violations have ever been reported.")
                            : QStringLiteral("Nothing outstanding. Every reported violation has been cleared.");
}

QString ViolationsModel::failureText() const
{
    const QString error = errorText();
    return error.isEmpty() ? QString() : error + NoStaleList;
}

QString ViolationsModel::requestPath() const
{
    // Without cleared records, the server is asked only for those with cleared=false.
    return m_includeCleared ? QStringLiteral("/api/security-violations")
                            : QStringLiteral("/api/security-violations?cleared=false");
}

QDateTime ViolationsModel::now() const
{
    // A clock, when one is set, decides "now" for the marks; otherwise the system UTC time is
    // used.
    return m_clock ? m_clock->nowUtc() : QDateTime::currentDateTimeUtc();
}

void ViolationsModel::updateBanners()
{
    QJsonArray all;
    // The held rows are gathered back into a JSON array so violationBanners can count them.
    // Cleared rows are skipped inside that function.
    for (int row = 0; row < rowCount(); ++row)
        all.append(itemAt(row));
    const Banners banners = violationBanners(all);
    // Emitting only on a real change keeps each dataChanged from notifying QML of identical banner
    // text.
    if (banners.lockouts == m_lockoutBanner && banners.lockoutOff == m_lockoutOffBanner)
        return;
    m_lockoutBanner = banners.lockouts;
    m_lockoutOffBanner = banners.lockoutOff;
    Q_EMIT bannersChanged();
}

QHash<int, QByteArray> ViolationsModel::roleNames() const
{
    QHash<int, QByteArray> names = ServerListModel::roleNames();
    names.insert({
        {TypeLabelRole, "typeLabel"},
        {TypeToneRole, "typeTone"},
        {MarksRole, "marks"},
        {PersonRole, "person"},
        {ClearedRole, "cleared"},
        {ClearedTextRole, "clearedText"},
        {LockedRole, "locked"},
        {CanTimerRole, "canTimer"},
        {MainActionRole, "mainAction"},
        {DetailRole, "detail"},
        {SiteRole, "site"},
        {ApplicationRole, "application"},
        {DetectionRole, "detection"},
        {ScreenshotRefRole, "screenshotRef"},
    });
    return names;
}

QVariant ViolationsModel::roleData(const QJsonObject &v, int role) const
{
    const bool cleared = isCleared(v);
    const bool locked = v.value(QLatin1String("lockoutInEffect")).toBool();
    switch (role) {
    case TypeLabelRole:
        return violationTypeChip(text(v, "type")).text;
    case TypeToneRole:
        return violationTypeChip(text(v, "type")).tone;
    case MarksRole: {
        QVariantList marks;
        for (const Chip &chip : violationMarks(v, now()))
            marks.append(chipMap(chip));
        return marks;
    }
    case PersonRole:
        return violationPerson(v);
    case ClearedRole:
        return cleared;
    case ClearedTextRole:
        return cleared ? QStringLiteral("CLEARED ") + localDateTime(text(v, "clearedUtc")) : QString();
    case LockedRole:
        return locked;
    case CanTimerRole:
        // An auto-release timer can be set only on an outstanding, locked violation that has no
        // auto-release scheduled yet.
        return !cleared && locked && text(v, "autoClearUtc").isEmpty();
    case MainActionRole:
        // Locked outstanding rows offer "Unfreeze", other outstanding rows offer "Clear", and
        // cleared rows offer no action.
        return cleared ? QString() : locked ? QStringLiteral("Unfreeze") : QStringLiteral("Clear");
    case DetailRole: {
        const QString detail = text(v, "detail");
        return detail.isEmpty() ? QStringLiteral("No further detail was reported.") : detail;
    }
    case SiteRole:
        return text(v, "targetUrl").isEmpty() ? QString() : QStringLiteral("Site: ") + text(v, "targetUrl");
    case ApplicationRole:
        return text(v, "targetApplication").isEmpty() ? QString()
                                                      : QStringLiteral("Application: ") + text(v, "targetApplication");
    case DetectionRole:
        return detectionLine(v);
    case ScreenshotRefRole:
        return text(v, "screenshotRef");
    default:
        // Roles not handled above go to the base model.
        return ServerListModel::roleData(v, role);
    }
}

} // namespace korvane::security
