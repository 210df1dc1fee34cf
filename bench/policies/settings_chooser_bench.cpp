// The Operational Settings card's scope chooser over a large estate: opening it and one filter keystroke,
// each until the next frame is on screen, against the same popup, field and list over a plain
// QSortFilterProxyModel of the store (fixed-string filter on the workstation name) in the same run.
// Goal: at most 1.5 times the plain chooser. Run it on a real display or under xvfb-run.
//
//   settings_chooser_bench [--workstations N] [--rounds R]
#include "bench/benchreport.h"
#include "console/core/localsettings.h"
#include "console/ui/theme.h"
#include "console/workstations/workstationstore.h"
#include "tests/integration/demofixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

// Links the statically built QML modules into the program, so the inline documents below can
// import the workstation picker's module and the UI module without loading plugins from disk.
Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)

using namespace korvane;

namespace {

// The card's chooser as the card lays it out.
const char *chooserQml =
    "import QtQuick\n"
    "import KorvaneTeam.Workstations\n"
    "Item {\n"
    "    id: root\n"
    "    required property WorkstationStore store\n"
    "    width: 900; height: 700\n"
    "    WorkstationPicker { objectName: \"chooser\"; width: 420; store: root.store; labelPattern: \"{name}\";\n"
    "                        placeholderText: \"A workstation…\" }\n"
    "}\n";

// The same popup, field and list over a plain proxy of the store.
const char *plainQml =
    "import QtQuick\n"
    "import QtQuick.Controls\n"
    "import QtQuick.Layouts\n"
    "Item {\n"
    "    width: 900; height: 700\n"
    "    Button {\n"
    "        id: button\n"
    "        objectName: \"chooser\"\n"
    "        width: 420\n"
    "        text: \"A workstation…\"\n"
    "        onClicked: popup.open()\n"
    "        Popup {\n"
    "            id: popup\n"
    "            y: button.height + 4\n"
    "            width: Math.max(button.width, 320)\n"
    "            height: Math.min(420, field.implicitHeight + list.contentHeight + 24)\n"
    "            padding: 8\n"
    "            focus: true\n"
    "            onOpened: { field.text = \"\"; list.currentIndex = 0; field.forceActiveFocus() }\n"
    "            ColumnLayout {\n"
    "                anchors.fill: parent\n"
    "                spacing: 6\n"
    "                TextField { id: field; Layout.fillWidth: true;\n"
    "                            onTextChanged: { plainProxy.setFilterFixedString(text); list.currentIndex = 0 } }\n"
    "                ListView {\n"
    "                    id: list\n"
    "                    Layout.fillWidth: true; Layout.fillHeight: true\n"
    "                    clip: true; model: plainProxy; reuseItems: true; highlightMoveDuration: 0\n"
    "                    delegate: ItemDelegate { required property var model; width: ListView.view.width;\n"
    "                                             height: 36; highlighted: ListView.isCurrentItem; text: model.display }\n"
    "                }\n"
    "            }\n"
    "        }\n"
    "    }\n"
    "}\n";

// Walks every descendant at any depth, using findChildren's recursive list, and returns the first
// whose metaobject inherits the given class name, or null when none does. The popup and its text
// field carry no object name, so they are reached this way.
QObject *findByClass(QObject *root, const char *className)
{
    for (QObject *child : root->findChildren<QObject *>()) {
        if (child->inherits(className))
            return child;
    }
    return nullptr;
}

// Runs `action` and the event loop until the window has shown a frame after it; the milliseconds.
double untilNextFrame(QQuickView &view, const std::function<void()> &action)
{
    QEventLoop loop;
    // The loop quits on the first frameSwapped after the action. The time therefore covers the
    // action, the polish and layout it triggers, and rendering up to the swap. The connection is
    // dropped afterwards so that a later frame cannot quit another call's loop.
    const auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    action();
    // Schedules a frame even when the action changes nothing visible, so loop.exec() has a swap to
    // wait for.
    view.update();
    loop.exec();
    QObject::disconnect(connection);
    return double(clock.nsecsElapsed()) / 1e6;
}

// Samples in milliseconds for one variant, one open and one keystroke per measured round.
struct Figures {
    QList<double> open;
    QList<double> keystroke;
};

// One round: open, type one character, close.
bool measureRound(QQuickView &view, Figures &figures, const QString &typed)
{
    // Both documents give the clickable item the object name "chooser", so the same lookup serves
    // the picker and the plain button. A false return sends main to its error exit.
    QObject *chooser = view.rootObject()->findChild<QObject *>(QStringLiteral("chooser"));
    QObject *popup = chooser ? findByClass(chooser, "QQuickPopup") : nullptr;
    if (!popup)
        return false;
    // Invokes the item's clicked member by name instead of simulating a press, so each variant
    // opens through its own click handling.
    figures.open << untilNextFrame(view, [chooser] { QMetaObject::invokeMethod(chooser, "clicked"); });
    // The text field sits under the popup's contentItem, not under the chooser, so it is looked up
    // only after the popup has opened.
    auto *content = popup->property("contentItem").value<QQuickItem *>();
    QObject *field = content ? findByClass(content, "QQuickTextField") : nullptr;
    if (!field)
        return false;
    // Sets the whole text in one step. In the plain popup, whose onOpened clears the field, this
    // acts as one typed character and runs the proxy filter once.
    figures.keystroke << untilNextFrame(view, [field, &typed] { field->setProperty("text", typed); });
    // Closing is waited for but not recorded, so the next round opens a closed popup.
    untilNextFrame(view, [popup] { QMetaObject::invokeMethod(popup, "close"); });
    return true;
}

// Takes the upper-middle sample after sorting; with 4 samples that is index 2. Returns 0 when
// there are none.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The style must be set before any QML control is loaded, so both views are built with the
    // same Material controls.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QStringList args = app.arguments();
    int count = 10000;
    int rounds = 15;
    if (const qsizetype i = args.indexOf(QStringLiteral("--workstations")); i > 0)
        count = args.value(i + 1).toInt();
    if (const qsizetype i = args.indexOf(QStringLiteral("--rounds")); i > 0)
        rounds = std::max(1, args.value(i + 1).toInt());

    QTemporaryDir dir;
    LocalSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    // The theme reads a settings file in a temporary directory, so the run writes nothing outside
    // it. The theme is registered as the shared instance before any view is built.
    Theme theme(&settings, false);
    Theme::setInstance(&theme);

    test::DemoFixture demo(900, count);
    auto api = demo.client();
    if (!test::DemoFixture::signIn(*api, demo.settings.superAdministrator)) {
        std::fprintf(stderr, "cannot sign in to the demo server\n");
        return 1;
    }
    WorkstationStore store(api.get());
    QSignalSpy applied(&store, &WorkstationStore::estateApplied);
    store.reload();
    // Waits up to two minutes for estateApplied. It also fails when fewer rows than requested
    // arrived, so the ratios are never measured over a smaller estate.
    if (!applied.wait(120000) || store.rowCount() < count) {
        std::fprintf(stderr, "the estate did not load\n");
        return 1;
    }
    // A keystroke that narrows the list: the first letter of a workstation's name.
    const QString typed = store.recordAt(store.rowCount() / 2)->vm.left(1).toLower();

    QSortFilterProxyModel plainProxy;
    plainProxy.setSourceModel(&store);
    // Filters on DisplayRole, the same role the plain delegate shows as model.display, and ignores
    // case. The QML side sets a fixed string, so typing "a" keeps every name that contains "a" or
    // "A" anywhere.
    plainProxy.setFilterRole(Qt::DisplayRole);
    plainProxy.setFilterCaseSensitivity(Qt::CaseInsensitive);

    const auto makeView = [&](const char *qml, bool plain) {
        auto view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        // Both views get the proxy, but only the plain document refers to plainProxy.
        view->engine()->rootContext()->setContextProperty(QStringLiteral("plainProxy"), &plainProxy);
        QQmlComponent component(view->engine());
        component.setData(qml, QUrl());
        // The chooser document declares store as a required property, so it must be given at
        // creation or creation fails. The plain document needs none.
        QObject *root = plain ? component.create()
                              : component.createWithInitialProperties({{"store", QVariant::fromValue(&store)}});
        auto *item = qobject_cast<QQuickItem *>(root);
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return std::unique_ptr<QQuickView>();
        }
        // Hands the root that already exists to the view. A creation failure returns an empty
        // pointer, which main turns into exit code 1.
        view->setContent(QUrl(), &component, item);
        view->resize(900, 700);
        view->show();
        return view;
    };
    auto chooserView = makeView(chooserQml, false);
    auto plainView = makeView(plainQml, true);
    if (!chooserView || !plainView)
        return 1;

    // Alternating rounds; the first round of each creates the popup's contents and is left out.
    Figures chooser, plain;
    // Runs rounds + 1 times. Round 0 builds the popups' contents and is discarded, so the default
    // 15 gives 16 rounds and keeps 15 samples.
    for (int round = 0; round <= rounds; ++round) {
        Figures c, p;
        // Within a round the chooser is measured first and the plain proxy second. A slow stretch
        // of the machine therefore lands on both.
        if (!measureRound(*chooserView, c, typed) || !measureRound(*plainView, p, typed)) {
            std::fprintf(stderr, "the chooser's popup or field was not found\n");
            return 1;
        }
        if (round == 0)
            continue;
        chooser.open << c.open;
        chooser.keystroke << c.keystroke;
        plain.open << p.open;
        plain.keystroke << p.keystroke;
    }

    const double openC = median(chooser.open), openP = median(plain.open);
    const double keyC = median(chooser.keystroke), keyP = median(plain.keystroke);
    std::printf("platform: %s, %d workstations, %d rounds (medians), keystroke \"%s\"\n",
                qPrintable(QGuiApplication::platformName()), count, rounds, qPrintable(typed));
    // A ratio above 1 means the picker is slower. For example, 3.00 ms against 2.00 ms gives 1.50,
    // which still meets the goal.
    std::printf("open:      chooser %.2f ms, plain proxy %.2f ms, ratio %.2f (goal <= 1.5)\n", openC, openP, openC / openP);
    std::printf("keystroke: chooser %.2f ms, plain proxy %.2f ms, ratio %.2f (goal <= 1.5)\n", keyC, keyP, keyC / keyP);
    using bench::formatNumber;
    // The last argument is the pass flag, computed from the same ratio that is printed above.
    bench::reportRow("settings chooser open", formatNumber(openC, 2) + " ms", formatNumber(openP, 2) + " ms",
                     formatNumber(openC / openP, 2), "<= 1.5x", openC / openP <= 1.5);
    bench::reportRow("settings chooser keystroke", formatNumber(keyC, 2) + " ms", formatNumber(keyP, 2) + " ms",
                     formatNumber(keyC / keyP, 2), "<= 1.5x", keyC / keyP <= 1.5);
    return 0;
}
