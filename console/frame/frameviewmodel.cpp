/*
 * Drives the signed-in console's shared state through a generation counter. start() raises it,
 * creates the workstation store, reloads section access and fires the posture, DNS and list reads
 * with that number; stop() raises it again and resets every figure. A coroutine whose number no
 * longer matches drops its answer, so nothing from an earlier sign-in lands in a later one. The
 * current section is kept in step with WindowLocation: setSection replaces the address,
 * chooseSection pushes a history entry, popState sets the section from the path, and checkSection
 * moves to an allowed section when access or the role changes.
 */
#include "console/frame/frameviewmodel.h"

#include "console/access/sectionaccess.h"
#include "console/access/sections.h"
#include "console/core/windowlocation.h"
#include "console/frame/navigation.h"
#include "console/media-rtc/peerconnection.h"
#include "console/workstations/workstationstore.h"

#include <QVariantMap>

namespace korvane {

FrameViewModel::FrameViewModel(QObject *parent)
    : QObject(parent), m_access(new SectionAccess(this)), m_capabilities(new CapabilitySet(this))
{
    // Every PollIntervalMs (15,000 ms) the four list reads run again; the timer runs only between
    // start() and stop().
    m_pollTimer.setInterval(PollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &FrameViewModel::poll);
    // The role comes from the current access token, so a refresh can change it as well as the entries.
    connect(m_access, &SectionAccess::accessChanged, this, &FrameViewModel::checkSection);
    connect(m_access, &SectionAccess::roleChanged, this, &FrameViewModel::checkSection);
    connect(m_access, &SectionAccess::accessChanged, this, &FrameViewModel::visibleSectionsChanged);
}

FrameViewModel::~FrameViewModel()
{
    // Answers still on their way find a newer generation (or no owner at all) and are dropped.
    ++m_generation;
    m_pollTimer.stop();
}

void FrameViewModel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    m_access->setApi(api);
    m_capabilities->setApi(api);
    // The hub belongs to one client: the old hub is deleted, and a new one gets the stored
    // timings.
    delete m_hub;
    m_hub = nullptr;
    if (m_api) {
        m_hub = new MonitorHub(m_api, this);
        m_hub->setTimings(m_hubTimings);
    }
    Q_EMIT apiChanged();
}

void FrameViewModel::setHubTimings(const HubTimings &timings)
{
    m_hubTimings = timings;
    if (m_hub)
        m_hub->setTimings(timings);
}

void FrameViewModel::setLocation(WindowLocation *location)
{
    if (m_location == location)
        return;
    // Only this object's connections to the old location are dropped.
    if (m_location)
        disconnect(m_location, nullptr, this, nullptr);
    m_location = location;
    if (m_location) {
        connect(m_location, &WindowLocation::popState, this,
                [this] { setSection(access::sectionIdForPath(m_location->path())); });
        // The section follows the address at once, so an address opened with a section path starts
        // there.
        setSection(access::sectionIdForPath(m_location->path()));
    }
    Q_EMIT locationChanged();
}

void FrameViewModel::setSignedIn(bool signedIn)
{
    if (m_signedIn == signedIn)
        return;
    m_signedIn = signedIn;
    // Before componentComplete the flag is only recorded; componentComplete then starts the
    // console if it is still true.
    if (m_complete) {
        if (signedIn)
            start();
        else
            stop();
    }
    Q_EMIT signedInChanged();
}

void FrameViewModel::setWindowVisible(bool visible)
{
    if (m_windowVisible == visible)
        return;
    m_windowVisible = visible;
    if (m_store)
        m_store->setWindowVisible(visible);
    Q_EMIT windowVisibleChanged();
}

void FrameViewModel::componentComplete()
{
    m_complete = true;
    if (m_signedIn)
        start();
}

void FrameViewModel::start()
{
    // Raising the generation first makes any answer still pending from an earlier sign-in stale.
    ++m_generation;
    // Live views may start any moment now: their first one should not wait for the media set-up.
    rtc::prepareMediaInBackground();
    m_store = new WorkstationStore(m_api, m_hub, this);
    // The store takes the current visibility before start(), and views see the new store before it
    // loads.
    m_store->setWindowVisible(m_windowVisible);
    Q_EMIT storeChanged();
    m_store->start();
    m_access->reload();
    readPosture(m_generation);
    readDnsStatus(m_generation);
    poll();
    m_pollTimer.start();
    checkSection();
}

void FrameViewModel::stop()
{
    // A new generation drops every answer still on its way.
    ++m_generation;
    m_pollTimer.stop();
    if (m_store) {
        m_store->clear();
        WorkstationStore *store = m_store;
        // The pointer is cleared and storeChanged emitted before the store is deleted later, so
        // bindings drop it while it still exists.
        m_store = nullptr;
        Q_EMIT storeChanged();
        store->deleteLater();
    }
    m_access->clear();
    m_capabilities->forgetCapabilities();
    m_lockedOut.clear();
    m_maintenance.clear();
    m_pendingInstalls.clear();
    m_pendingTransfers.clear();
    Q_EMIT polledChanged();
    m_postureKnown = false;
    m_enforced = m_total = 0;
    Q_EMIT postureChanged();
    m_dnsEnabled = false;
    m_dnsStatusError.clear();
    Q_EMIT dnsFilteringChanged();
    Q_EMIT visibleSectionsChanged();
}

QString FrameViewModel::currentLabel() const
{
    const auto section = access::sectionById(m_section);
    return section ? section->label : QString();
}

bool FrameViewModel::searchEnabled() const
{
    return frame::searchApplies(m_section);
}

void FrameViewModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

QVariantList FrameViewModel::visibleSections() const
{
    QVariantList list;
    // An unreadable DNS status keeps the entry, so the section can say why it does not open.
    for (const QString &id :
         frame::visibleSections(m_access->allowedSections(), m_dnsEnabled || !m_dnsStatusError.isEmpty())) {
        const auto section = access::sectionById(id);
        list.append(QVariantMap{{QStringLiteral("id"), section->id},
                                {QStringLiteral("label"), section->label},
                                {QStringLiteral("path"), section->path},
                                {QStringLiteral("icon"), frame::sectionIcon(section->id)}});
    }
    return list;
}

void FrameViewModel::retryDnsStatus()
{
    // The read uses the current generation, so a sign-out during it drops the answer.
    if (m_signedIn)
        readDnsStatus(m_generation);
}

QStringList FrameViewModel::lockedOutIds() const
{
    return frame::vmIdsOf(m_lockedOut);
}

QStringList FrameViewModel::maintenanceIds() const
{
    return frame::vmIdsOf(m_maintenance);
}

void FrameViewModel::chooseSection(const QString &id)
{
    const auto section = access::sectionById(id);
    if (!section)
        return;
    setSearchText(QString());
    // A history entry is added only when the address names another section; otherwise setSection's
    // replaceState leaves the history as it is.
    if (m_location && access::sectionIdForPath(m_location->path()) != id)
        m_location->pushState(section->path);
    setSection(id);
}

void FrameViewModel::back()
{
    if (m_location)
        m_location->back();
}

void FrameViewModel::forward()
{
    if (m_location)
        m_location->forward();
}

void FrameViewModel::openStream(const QString &vmId, const QString &vmName, const QString &employee)
{
    if (m_location)
        m_location->navigate(frame::streamAddress(vmId, vmName, employee, m_location->path()));
}

void FrameViewModel::setSection(const QString &id)
{
    if (m_section != id) {
        m_section = id;
        Q_EMIT currentSectionChanged();
    }
    // The address is rewritten without a history entry. checkSection may then call setSection once
    // more with an allowed id, and that second pass finds the section allowed and stops.
    syncAddress();
    checkSection();
}

void FrameViewModel::checkSection()
{
    if (!m_signedIn)
        return;
    // With allowed ["dashboard", "vms"] and current "admins", the section becomes "dashboard"; an
    // empty allowed list keeps the current section.
    const QString checked = frame::checkedSection(m_access->allowedSections(), m_section);
    if (checked != m_section)
        setSection(checked);
}

void FrameViewModel::syncAddress()
{
    const auto section = access::sectionById(m_section);
    if (m_location && section && m_location->path() != section->path)
        m_location->replaceState(section->path);
}

} // namespace korvane
