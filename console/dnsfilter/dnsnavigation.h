/*
 * Declares the QML navigation object for the DNS area. Its read-only properties give the tab,
 * section, labels, denied flag and permitted tabs and cards, and all of them are notified by the
 * single changed signal. Invokables move between positions. It implements QQmlParserStatus so that
 * restoring and correcting the position wait until QML has set the capabilities and settings.
 */
#pragma once

#include "console/access/capabilityset.h"
#include "console/core/localsettings.h"
#include "console/dnsfilter/dnsrules.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace korvane::dnsfilter {

// Where the KorvaneDNS section stands: a tab and, optionally, one of its sections. Restored from and
// written to the local settings; moved to what the administrator may see once the capabilities arrive.
class DnsNavigation : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(korvane::CapabilitySet *capabilities READ capabilities WRITE setCapabilities NOTIFY capabilitiesChanged)
    Q_PROPERTY(korvane::LocalSettings *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(QString tab READ tab NOTIFY changed)
    Q_PROPERTY(QString section READ section NOTIFY changed)
    Q_PROPERTY(QString tabLabel READ tabLabel NOTIFY changed)
    Q_PROPERTY(QString sectionLabel READ sectionLabel NOTIFY changed)
    Q_PROPERTY(bool denied READ denied NOTIFY changed)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    // The position of the current tab among `tabs`.
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QVariantList allCards READ allCards NOTIFY changed)

public:
    // Stored as "tab|section", for example "access|denylist", or "access|" when no section is
    // open.
    static inline const QString NavKey = QStringLiteral("korvanedns.nav");
    // Only read during restoring. apply writes NavKey alone.
    static inline const QString OlderKey = QStringLiteral("korvanedns.section");

    explicit DnsNavigation(QObject *parent = nullptr);

    CapabilitySet *capabilities() const { return m_capabilities; }
    void setCapabilities(CapabilitySet *capabilities);
    LocalSettings *settings() const { return m_settings; }
    void setSettings(LocalSettings *settings);

    QString tab() const { return m_state.tab; }
    QString section() const { return m_state.section; }
    QString tabLabel() const;
    QString sectionLabel() const;
    bool denied() const { return m_denied; }
    QVariantList tabs() const;
    int tabIndex() const;
    QVariantList cards() const;
    QVariantList allCards() const;

    Q_INVOKABLE void chooseTab(const QString &tab);
    Q_INVOKABLE void openSection(const QString &section);
    Q_INVOKABLE void back();

    // Nothing happens at class begin. Restoring and correcting start in componentComplete, once
    // the properties are set.
    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void capabilitiesChanged();
    void settingsChanged();
    void changed();

private:
    DnsPermissions permissions() const;
    QVariantList cardsOf(const QString &tab) const;
    void apply(DnsNavState state);

    QPointer<CapabilitySet> m_capabilities;
    QPointer<LocalSettings> m_settings;
    DnsNavState m_state;
    // True when the current permissions allow no tab at all.
    bool m_denied = false;
    // Set in componentComplete. Until then, capability changes and setCapabilities do not call
    // apply.
    bool m_complete = false;
};

} // namespace korvane::dnsfilter
