/*
 * Keeps the current DNS tab and section in line with what the capability set permits, and mirrors
 * that position into local settings. Nothing is corrected until componentComplete, which restores
 * the stored position and asks for capabilities. After that, every capability change and every
 * navigation call goes through apply. apply runs correctNavigation, records whether anything is
 * permitted, saves the result and emits changed. The tab and card lists are rebuilt on each read
 * from the static tables, filtered by the current permissions.
 */
#include "console/dnsfilter/dnsnavigation.h"

#include "console/access/capabilityset.h"
#include "console/core/localsettings.h"

namespace korvane::dnsfilter {

DnsNavigation::DnsNavigation(QObject *parent) : QObject(parent) {}

void DnsNavigation::setCapabilities(CapabilitySet *capabilities)
{
    if (m_capabilities == capabilities)
        return;
    // Dropping the old set's connections stops a replaced set from still triggering apply on this
    // object.
    if (m_capabilities)
        disconnect(m_capabilities, nullptr, this, nullptr);
    m_capabilities = capabilities;
    if (m_capabilities) {
        connect(m_capabilities, &CapabilitySet::changed, this, [this] {
            // Corrections wait for componentComplete. Re-applying m_state lets new permissions
            // move the current position or clear denied.
            if (m_complete)
                apply(m_state);
        });
    }
    Q_EMIT capabilitiesChanged();
    if (m_complete)
        apply(m_state);
}

void DnsNavigation::setSettings(LocalSettings *settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    Q_EMIT settingsChanged();
}

void DnsNavigation::componentComplete()
{
    m_complete = true;
    // OlderKey holds a lone section id. restoreNavigation uses it only when NavKey names no known
    // tab.
    const QString stored = m_settings ? m_settings->value(NavKey) : QString();
    const QString older = m_settings ? m_settings->value(OlderKey) : QString();
    apply(restoreNavigation(stored, older));
    if (m_capabilities)
        m_capabilities->request();
}

DnsPermissions DnsNavigation::permissions() const
{
    DnsPermissions p;
    // Until the set reports loaded, p keeps its defaults: loaded false and no capabilities.
    if (m_capabilities && m_capabilities->loaded()) {
        p.loaded = true;
        const QStringList names = m_capabilities->names();
        p.capabilities = QSet<QString>(names.cbegin(), names.cend());
    }
    return p;
}

void DnsNavigation::apply(DnsNavState state)
{
    const std::optional<DnsNavState> corrected = correctNavigation(state, permissions());
    // nullopt means no tab is permitted. m_state then keeps its last value and denied turns true.
    m_denied = !corrected.has_value();
    if (corrected)
        m_state = *corrected;
    if (corrected && m_settings) {
        const QString value = navigationValue(m_state);
        // Writing only on a real change avoids storing the same value again on every capability
        // update.
        if (m_settings->value(NavKey) != value)
            m_settings->setValue(NavKey, value);
    }
    Q_EMIT changed();
}

QString DnsNavigation::tabLabel() const
{
    for (const DnsTab &t : dnsTabs()) {
        if (t.id == m_state.tab)
            return t.label;
    }
    return {};
}

QString DnsNavigation::sectionLabel() const
{
    const DnsSection *s = findSection(m_state.section);
    return s ? s->label : QString();
}

QVariantList DnsNavigation::tabs() const
{
    QVariantList list;
    const DnsPermissions p = permissions();
    for (const DnsTab &t : dnsTabs()) {
        if (tabPermitted(t.id, p))
            list.append(QVariantMap{{QStringLiteral("id"), t.id}, {QStringLiteral("label"), t.label}});
    }
    return list;
}

int DnsNavigation::tabIndex() const
{
    const QVariantList list = tabs();
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].toMap().value(QStringLiteral("id")).toString() == m_state.tab)
            return i;
    }
    // A current tab missing from the permitted list falls back to position 0.
    return 0;
}

QVariantList DnsNavigation::cardsOf(const QString &tab) const
{
    QVariantList list;
    const DnsPermissions p = permissions();
    for (const DnsSection &s : dnsSections()) {
        // An empty tab matches every section, which is how allCards lists the permitted cards of
        // all tabs in table order.
        if ((tab.isEmpty() || s.tab == tab) && sectionPermitted(s, p)) {
            list.append(QVariantMap{{QStringLiteral("id"), s.id},
                                    {QStringLiteral("label"), s.label},
                                    {QStringLiteral("blurb"), s.blurb}});
        }
    }
    return list;
}

QVariantList DnsNavigation::cards() const
{
    return cardsOf(m_state.tab);
}

QVariantList DnsNavigation::allCards() const
{
    return cardsOf(QString());
}

void DnsNavigation::chooseTab(const QString &tab)
{
    if (!isKnownTab(tab))
        return;
    // Choosing a tab clears the section, so the tab's cards show. An unknown id is ignored without
    // emitting changed.
    apply({tab, QString()});
}

void DnsNavigation::openSection(const QString &section)
{
    const DnsSection *s = findSection(section);
    if (!s)
        return;
    // The section's own tab is used, so opening a card from allCards also switches to its tab.
    apply({s->tab, s->id});
}

void DnsNavigation::back()
{
    // Keeps the tab and drops the section. apply still corrects it and emits changed.
    apply({m_state.tab, QString()});
}

} // namespace korvane::dnsfilter
