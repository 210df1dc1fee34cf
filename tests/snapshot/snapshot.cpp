// Renders chosen screens of the real main window to PNG files, for people to look at.
//
//   korvaneteam-snapshot --out DIR NAME=ADDRESS[@dark|@light][:STEP[,STEP...]] ...
//
// Each screen starts from a fresh window at ADDRESS in the given theme, talking to an in-process demo
// server, takes the STEPs in order and is saved as DIR/NAME.png once the window has drawn a few frames.
// Steps: forgot, code, error, signedin (on the sign-in screen); reconnecting, down (the live-status
// connection lost, or given up after its retries); drawer (the narrow layout's navigation drawer
// open); WIDTHxHEIGHT (the window's size, e.g. 820x900).
// Live Monitoring: watch=N (start viewing on the first N connected tiles and wait for their video),
// tab=WORKSTATION (the tabs view with that workstation's tab open).
// The stream window: stream=WORKSTATION (after signedin: the window turns to that workstation's stream
// and waits for its video, with the overlay and the control bar shown).
// Screenshots and recordings: folder (an archive folder chosen, before signedin), paused (the server is
// short of space and pauses intake), employee=WORKSTATION (that employee chosen), viewer (the first
// screenshot full-size), deleteall (the confirmation to delete all of the employee's media), play (the
// first recording playing).
// Security Center and logs: postureDown (before signedin: the posture reads fail), control (the first
// control that is not enforced opened), clearDialog, timerDialog (the actions on the locked violation),
// snapshot (a violation's snapshot full size), audit (the Audit Trail tab), search=WORD (applied in it),
// exporting (an export under way), activityShot (the first activity sample's screenshot),
// report=WORKSTATION / emptyReport=WORKSTATION (that workstation's report view: today generated, or a
// day without one).
// Policies and Settings: scope=N, show=NAME, typo, guard, settingsScope=N, releaseError, retention409,
// privacy (see takePolicyStep).
// Virtual Machines: details=WORKSTATION (that workstation's panel open, by name or VM ID), paneltab=NAME
// (one of its tabs: overview, metrics, activity, …).
// Every screen gets its own demo server, so what one screen changes does not show on the next.
#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/auth/signinviewmodel.h"
#include "console/dnsfilter/dnsnavigation.h"
#include "console/frame/frameviewmodel.h"
#include "demo/hubserver.h"
#include "console/net/apiclient.h"
#include "demo/demoserver.h"
#include "demo/media/mediastore.h"
#include "demo/router.h"
#include "demo/portal/portalapi.h"
#include "demo/simulation.h"
#include "demo/workstations.h"
#include "console/ui/theme.h"
#include "console/workstations/virtualmachinesviewmodel.h"
#include "console/workstations/addworkstationform.h"
#include "shell/archive/archivecommands.h"
#include "shell/bridgedispatcher.h"
#include "shell/mainwindowhost.h"
#include "shell/shellcommands.h"
#include "shell/startatlogin.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QJsonObject>
#include <QCommandLineParser>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

#include <cstdio>

using namespace korvane;

namespace {

// What a step may act on: the window, its address, the demo server and the archive folder commands.
struct Scene {
    QQuickWindow *window = nullptr;
    WindowLocation *location = nullptr;
    demo::DemoServer *server = nullptr;
    const demo::DemoSettings *accounts = nullptr;
    archive::ArchiveCommands *archive = nullptr;
    QString archiveFolder;
};

bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

QObject *findNamed(QQuickWindow *window, const QString &name)
{
    QObject *found = nullptr;
    waitFor([&] { return (found = window->findChild<QObject *>(name)) != nullptr; });
    return found;
}

// QML objects by their C++ class, so the tool needs no room's headers. Delegates and loaded pages
// are not always QObject children of what shows them, so the walk follows the item tree as well.
QList<QObject *> findAll(QQuickWindow *window, const char *className)
{
    QList<QObject *> found;
    QList<QObject *> pending{window};
    QSet<QObject *> seen;
    while (!pending.isEmpty()) {
        QObject *object = pending.takeFirst();
        if (seen.contains(object))
            continue;
        seen.insert(object);
        if (object->inherits(className))
            found.append(object);
        pending.append(object->children());
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            const QList<QQuickItem *> childItems = item->childItems();
            pending.append(QList<QObject *>(childItems.begin(), childItems.end()));
        }
    }
    return found;
}

QObject *findOne(QQuickWindow *window, const char *className)
{
    QObject *found = nullptr;
    waitFor([&] {
        const QList<QObject *> all = findAll(window, className);
        found = all.isEmpty() ? nullptr : all.first();
        return found != nullptr;
    });
    return found;
}

// A video output that has shown a decoded frame.
bool showsVideo(const QObject *videoOutput)
{
    return videoOutput && videoOutput->property("sourceRect").toRectF().width() > 0;
}

// The stream's figures are sampled every few seconds; a picture with them known says more. Not a
// failure when they stay unknown.
void awaitFigures(const QObject *stream)
{
    waitFor(
        [stream] {
            const QString bitrate = stream->property("stats").toMap().value(QStringLiteral("bitrate")).toString();
            return !bitrate.isEmpty() && bitrate != QStringLiteral("—");
        },
        10000);
}

// A value of the workstation named `name` (e.g. KT-ENG-01) in the frame's workstation list: its
// "id", "employee", ...
QString workstationValue(QQuickWindow *window, const QString &name, const QByteArray &role = "id")
{
    auto *frame = window->findChild<FrameViewModel *>();
    if (!frame || !frame->store())
        return {};
    QAbstractItemModel *store = frame->store();
    const QHash<int, QByteArray> roles = store->roleNames();
    const int wanted = roles.key(role, -1);
    const int nameRole = roles.key("vm", -1);
    QString value;
    waitFor([&] {
        for (int row = 0; row < store->rowCount(); ++row) {
            const QModelIndex index = store->index(row, 0);
            if (index.data(nameRole).toString() == name)
                value = index.data(wanted).toString();
        }
        return !value.isEmpty();
    });
    return value;
}

QString workstationId(QQuickWindow *window, const QString &name)
{
    return workstationValue(window, name);
}

// Viewing starts on the first `count` connected tiles of the grid; done once each shows video.
bool watchTiles(QQuickWindow *window, int count)
{
    QList<QObject *> drivers;
    waitFor([&] {
        drivers.clear();
        for (QObject *driver : findAll(window, "korvane::live::TileStreamDriver")) {
            QObject *tile = driver->parent();
            if (tile && tile->property("connected").toBool())
                drivers.append(driver);
        }
        return drivers.size() >= count;
    });
    if (drivers.size() < count) {
        std::fprintf(stderr, "only %d connected tiles\n", int(drivers.size()));
        return false;
    }
    drivers.resize(count);
    for (QObject *driver : drivers)
        driver->parent()->setProperty("viewing", true);
    const bool showing = waitFor(
        [&] {
            return std::all_of(drivers.begin(), drivers.end(), [](QObject *driver) {
                return showsVideo(driver->property("videoOutput").value<QObject *>());
            });
        },
        30000);
    for (QObject *driver : drivers)
        awaitFigures(driver);
    return showing;
}

bool openTab(QQuickWindow *window, const QString &workstation)
{
    QObject *live = findOne(window, "korvane::live::LiveMonitoringModel");
    const QString id = workstationId(window, workstation);
    if (!live || id.isEmpty())
        return false;
    live->setProperty("mode", QStringLiteral("tabs"));
    QMetaObject::invokeMethod(live, "openTab", Q_ARG(QString, id));
    QTest::qWait(300);
    return live->property("mode").toString() == QLatin1String("tabs");
}

// The window turns to the workstation's stream, as the grid's pop-out does, and waits for its video.
bool openStream(Scene &scene, const QString &workstation)
{
    const QString id = workstationId(scene.window, workstation);
    if (id.isEmpty())
        return false;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("view"), QStringLiteral("stream"));
    query.addQueryItem(QStringLiteral("vmId"), id);
    query.addQueryItem(QStringLiteral("vmName"), workstation);
    query.addQueryItem(QStringLiteral("employee"), workstationValue(scene.window, workstation, "employee"));
    QUrl address(QStringLiteral("/"));
    address.setQuery(query);
    scene.location->navigate(address.toString(QUrl::FullyEncoded));
    QObject *model = findOne(scene.window, "korvane::live::StreamWindowModel");
    if (!model || !waitFor([model] { return showsVideo(model->property("videoOutput").value<QObject *>()); }, 30000))
        return false;
    awaitFigures(model);
    // The control bar hides a few seconds after it appears; the picture is taken with it shown.
    if (QObject *root = model->parent())
        root->setProperty("controlsShown", true);
    return true;
}

bool chooseEmployee(QQuickWindow *window, const QString &workstation)
{
    QObject *employees = findOne(window, "korvane::media::EmployeeListModel");
    const QString id = workstationId(window, workstation);
    if (!employees || id.isEmpty())
        return false;
    QMetaObject::invokeMethod(employees, "choose", Q_ARG(QString, id));
    return employees->property("chosenVmId").toString() == id;
}

// The browser named `name` has loaded a non-empty page.
QObject *loadedBrowser(QQuickWindow *window, const QString &name)
{
    QObject *browser = findNamed(window, name);
    if (!browser || !waitFor([browser] {
            return !browser->property("loading").toBool() && !browser->property("items").toList().isEmpty();
        }))
        return nullptr;
    return browser;
}

bool openViewer(QQuickWindow *window)
{
    QObject *browser = loadedBrowser(window, QStringLiteral("screenshotsBrowser"));
    if (!browser)
        return false;
    QMetaObject::invokeMethod(browser, "openViewer", Q_ARG(int, 0));
    QTest::qWait(500); // the full-size image arrives
    return browser->property("viewerIndex").toInt() == 0;
}

bool confirmDeleteAll(QQuickWindow *window)
{
    QObject *deletion = findNamed(window, QStringLiteral("screenshotDeletion"));
    if (!deletion)
        deletion = findNamed(window, QStringLiteral("recordingDeletion"));
    if (!deletion || !loadedBrowser(window, QStringLiteral("screenshotsBrowser")))
        return false;
    QMetaObject::invokeMethod(deletion, "deleteAll");
    return waitFor([deletion] {
        return deletion->property("dialogOpen").toBool() && !deletion->property("counting").toBool();
    });
}

bool playRecording(QQuickWindow *window)
{
    QObject *browser = loadedBrowser(window, QStringLiteral("recordingsBrowser"));
    QObject *playback = findNamed(window, QStringLiteral("playback"));
    if (!browser || !playback)
        return false;
    const QVariantMap first = browser->property("items").toList().constFirst().toMap();
    QMetaObject::invokeMethod(playback, "play", Q_ARG(QVariantMap, first));
    const bool started = waitFor([playback] { return playback->property("playing").toBool(); }, 20000);
    QTest::qWait(1500); // a few frames in
    return started;
}

// An archive folder chosen on this computer, as the folder dialog would adopt it.
bool chooseArchiveFolder(Scene &scene)
{
    const BridgeReply reply = scene.archive->setFolder(QJsonObject{{QStringLiteral("folder"), scene.archiveFolder}});
    if (!reply.ok)
        std::fprintf(stderr, "archive folder: %s\n", qPrintable(reply.error));
    return reply.ok;
}

// The live-status connection drops and the server refuses it from then on; with `untilDown` the
// retries run on a fast clock until the console gives up.
bool loseLiveStatus(QQuickWindow *window, demo::DemoServer &server, bool untilDown)
{
    auto *frame = window->findChild<FrameViewModel *>();
    if (!frame || !frame->store())
        return false;
    WorkstationStore *store = frame->store();
    waitFor([store] { return store->liveStatusText() == QLatin1String("live"); });
    if (untilDown) {
        HubTimings quick;
        quick.timeScale = 0.01;
        frame->setHubTimings(quick);
        store->reconnectLiveStatus();
        waitFor([store] { return store->liveStatusText() == QLatin1String("live"); });
    }
    server.hub().refuseNewConnectionsFor(600000);
    server.hub().dropAllConnections();
    const QString wanted = untilDown ? QStringLiteral("down") : QStringLiteral("reconnecting");
    waitFor([store, wanted] { return store->liveStatusText() == wanted; });
    return store->liveStatusText() == wanted;
}


// The item named `name` anywhere in the window (delegates included), once it shows.
QQuickItem *findItem(QQuickWindow *window, const QString &name)
{
    QQuickItem *found = nullptr;
    waitFor([&] {
        QList<QQuickItem *> pending{window->contentItem()};
        for (QObject *popup : findAll(window, "QQuickPopup")) {
            if (auto *content = popup->property("contentItem").value<QQuickItem *>())
                pending.append(content);
        }
        while (!pending.isEmpty() && !found) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == name && item->isVisible())
                found = item;
            pending.append(item->childItems());
        }
        return found != nullptr;
    });
    return found;
}

bool clickItem(QQuickWindow *window, const QString &name, const QString &inside = {})
{
    QQuickItem *scope = inside.isEmpty() ? nullptr : findItem(window, inside);
    QQuickItem *target = nullptr;
    if (scope) {
        QList<QQuickItem *> pending{scope};
        while (!pending.isEmpty() && !target) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == name && item->isVisible())
                target = item;
            pending.append(item->childItems());
        }
    } else if (inside.isEmpty()) {
        target = findItem(window, name);
    }
    if (!target)
        return false;
    QMetaObject::invokeMethod(target, "clicked");
    QTest::qWait(400);
    return true;
}

// The workstation panel: open it for a workstation, or choose one of its tabs.
bool panelStep(Scene &scene, const QString &verb, const QString &value)
{
    QQuickWindow *window = scene.window;
    if (verb == QLatin1String("paneltab")) {
        if (!clickItem(window, QStringLiteral("tab_") + value, QStringLiteral("workstationPanel")))
            return false;
        QTest::qWait(1200); // the activity's answer, a tab's first load
        return true;
    }
    QString id;
    for (qsizetype i = 0; i < scene.server->estate().size(); ++i) {
        const demo::Workstation &w = scene.server->estate().at(i);
        if (w.name == value || w.vmCode == value)
            id = w.id;
    }
    VirtualMachinesViewModel *section = nullptr;
    waitFor([&] {
        section = window->findChild<VirtualMachinesViewModel *>();
        return section && section->store() && section->store()->loaded();
    });
    if (id.isEmpty() || !section)
        return false;
    section->toggleDetails(id);
    if (!findItem(window, QStringLiteral("workstationPanel")))
        return false;
    QTest::qWait(1000); // the slide, the first presence answer
    return true;
}

// "Add VM" on the Virtual Machines section: `addvm=1` step 1 with its errors, `addvm=3` the review,
// `addvm=done` the success screen (kept open for the picture).
bool addWorkstationStep(QQuickWindow *window, const QString &value)
{
    if (!clickItem(window, QStringLiteral("addVmButton")))
        return false;
    workstations::AddWorkstationForm *form = nullptr;
    waitFor([&] { return (form = window->findChild<workstations::AddWorkstationForm *>()) != nullptr; });
    if (!form)
        return false;
    if (value == QLatin1String("1")) {
        form->setEmail(QStringLiteral("ada.example.org"));
        form->advance();
        QTest::qWait(400);
        return form->step() == 1 && !form->errors().isEmpty();
    }
    form->setEmployeeName(QStringLiteral("Ada Byron"));
    form->setEmail(QStringLiteral("ada@example.org"));
    form->setDepartment(QStringLiteral("QA"));
    form->advance();
    form->setVmName(QStringLiteral("QA-WorkStation-03"));
    form->setTailscaleAddress(QStringLiteral("100.101.2.3"));
    form->advance();
    if (value == QLatin1String("done")) {
        if (QObject *opener = window->findChild<QObject *>(QStringLiteral("addVmOpener")))
            opener->setProperty("closeDelayMs", 600000);
        form->submit();
        waitFor([form] { return form->done() || !form->requestError().isEmpty(); });
        QTest::qWait(400);
        return form->done();
    }
    QTest::qWait(400);
    return form->step() == 3;
}

// The Security Center and logs steps.
bool takeSecurityStep(Scene &scene, const QString &verb, const QString &value)
{
    QQuickWindow *window = scene.window;
    if (verb == QLatin1String("postureDown")) {
        demo::RouteFault fault;
        fault.status = 503;
        fault.text = "The posture service is restarting.";
        fault.times = 4; // the frame's read and the section's
        scene.server->router().injectFault("GET", QStringLiteral("/api/security/posture"), fault);
        return true;
    }
    if (verb == QLatin1String("control")) {
        QObject *chip = nullptr;
        waitFor([&] {
            for (QObject *candidate : findAll(window, "QQuickItem")) {
                if (candidate->objectName() == QLatin1String("stateChip") &&
                    candidate->property("text").toString() != QLatin1String("ENFORCED")) {
                    chip = candidate;
                    return true;
                }
            }
            return false;
        });
        QObject *row = chip ? chip->parent() : nullptr;
        while (row && row->objectName() != QLatin1String("controlRow"))
            row = row->parent();
        if (!row)
            return false;
        QMetaObject::invokeMethod(row, "clicked");
        QTest::qWait(300);
        return true;
    }
    if (verb == QLatin1String("clearDialog"))
        return clickItem(window, QStringLiteral("mainAction"), QStringLiteral("violation-viol-1001"));
    if (verb == QLatin1String("timerDialog"))
        return clickItem(window, QStringLiteral("timerButton"), QStringLiteral("violation-viol-1001"));
    if (verb == QLatin1String("snapshot")) {
        QQuickItem *thumb = findItem(window, QStringLiteral("snapshotThumb"));
        if (!thumb || !waitFor([thumb] { return thumb->property("status").toInt() == 1; }))
            return false;
        const QPointF centre = thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QTest::qWait(800);
        return findItem(window, QStringLiteral("snapshotImage")) != nullptr;
    }
    if (verb == QLatin1String("audit")) {
        QQuickItem *tabs = findItem(window, QStringLiteral("logTabs"));
        if (!tabs)
            return false;
        tabs->setProperty("currentIndex", 1);
        return findItem(window, QStringLiteral("auditTrail")) != nullptr;
    }
    if (verb == QLatin1String("search")) {
        QQuickItem *field = findItem(window, QStringLiteral("searchField"));
        if (!field)
            return false;
        field->setProperty("text", value);
        QMetaObject::invokeMethod(field, "accepted");
        QTest::qWait(800);
        return true;
    }
    if (verb == QLatin1String("exporting")) {
        demo::RouteFault slow;
        slow.status = 0;
        slow.delayMs = 120000;
        scene.server->router().injectFault("GET", QStringLiteral("/api/audit-events/export"), slow);
        if (!clickItem(window, QStringLiteral("exportButton")))
            return false;
        return findItem(window, QStringLiteral("exportProgress")) != nullptr;
    }
    if (verb == QLatin1String("activityShot"))
        return clickItem(window, QStringLiteral("viewScreenshot")) && (QTest::qWait(800), true);
    if (verb == QLatin1String("report") || verb == QLatin1String("emptyReport")) {
        // The report view over the current screen, as the workstation page shows it.
        const demo::Workstation *workstation = nullptr;
        for (qsizetype i = 0; i < scene.server->estate().size(); ++i) {
            if (scene.server->estate().at(i).vmCode == value)
                workstation = &scene.server->estate().at(i);
        }
        auto *api = window->findChild<FrameViewModel *>() ? window->findChild<FrameViewModel *>()->api() : nullptr;
        if (!workstation || !api)
            return false;
        QQmlComponent component(qmlEngine(window->contentItem()->childItems().constFirst()));
        component.setData(R"(import QtQuick
import KorvaneTeam.Ui
import KorvaneTeam.Media
Rectangle {
    id: host
    required property var api
    required property string vmId
    property alias model: view.model
    color: Theme.background
    ReportView { id: view; anchors.fill: parent; anchors.margins: 24; api: host.api; vmId: host.vmId }
})", QUrl(QStringLiteral("qrc:/snapshot/ReportHost.qml")));
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{"api", QVariant::fromValue(api)}, {"vmId", workstation->id}}));
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return false;
        }
        item->setParent(window);
        item->setParentItem(window->contentItem());
        item->setZ(1000);
        item->setSize(window->contentItem()->size());
        QObject *model = item->property("model").value<QObject *>();
        if (verb == QLatin1String("emptyReport"))
            QMetaObject::invokeMethod(model, "stepDay", Q_ARG(int, -10));
        else
            QMetaObject::invokeMethod(model, "generate");
        waitFor([model] {
            return !model->property("loading").toBool() && !model->property("generating").toBool();
        });
        QTest::qWait(300);
        return true;
    }
    return false;
}

// KorvaneDNS: "dns=SECTION" opens a section (or a tab: overview, access, data, governance);
// "dnsdo=ACTION" acts in the open view: expand (first policy), select (services: details and a
// selection), risk (allowlist: an allow that reopens a high-risk block), import (the import area),
// edit (GitHub: the first row's permissions), overrides (Google Workspace: Drive's overrides).
bool dnsStep(QQuickWindow *window, const QString &verb, const QString &value)
{
    dnsfilter::DnsNavigation *navigation = nullptr;
    waitFor([&] { return (navigation = window->findChild<dnsfilter::DnsNavigation *>()) != nullptr; });
    if (!navigation)
        return false;
    if (verb == QLatin1String("dns")) {
        if (value == QLatin1String("overview") || value == QLatin1String("access") || value == QLatin1String("data") ||
            value == QLatin1String("governance"))
            navigation->chooseTab(value);
        else
            navigation->openSection(value);
        QTest::qWait(1500);
        return navigation->section() == value || navigation->tab() == value;
    }
    auto *content = window->findChild<QQuickItem *>(QStringLiteral("content"));
    QObject *view = content ? content->property("item").value<QObject *>() : nullptr;
    if (!view)
        return false;
    bool ok = true;
    if (value == QLatin1String("expand")) {
        const QVariantList policies = view->property("ownPolicies").toList();
        ok = !policies.isEmpty() &&
             QMetaObject::invokeMethod(view, "toggle", Q_ARG(QVariant, policies.first().toMap().value(QStringLiteral("id"))));
    } else if (value == QLatin1String("select")) {
        view->setProperty("expandedKey", QStringLiteral("dropbox"));
        view->setProperty("selected", QVariantMap{{QStringLiteral("dropbox"), true}, {QStringLiteral("box"), true}});
    } else if (value == QLatin1String("risk")) {
        auto *field = view->findChild<QObject *>(QStringLiteral("domainField"));
        ok = field && field->setProperty("text", QStringLiteral("cdn.malware-cdn.example")) &&
             QMetaObject::invokeMethod(view, "submit", Q_ARG(QVariant, false));
    } else if (value == QLatin1String("import")) {
        view->setProperty("importing", true);
        auto *area = view->findChild<QObject *>(QStringLiteral("importArea"));
        ok = area && area->setProperty("text", QStringLiteral("# partner hosts\nfiles.partner.example,Partner share\n*.tracker.example\nbad domain"));
    } else if (value == QLatin1String("edit")) {
        const QVariantList resources = view->property("resources").toList();
        ok = !resources.isEmpty() && QMetaObject::invokeMethod(view, "startEditing", Q_ARG(QVariant, resources.first()));
    } else if (value == QLatin1String("overrides")) {
        view->setProperty("expanded", QStringLiteral("Drive"));
    } else {
        ok = false;
    }
    QTest::qWait(1500);
    return ok;
}

// The employee portal's steps: register, forgotpw (the sign-in screen's other modes), worker (signed
// in as the seeded employee), starter (the account with a temporary password), resetlink (a reset link
// opened), overplan (the employee's break 20 minutes into a 15-minute plan; before worker),
// section=ID (a portal section shown), deletemessage (the administrators' Messages section asking to
// delete the conversation's second message).
enum class PortalStep { NotOne, Taken, Failed };
PortalStep takePortalStep(Scene &scene, const QString &verb, const QString &value)
{
    QQuickWindow *window = scene.window;
    demo::DemoServer &server = *scene.server;
    const auto result = [](bool ok) { return ok ? PortalStep::Taken : PortalStep::Failed; };
    const auto portal = [window] { return findOne(window, "korvane::portal::PortalViewModel"); };
    const auto signInAs = [&](const QString &email, const QString &password) {
        QObject *model = portal();
        if (!model)
            return false;
        QMetaObject::invokeMethod(model, "signIn", Q_ARG(QString, email), Q_ARG(QString, password));
        return waitFor([model] { return model->property("state").toInt() >= 3; }) &&
               (QTest::qWait(1500), true); // the cards' first answers arrive
    };
    if (verb == QLatin1String("register") || verb == QLatin1String("forgotpw")) {
        QObject *model = portal();
        return result(model && QMetaObject::invokeMethod(model, "setMode", Q_ARG(QString, verb == QLatin1String("register")
                                                                                        ? QStringLiteral("register")
                                                                                        : QStringLiteral("forgot"))));
    }
    if (verb == QLatin1String("worker"))
        return result(signInAs(scene.accounts->employee.email, scene.accounts->employee.password));
    if (verb == QLatin1String("starter"))
        return result(signInAs(QStringLiteral("new.starter@korvaneteam.example"), scene.accounts->employee.password));
    if (verb == QLatin1String("resetlink")) {
        auto *area = server.area<demo::PortalApi>();
        const QString token = area ? area->issueResetToken(scene.accounts->employee.email) : QString();
        scene.location->navigate(QStringLiteral("/employee?reset=") + token);
        QTest::qWait(500);
        return result(!token.isEmpty());
    }
    if (verb == QLatin1String("overplan")) {
        for (qsizetype i = 0; i < server.estate().size(); ++i) {
            const demo::Workstation &w = server.estate().at(i);
            if (w.employeeAccountId != QLatin1String("emp-1"))
                continue;
            server.simulation().endBreak(w.id);
            return result(server.simulation().startBreak(w.id, 15 * 60, QDateTime::currentDateTimeUtc().addSecs(-20 * 60)));
        }
        return PortalStep::Failed;
    }
    if (verb == QLatin1String("section")) {
        QObject *frame = findNamed(window, QStringLiteral("frameModel"));
        if (!frame)
            return PortalStep::Failed;
        QMetaObject::invokeMethod(frame, "go", Q_ARG(QString, value), Q_ARG(QString, QString()));
        QTest::qWait(1500);
        return PortalStep::Taken;
    }
    if (verb == QLatin1String("deletemessage")) {
        QObject *conversation = findNamed(window, QStringLiteral("adminConversation"));
        QObject *messages = conversation ? conversation->property("messages").value<QObject *>() : nullptr;
        QObject *dialog = findNamed(window, QStringLiteral("deleteMessageDialog"));
        if (!messages || !dialog || !waitFor([messages] { return messages->property("count").toInt() > 1; }))
            return PortalStep::Failed;
        QVariantMap message;
        QMetaObject::invokeMethod(messages, "get", Q_RETURN_ARG(QVariantMap, message), Q_ARG(int, 1));
        dialog->setProperty("messageId", message.value(QStringLiteral("messageId")));
        QMetaObject::invokeMethod(dialog, "open");
        QTest::qWait(500);
        return PortalStep::Taken;
    }
    return PortalStep::NotOne;
}

// Scrolls the page (the nearest Flickable around the item) so that the named item is near its top.
bool showItem(QQuickWindow *window, const QString &name)
{
    QQuickItem *target = findItem(window, name);
    if (!target)
        return false;
    QTest::qWait(300); // lists below it fill in
    QQuickItem *flickable = target->parentItem();
    while (flickable && !flickable->inherits("QQuickFlickable"))
        flickable = flickable->parentItem();
    if (!flickable)
        return true;
    auto *content = flickable->property("contentItem").value<QQuickItem *>();
    const double top = target->mapToItem(content, QPointF(0, 0)).y() - 12;
    const double most = std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height());
    flickable->setProperty("contentY", std::clamp(top, 0.0, most));
    QTest::qWait(300);
    return true;
}

// The Policies and Settings steps: scope=N (the N-th workstation chosen under "Applies to"), show=NAME
// (scrolled to that item), typo (the blocked websites get a typo and two mistakes, so findings show),
// guard (the chosen workstation's "GitHub Guard & controls" tab at its approved accounts),
// settingsScope=N (Operational Settings for the N-th workstation, with its overrides), releaseError (the
// publish form after "Publish" with a hash one character short), retention409 (a shorter recordings
// period saved over saved recordings: the server's impact to confirm), privacy (the first Privacy
// Controls entry's details).
bool takePolicyStep(Scene &scene, const QString &verb, const QString &value)
{
    QQuickWindow *window = scene.window;
    const auto workstation = [&scene](const QString &n) { return scene.server->estate().at(n.toInt()).id; };
    if (verb == QLatin1String("scope")) {
        QObject *editor = findNamed(window, QStringLiteral("sectionEditor"));
        QObject *picker = findNamed(window, QStringLiteral("scopePicker"));
        if (!editor || !picker)
            return false;
        picker->setProperty("currentId", workstation(value));
        editor->setProperty("workstationId", workstation(value));
        return waitFor([editor] { return editor->property("loaded").toBool(); });
    }
    if (verb == QLatin1String("show"))
        return showItem(window, value);
    if (verb == QLatin1String("typo")) {
        QObject *filter = findNamed(window, QStringLiteral("filterEditor"));
        if (!filter || !waitFor([filter] { return filter->property("loaded").toBool(); }))
            return false;
        const QString text = filter->property("texts").toMap().value(QStringLiteral("blockedDomains")).toString();
        QMetaObject::invokeMethod(filter, "setText", Q_ARG(QString, QStringLiteral("blockedDomains")),
                                  Q_ARG(QString, text + QStringLiteral("\nyoutubee.com\nsocial media\nftp:/files.example.org")));
        return showItem(window, QStringLiteral("blockedDomains"));
    }
    if (verb == QLatin1String("guard")) {
        QObject *dialog = findNamed(window, QStringLiteral("workstationView"));
        if (!dialog)
            return false;
        QMetaObject::invokeMethod(dialog, "open");
        QTest::qWait(400);
        QObject *tabs = nullptr; // the dialog's: the last tab bar on screen
        for (QObject *bar : findAll(window, "QQuickTabBar")) {
            if (auto *item = qobject_cast<QQuickItem *>(bar); item && item->isVisible())
                tabs = bar;
        }
        if (!tabs)
            return false;
        tabs->setProperty("currentIndex", 1);
        QObject *guard = findNamed(window, QStringLiteral("guardModel"));
        if (!guard || !waitFor([guard] { return guard->property("loaded").toBool(); }))
            return false;
        return showItem(window, QStringLiteral("accountCount"));
    }
    if (verb == QLatin1String("settingsScope")) {
        QObject *settings = findNamed(window, QStringLiteral("settingsModel"));
        QObject *picker = findNamed(window, QStringLiteral("settingsScopePicker"));
        if (!settings || !picker)
            return false;
        picker->setProperty("currentId", workstation(value));
        settings->setProperty("workstationId", workstation(value));
        return waitFor([settings] { return settings->property("loaded").toBool(); });
    }
    if (verb == QLatin1String("releaseError")) {
        if (!clickItem(window, QStringLiteral("publishReleaseButton")))
            return false;
        const auto fill = [window](const char *name, const QString &text) {
            if (QQuickItem *field = findItem(window, QString::fromLatin1(name)))
                field->setProperty("text", text);
        };
        fill("releaseVersion", QStringLiteral("2.0.0"));
        fill("releaseHash", QString(63, QLatin1Char('a')));
        fill("releaseSignature", QStringLiteral("MEUCIQDexample"));
        fill("releaseUrl", QStringLiteral("https://releases.example.org/agent-2.0.0.msi"));
        return clickItem(window, QStringLiteral("publishButton")) && showItem(window, QStringLiteral("releaseForm"));
    }
    if (verb == QLatin1String("retention409")) {
        // Two recordings an administrator's computer saved, older than the new period.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 2; ++i)
            scene.server->media().addRecording(workstation(QStringLiteral("0")), now.addDays(-3 - i)).saved = true;
        QObject *editor = findNamed(window, QStringLiteral("retentionEditor_recordings"));
        if (!editor)
            return false;
        QObject *overview = findNamed(window, QStringLiteral("retentionOverview"));
        if (overview) {
            QMetaObject::invokeMethod(overview, "reload");
            waitFor([overview] { return overview->property("loaded").toBool() && !overview->property("loading").toBool(); });
        }
        editor->setProperty("presetIndex", 0);
        QMetaObject::invokeMethod(editor, "save");
        return waitFor([editor] { return editor->property("confirming").toBool(); }) &&
               showItem(window, QStringLiteral("retentionCard"));
    }
    if (verb == QLatin1String("privacy")) {
        if (!showItem(window, QStringLiteral("privacy")))
            return false;
        return clickItem(window, QStringLiteral("privacyRow0"));
    }
    return false;
}

// Workstation tabs (shown alone in place of the section until the workstation panel loads them) and
// the Employees section's drawers and password card.
//   approvals=software|transfers|limits|limitsform   accountdrawer=ACCOUNT   passwordcard   history
bool takeEmployeesStep(Scene &scene, const QString &verb, const QString &value)
{
    QQuickWindow *window = scene.window;
    if (verb == QLatin1String("approvals")) {
        auto *frame = window->findChild<FrameViewModel *>();
        auto *view = qobject_cast<QQuickItem *>(findNamed(window, QStringLiteral("sectionView")));
        if (!frame || !view || !waitFor([frame] { return frame->store() && frame->store()->loaded(); }))
            return false;
        const QString file = value == QLatin1String("software")    ? QStringLiteral("SoftwareTab.qml")
                             : value == QLatin1String("transfers") ? QStringLiteral("TransfersTab.qml")
                                                                   : QStringLiteral("TimeLimitsTab.qml");
        QQmlComponent component(qmlEngine(view), QUrl(QStringLiteral("qrc:/KorvaneTeam/Workstations/") + file));
        auto *tab = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{"api", frame->property("api")}, {"vmId", scene.server->estate().at(0).id}, {"canManage", true}},
            qmlContext(view)));
        if (!tab) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return false;
        }
        tab->setParent(view);
        tab->setParentItem(view->parentItem());
        tab->setSize(view->size());
        tab->setZ(view->z() + 1);
        view->setVisible(false);
        QTest::qWait(2500); // the lists and the snapshots
        if (value == QLatin1String("limitsform")) {
            QObject *add = findNamed(window, QStringLiteral("addLimitButton"));
            if (!add)
                return false;
            QMetaObject::invokeMethod(add, "clicked");
            QTest::qWait(500);
        }
        return true;
    }
    QObject *section = nullptr;
    waitFor([&] {
        QObject *view = window->findChild<QObject *>(QStringLiteral("sectionView"));
        section = view ? view->property("item").value<QObject *>() : nullptr;
        return section && section->findChild<QObject *>(QStringLiteral("accountsBlock"));
    });
    QObject *block = section ? section->findChild<QObject *>(QStringLiteral("accountsBlock")) : nullptr;
    if (!block)
        return false;
    QTest::qWait(1500);
    if (verb == QLatin1String("accountdrawer")) {
        QMetaObject::invokeMethod(block, "manageRequested", Q_ARG(QString, value.isEmpty() ? QStringLiteral("emp-4") : value));
        QTest::qWait(1500);
        return true;
    }
    if (verb == QLatin1String("passwordcard")) {
        QMetaObject::invokeMethod(block, "addRequested");
        QObject *dialog = findNamed(window, QStringLiteral("addEmployeeDialog"));
        QObject *name = findNamed(window, QStringLiteral("nameField"));
        QObject *email = findNamed(window, QStringLiteral("emailField"));
        QObject *create = findNamed(window, QStringLiteral("createButton"));
        if (!dialog || !name || !email || !create)
            return false;
        QTest::qWait(300);
        name->setProperty("text", QStringLiteral("Ana Silva"));
        email->setProperty("text", QStringLiteral("ana.silva@example.org"));
        dialog->setProperty("machineId", scene.server->estate().at(6).id);
        QMetaObject::invokeMethod(create, "clicked");
        return waitFor([window] {
            auto *title = window->findChild<QQuickItem *>(QStringLiteral("passwordTitle"));
            return title && title->isVisible();
        });
    }
    if (verb == QLatin1String("history")) {
        const demo::Workstation &w = scene.server->estate().at(0);
        const QVariantMap row{{"vmId", w.id},
                              {"employee", w.employeeName},
                              {"initials", QStringLiteral("AR")},
                              {"dept", w.department},
                              {"email", QString()},
                              {"vm", w.name},
                              {"statusLabel", QStringLiteral("Connected")},
                              {"statusTone", QStringLiteral("success")},
                              {"lastSeen", QStringLiteral("just now")}};
        QMetaObject::invokeMethod(section, "toggleHistory", Q_ARG(QVariant, QVariant(row)));
        QTest::qWait(2000);
        return true;
    }
    return false;
}

// One step, as a person (or the network) would take it.
bool takeStep(Scene &scene, const QString &step)
{
    QQuickWindow *window = scene.window;
    demo::DemoServer &server = *scene.server;
    const demo::DemoSettings &accounts = *scene.accounts;
    static const QRegularExpression size(QStringLiteral("^(\\d+)x(\\d+)$"));
    if (const auto match = size.match(step); match.hasMatch()) {
        window->resize(match.captured(1).toInt(), match.captured(2).toInt());
        QTest::qWait(300);
        return true;
    }
    if (step == QLatin1String("reconnecting") || step == QLatin1String("down"))
        return loseLiveStatus(window, server, step == QLatin1String("down"));
    const qsizetype eq = step.indexOf(QLatin1Char('='));
    const QString verb = eq < 0 ? step : step.left(eq);
    const QString value = eq < 0 ? QString() : step.mid(eq + 1);
    if (verb == QLatin1String("watch"))
        return watchTiles(window, value.isEmpty() ? 2 : value.toInt());
    if (verb == QLatin1String("tab"))
        return openTab(window, value);
    if (verb == QLatin1String("stream"))
        return openStream(scene, value);
    if (verb == QLatin1String("employee"))
        return chooseEmployee(window, value);
    static const QStringList securitySteps = {
        QStringLiteral("postureDown"), QStringLiteral("control"),   QStringLiteral("clearDialog"),
        QStringLiteral("timerDialog"), QStringLiteral("snapshot"),  QStringLiteral("audit"),
        QStringLiteral("search"),      QStringLiteral("exporting"), QStringLiteral("activityShot"),
        QStringLiteral("report"),      QStringLiteral("emptyReport")};
    if (securitySteps.contains(verb))
        return takeSecurityStep(scene, verb, value);
    if (verb == QLatin1String("details") || verb == QLatin1String("paneltab"))
        return panelStep(scene, verb, value);
    if (verb == QLatin1String("dns") || verb == QLatin1String("dnsdo"))
        return dnsStep(window, verb, value);
    static const QStringList policySteps = {
        QStringLiteral("scope"),         QStringLiteral("show"),         QStringLiteral("typo"),
        QStringLiteral("guard"),         QStringLiteral("settingsScope"), QStringLiteral("releaseError"),
        QStringLiteral("retention409"),  QStringLiteral("privacy")};
    if (policySteps.contains(verb))
        return takePolicyStep(scene, verb, value);
    if (verb == QLatin1String("addvm"))
        return addWorkstationStep(window, value);
    if (verb == QLatin1String("approvals") || verb == QLatin1String("accountdrawer") ||
        verb == QLatin1String("passwordcard") || verb == QLatin1String("history"))
        return takeEmployeesStep(scene, verb, value);
    if (step == QLatin1String("viewer"))
        return openViewer(window);
    if (step == QLatin1String("deleteall"))
        return confirmDeleteAll(window);
    if (step == QLatin1String("play"))
        return playRecording(window);
    if (step == QLatin1String("folder"))
        return chooseArchiveFolder(scene);
    if (step == QLatin1String("paused")) {
        // As the server would report it: short of space, so intake is paused.
        server.media().serverFreeBytes = qint64(3) << 30;
        server.media().intakePaused = true;
        return true;
    }
    if (step == QLatin1String("bell") || step == QLatin1String("assistant")) {
        // The header's bell panel, or the frame's "Korvane AI" panel, once the estate and the polled lists
        // are in.
        auto *frame = window->findChild<FrameViewModel *>();
        waitFor([frame] {
            return frame && frame->store() && frame->store()->loaded() && !frame->pendingFileTransfers().isEmpty();
        });
        const bool bell = step == QLatin1String("bell");
        QObject *button = nullptr;
        const QString name = bell ? QStringLiteral("notificationsBell") : QStringLiteral("insightsButton");
        waitFor([&] { return (button = window->findChild<QObject *>(name)) != nullptr; });
        if (!button)
            return false;
        QMetaObject::invokeMethod(button, "clicked");
        QTest::qWait(800);
        if (bell)
            return button->property("panelOpen").toBool();
        auto *panel = window->findChild<QQuickItem *>(QStringLiteral("insightsPanel"));
        return panel && panel->isVisible();
    }
    if (step == QLatin1String("drawer")) {
        QObject *drawer = nullptr;
        waitFor([&] { return (drawer = window->findChild<QObject *>(QStringLiteral("navigationDrawer"))) != nullptr; });
        if (!drawer)
            return false;
        QMetaObject::invokeMethod(drawer, "open");
        QTest::qWait(500);
        return drawer->property("opened").toBool();
    }

    if (const auto portal = takePortalStep(scene, verb, value); portal != PortalStep::NotOne)
        return portal == PortalStep::Taken;

    auth::SignInViewModel *signIn = nullptr;
    waitFor([&] { return (signIn = window->findChild<auth::SignInViewModel *>()) != nullptr; });
    if (!signIn)
        return false;
    const auto fill = [signIn](const QString &email, const QString &password) {
        signIn->setProperty("email", email);
        signIn->setProperty("password", password);
    };
    if (step == QLatin1String("forgot")) {
        signIn->showView(QStringLiteral("forgot"));
    } else if (step == QLatin1String("code")) {
        fill(accounts.secured.email, accounts.secured.password);
        signIn->submit();
        waitFor([signIn] { return signIn->codeStep(); });
    } else if (step == QLatin1String("error")) {
        fill(accounts.administrator.email, QStringLiteral("not the password"));
        signIn->submit();
        waitFor([signIn] { return !signIn->errorText().isEmpty(); });
    } else if (step == QLatin1String("signedin") || step == QLatin1String("signedin-admin") ||
               step == QLatin1String("monitor")) {
        const demo::SeededLogin &login = step == QLatin1String("signedin-admin") ? accounts.administrator
                                         : step == QLatin1String("monitor")      ? accounts.monitor
                                                                                 : accounts.superAdministrator;
        fill(login.email, login.password);
        signIn->submit();
        waitFor([window] { return !window->findChild<auth::SignInViewModel *>(); });
        QTest::qWait(500); // the administrator's record arrives
    } else {
        return false;
    }
    return true;
}

// The shell's bridge commands the pages use, over folders of this screen's own.
void installCommands(shell::BridgeDispatcher &bridge, archive::ArchiveCommands &archive, shell::StartAtLogin &autostart,
                     const QString &savePath)
{
    // The save dialog answers at once with a file of this screen's own.
    bridge.add(QStringLiteral("file_save_dialog"), [savePath](const BridgeCall &) {
        return BridgeReply::success(QJsonObject{{QStringLiteral("path"), savePath}});
    });
    bridge.add(QStringLiteral("device_name"), [](const BridgeCall &) { return BridgeReply::success(shell::deviceName()); });
    bridge.add(QStringLiteral("autostart_get"), [&autostart](const BridgeCall &) { return shell::autostartGet(autostart); });
    bridge.add(QStringLiteral("autostart_set"),
               [&autostart](const BridgeCall &call) { return shell::autostartSet(autostart, call.args); });
    bridge.add(QStringLiteral("archive_get_folder"), [&archive](const BridgeCall &) { return archive.getFolder(); });
    bridge.add(QStringLiteral("archive_set_folder"),
               [&archive](const BridgeCall &call) { return archive.setFolder(call.args); });
    bridge.add(QStringLiteral("archive_clear_folder"), [&archive](const BridgeCall &) { return archive.clearFolder(); });
    bridge.add(QStringLiteral("archive_free_space"), [&archive](const BridgeCall &) { return archive.freeSpace(); });
    bridge.add(QStringLiteral("archive_write_file"),
               [&archive](const BridgeCall &call) { return archive.writeFile(call); });
}

bool renderScreen(const QString &name, const QString &address, const QStringList &steps, bool dark,
                  const QDir &out, int settleMs, const demo::DemoSettings &accounts)
{
    demo::DemoServer server(accounts);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "demo server: %s\n", qPrintable(error));
        return false;
    }

    QTemporaryDir home;
    LocalSettings settings(home.filePath(QStringLiteral("settings.ini")));
    Theme theme(&settings, false);
    theme.setDark(dark);
    Theme::setInstance(&theme);

    archive::ArchiveState archiveState;
    archive::ArchiveCommands archive(archiveState, {home.filePath(QStringLiteral("data")), nullptr, nullptr});
    shell::XdgAutostart autostart(home.filePath(QStringLiteral("autostart")), QStringLiteral("korvaneteam-snapshot"),
                           QStringLiteral("KorvaneTeam"), QCoreApplication::applicationFilePath(), {});
    shell::BridgeDispatcher bridge;
    installCommands(bridge, archive, autostart, home.filePath(QStringLiteral("export.csv")));
    QDir(home.path()).mkpath(QStringLiteral("archive"));

    WindowLocation location(WindowLocation::origin().resolved(QUrl(address)));
    WindowStore store;
    WindowContext context(&location, &store, &settings, &bridge);

    ApiClient api(*ServerSettings::fromUrl(QUrl(server.baseUrl())).settings, &settings, nullptr);
    shell::MainWindowHost host(archiveState, [] { return true; });
    if (!host.create(&context, &api, QStringLiteral("KorvaneTeam — Workstation Monitoring Console")))
        return false;
    QQuickWindow *window = host.window();
    host.showAndFocus();

    QEventLoop loop;
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (++frames == 3)
            QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
    });
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    Scene scene{window, &location, &server, &accounts, &archive, home.filePath(QStringLiteral("archive"))};
    for (const QString &step : steps) {
        if (!takeStep(scene, step)) {
            std::fprintf(stderr, "cannot take the step %s on %s\n", qPrintable(step), qPrintable(name));
            return false;
        }
    }
    QTest::qWait(settleMs);

    const QString file = out.filePath(name + QStringLiteral(".png"));
    const bool saved = window->grabWindow().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QApplication app(argc, argv);
    Theme::installFonts();

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the PNG files."), QStringLiteral("dir"),
                      QStringLiteral("snapshots")});
    parser.addOption({QStringLiteral("settle"), QStringLiteral("Milliseconds to wait after the first frames."),
                      QStringLiteral("ms"), QStringLiteral("600")});
    parser.addPositionalArgument(QStringLiteral("screens"), QStringLiteral("NAME=ADDRESS[@dark|@light] ..."));
    parser.addHelpOption();
    parser.process(app);

    QDir out(parser.value(QStringLiteral("out")));
    out.mkpath(QStringLiteral("."));

    demo::DemoSettings accounts;
    accounts.quiet = true;
    accounts.simulateIntervalMs = 0;
    bool ok = true;
    for (const QString &screen : parser.positionalArguments()) {
        const qsizetype eq = screen.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            std::fprintf(stderr, "not a screen: %s\n", qPrintable(screen));
            ok = false;
            continue;
        }
        QString address = screen.mid(eq + 1);
        QStringList steps;
        if (const qsizetype colon = address.lastIndexOf(QLatin1Char(':')); colon > 0) {
            steps = address.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
            address.truncate(colon);
        }
        bool dark = false;
        if (address.endsWith(QLatin1String("@dark"))) {
            dark = true;
            address.chop(5);
        } else if (address.endsWith(QLatin1String("@light"))) {
            address.chop(6);
        }
        ok = renderScreen(screen.left(eq), address, steps, dark, out, parser.value(QStringLiteral("settle")).toInt(),
                          accounts) &&
             ok;
    }
    return ok ? 0 : 1;
}
