/*
 * Wraps a QSettings INI store as a small QML-visible string store that writes to disk and emits
 * changed on every write or removal.
 */
#include "console/core/localsettings.h"

namespace korvane {

LocalSettings::LocalSettings(QObject *parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                              QStringLiteral("KorvaneTeam"),
                                                              QStringLiteral("console")))
{
}

LocalSettings::LocalSettings(const QString &iniPath, QObject *parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

LocalSettings::~LocalSettings() = default;

QString LocalSettings::value(const QString &key) const
{
    return m_settings->value(key).toString();
}

bool LocalSettings::contains(const QString &key) const
{
    return m_settings->contains(key);
}

void LocalSettings::setValue(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    // Each write is synced at once, and changed is emitted even when the value was the same.
    m_settings->sync();
    Q_EMIT changed(key);
}

void LocalSettings::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
    Q_EMIT changed(key);
}

} // namespace korvane
