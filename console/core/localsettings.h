#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace korvane {

/// The per-user local settings store: a few text values that survive restarts. Read and write
/// failures are ignored everywhere, as the product expects.
class LocalSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Local settings are created by the host")

public:
    static inline const QString HadSession = QStringLiteral("korvanepro.hadSession");
    static inline const QString LiveOpenTabs = QStringLiteral("korvanepro.live.openTabs");
    static inline const QString DnsNav = QStringLiteral("korvanedns.nav");
    static inline const QString DnsSection = QStringLiteral("korvanedns.section");
    static inline const QString RememberedEmail = QStringLiteral("qz-remembered-email");
    static inline const QString Theme = QStringLiteral("qv-theme");

    /// Stores under the user's configuration folder for this application.
    explicit LocalSettings(QObject *parent = nullptr);
    /// Stores in the given INI file (tests).
    explicit LocalSettings(const QString &iniPath, QObject *parent = nullptr);
    ~LocalSettings() override;

    Q_INVOKABLE QString value(const QString &key) const;
    Q_INVOKABLE bool contains(const QString &key) const;
    Q_INVOKABLE void setValue(const QString &key, const QString &value);
    Q_INVOKABLE void remove(const QString &key);

Q_SIGNALS:
    void changed(const QString &key);

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace korvane
