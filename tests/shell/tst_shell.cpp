/*
 * Tests the desktop shell around the console. They cover parsing of `--minimized`, the close rule,
 * the order of startup steps, hand-over to a running instance, tray behaviour, the command bridge,
 * the device name, the data folder and the login autostart entry. Most tests build a Shell from
 * options(), which points every file it writes into a per-test temporary folder, gives it a fresh
 * instance key and an in-memory secret store, and fixes whether a tray is available. A Shell's
 * start() must return Running before its window, tray or bridge are used. Bridge commands are
 * awaited synchronously through call().
 */
#include "console/net/secretstore.h"
#include "shell/closerule.h"
#include "shell/launchargs.h"
#include "shell/shell.h"
#include "shell/shellcommands.h"
#include "shell/shelltray.h"
#include "shell/startatlogin.h"

#include <QApplication>
#include <QCoroTask>
#include <QJsonObject>
#include <QMenu>
#include <QQuickWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

using namespace korvane;
using namespace korvane::shell;

namespace {

// A registration that lives in a folder of the test.
std::unique_ptr<StartAtLogin> testRegistration(const QString &folder)
{
    // The program path contains a space so that the Exec quoting is exercised. The only launch
    // argument is MinimizedArgument, so a login start comes up hidden.
    return std::make_unique<XdgAutostart>(folder, QStringLiteral("test.zidividudiriv"), QStringLiteral("KorvaneTeam"),
                                          QStringLiteral("/opt/korvane team/korvaneteam"),
                                          QStringList{MinimizedArgument});
}

BridgeReply call(Bridge &bridge, QString command, QJsonObject args = {})
{
    // Waits in a nested event loop until the bridge's reply arrives, so tests can check it on the
    // next line.
    return QCoro::waitFor(bridge.invoke(BridgeCall{std::move(command), std::move(args), std::nullopt, {}}));
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Renewed in init() before each test, so one test's Shell never finds a Shell left over from
    // another. Two Shells built in the same test share the key, and that is how the hand-over
    // tests find their first instance.
    QString m_key;

    // The tray-availability callback returns the value captured here, which lets a test choose
    // between hiding to the tray and minimising without a real notification area.
    Shell::Options options(QStringList arguments, bool trayAvailable)
    {
        Shell::Options o;
        o.arguments = std::move(arguments);
        o.instanceKey = m_key;
        o.dataFolder = m_dir.filePath(QStringLiteral("data"));
        o.settingsFile = m_dir.filePath(QStringLiteral("settings.ini"));
        o.startAddress = QUrl(QStringLiteral("korvaneteam://app/"));
        o.startAtLogin = testRegistration(m_dir.filePath(QStringLiteral("autostart")));
        o.volume = std::make_unique<archive::SystemVolumeQuery>();
        o.trayAvailable = [trayAvailable] { return trayAvailable; };
        o.serverUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        o.secrets = std::make_unique<MemorySecretStore>();
        return o;
    }

private Q_SLOTS:
    // Id128 gives the UUID as 32 hex digits without braces; the first 12 are enough to keep keys
    // apart.
    void init() { m_key = QStringLiteral("korvane-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12); }

    void minimizedArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("minimized");
        QTest::newRow("none") << QStringList{"korvaneteam"} << false;
        QTest::newRow("alone") << QStringList{"korvaneteam", "--minimized"} << true;
        QTest::newRow("after others") << QStringList{"korvaneteam", "--server", "x", "--minimized"} << true;
        // Only the exact argument counts: an attached value, a different case or position zero
        // (the program path) do not.
        QTest::newRow("with a value") << QStringList{"korvaneteam", "--minimized=1"} << false;
        QTest::newRow("program path only counts as the program")
            << QStringList{"--minimized"} << false;
        QTest::newRow("different case") << QStringList{"korvaneteam", "--Minimized"} << false;
    }

    void minimizedArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, minimized);
        QCOMPARE(startsMinimized(arguments), minimized);
    }

    void closeRule_data()
    {
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("folderSet");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<int>("decision");
        QTest::newRow("no folder") << true << false << true << int(CloseDecision::Close);
        QTest::newRow("folder, tray") << true << true << true << int(CloseDecision::Hide);
        QTest::newRow("folder, no tray") << true << true << false << int(CloseDecision::Minimise);
        QTest::newRow("unusable state") << false << false << true << int(CloseDecision::Close);
    }

    // The table's rows show the rule. An unusable state or no folder means Close even when a tray
    // exists; with a folder, the window is hidden when there is a tray and minimised when there is
    // not.
    void closeRule()
    {
        QFETCH(bool, usable);
        QFETCH(bool, folderSet);
        QFETCH(bool, tray);
        QFETCH(int, decision);
        // The snapshot holds the usable flag and an optional folder, here "/a" when a folder is
        // set and nullopt otherwise.
        archive::ArchiveState::Snapshot snapshot{usable, folderSet ? std::optional(QStringLiteral("/a")) : std::nullopt};
        QCOMPARE(int(decideClose(snapshot, tray)), decision);
    }

    void startedMinimizedStaysInTheTrayUntilClicked()
    {
        // An unknown argument placed before `--minimized` does not stop the window from starting
        // hidden.
        Shell shell(options({"korvaneteam", "--other", "--minimized"}, true));
        QCOMPARE(shell.start(), Shell::StartResult::Running);
        QVERIFY(shell.mainWindow());
        QVERIFY(!shell.mainWindow()->isVisible());
        QCOMPARE(shell.mainWindow()->objectName(), QStringLiteral("main"));
        QVERIFY(shell.tray());

        // Only the left click (Trigger) opens the window; the context click leaves it to the menu.
        Q_EMIT shell.tray()->icon()->activated(QSystemTrayIcon::Context);
        QVERIFY(!shell.mainWindow()->isVisible());
        // Trigger both shows the window and clears any minimised state.
        Q_EMIT shell.tray()->icon()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(shell.mainWindow()->isVisible());
        QVERIFY(!(shell.mainWindow()->windowStates() & Qt::WindowMinimized));
    }

    void theMainWindowHasItsSettings()
    {
        Shell shell(options({"korvaneteam"}, true));
        QCOMPARE(shell.start(), Shell::StartResult::Running);
        QQuickWindow *window = shell.mainWindow();
        QVERIFY(window->isVisible());
        QCOMPARE(window->title(), QStringLiteral("KorvaneTeam — Workstation Monitoring Console"));
        QCOMPARE(window->size(), QSize(1440, 900));
        QCOMPARE(window->minimumSize(), QSize(1024, 700));
        // The tray follows the window's first frame, so that frame does not wait for it.
        QVERIFY(!shell.tray());
        // The tray is created after the window's first frame, so the event loop has to run before
        // it exists.
        QTRY_VERIFY(shell.tray());
        QCOMPARE(shell.tray()->icon()->toolTip(), QStringLiteral("KorvaneTeam — saving recordings and screenshots"));

        const QList<QAction *> items = shell.tray()->menu()->actions();
        // Exactly two items, "open" first and "quit" second. quitEndsWithCodeZero relies on quit
        // being at index 1.
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0)->objectName(), QStringLiteral("open"));
        QCOMPARE(items.at(0)->text(), QStringLiteral("Open KorvaneTeam"));
        QCOMPARE(items.at(1)->objectName(), QStringLiteral("quit"));
        QCOMPARE(items.at(1)->text(), QStringLiteral("Quit (stops saving recordings)"));
    }

    void aSecondLaunchBringsTheFirstForward()
    {
        Shell first(options({"korvaneteam", "--minimized"}, true));
        QCOMPARE(first.start(), Shell::StartResult::Running);
        // The tray count is taken before the second launch, so the check below proves that the
        // hand-over created no tray.
        const int trays = ShellTray::liveCount();

        Shell second(options({"korvaneteam", "--anything"}, true));
        // The second Shell builds no window; the first one comes forward only after the hand-over
        // message is processed, hence QTRY.
        QCOMPARE(second.start(), Shell::StartResult::HandedOver);
        QVERIFY(!second.mainWindow());
        QCOMPARE(ShellTray::liveCount(), trays);
        QTRY_VERIFY(first.mainWindow()->isVisible());
    }

    void closingWithoutAFolderEndsTheProgram()
    {
        Shell shell(options({"korvaneteam"}, true));
        QCOMPARE(shell.start(), Shell::StartResult::Running);
        // The test relies on Qt ending the loop when the last window closes, so this setting must
        // be on.
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
        // The close happens inside the program's event loop; as the only window closes, Qt ends that
        // loop with code 0. The guard ends it with 99 if the close were cancelled.
        QTimer::singleShot(100, shell.mainWindow(), [&shell] { shell.mainWindow()->close(); });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        // A guard that is still running proves the loop ended because of the close, not the
        // ten-second timeout.
        QVERIFY(guard.isActive());
        QVERIFY(!shell.mainWindow()->isVisible());
    }

    void startupOrder_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("anotherRunning");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("serverError"); // what choosing the server answers ("" = a good address)
        QTest::addColumn<QString>("serverUrl");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("serverChosen");

        const QString ok = QStringLiteral("http://127.0.0.1:9");
        // Every complete start goes through these steps in this order. The extra final step says
        // how the window appeared: shown, tray-only or minimised.
        const QStringList full{"instance", "server", "archive", "window", "tray"};
        QTest::newRow("first launch") << QStringList{"korvaneteam"} << false << true << QString() << ok
                                      << int(Shell::StartResult::Running) << (full + QStringList{"shown"}) << 1;
        QTest::newRow("at login, with a notification area")
            << QStringList{"korvaneteam", "--minimized"} << false << true << QString() << ok
            << int(Shell::StartResult::Running) << (full + QStringList{"tray-only"}) << 1;
        QTest::newRow("at login, without a notification area")
            << QStringList{"korvaneteam", "--minimized"} << false << false << QString() << ok
            << int(Shell::StartResult::Running) << (full + QStringList{"minimised"}) << 1;
        // A second launch stops right after the instance check, and chooseServer is never called,
        // so `--demo` starts no demo server while another instance runs.
        QTest::newRow("second launch hands over before the server")
            << QStringList{"korvaneteam", "--demo"} << true << true << QString() << ok
            << int(Shell::StartResult::HandedOver) << QStringList{"instance"} << 0;
        // Even an http address that would be refused does not stop a hand-over, because the
        // instance check comes first.
        QTest::newRow("second launch with an unusable server still hands over")
            << QStringList{"korvaneteam", "--server", "http://example.com"} << true << true << QString()
            << QStringLiteral("http://example.com") << int(Shell::StartResult::HandedOver) << QStringList{"instance"} << 0;
        // chooseServer returns an http URL with no error. The Shell refuses it itself, stops after
        // the "server" step, and reports an error mentioning https.
        QTest::newRow("unusable server stops the start")
            << QStringList{"korvaneteam"} << false << true << QString() << QStringLiteral("http://example.com")
            << int(Shell::StartResult::NoServer) << QStringList{"instance", "server"} << 1;
        // An error from chooseServer stops the start, and it becomes the start error word for
        // word.
        QTest::newRow("demo server did not start")
            << QStringList{"korvaneteam", "--demo"} << false << true << QStringLiteral("the demo server did not report its address")
            << QString() << int(Shell::StartResult::NoServer) << QStringList{"instance", "server"} << 1;
    }

    void startupOrder()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, anotherRunning);
        QFETCH(bool, tray);
        QFETCH(QString, serverError);
        QFETCH(QString, serverUrl);
        QFETCH(int, result);
        QFETCH(QStringList, steps);
        QFETCH(int, serverChosen);

        std::unique_ptr<Shell> first;
        if (anotherRunning) {
            first = std::make_unique<Shell>(options({"korvaneteam", "--minimized"}, true));
            QCOMPARE(first->start(), Shell::StartResult::Running);
        }
        int chosen = 0;
        Shell::Options o = options(arguments, tray);
        // Counts its calls, and captures the row's answer by value so the lambda does not depend
        // on the fetched locals.
        o.chooseServer = [&chosen, serverError, serverUrl] {
            ++chosen;
            return Shell::ServerChoice{QUrl(serverUrl), serverError};
        };
        Shell shell(std::move(o));
        QCOMPARE(int(shell.start()), result);
        QCOMPARE(shell.startupSteps(), steps);
        QCOMPARE(chosen, serverChosen);
        if (result == int(Shell::StartResult::NoServer)) {
            QVERIFY(!shell.mainWindow());
            QVERIFY(!shell.startError().isEmpty());
            if (!serverError.isEmpty())
                QCOMPARE(shell.startError(), serverError);
            else
                QVERIFY2(shell.startError().contains(QStringLiteral("https")), qPrintable(shell.startError()));
        }
        // "minimised" means the window is visible but minimised, and "tray-only" means it is
        // hidden.
        if (steps.contains(QStringLiteral("minimised"))) {
            QVERIFY(shell.mainWindow()->isVisible());
            QVERIFY(shell.mainWindow()->windowStates() & Qt::WindowMinimized);
        }
        if (steps.contains(QStringLiteral("tray-only")))
            QVERIFY(!shell.mainWindow()->isVisible());
        if (anotherRunning)
            QTRY_VERIFY(first->mainWindow()->isVisible()); // the first instance came forward
    }

    void shutDownSendsNothingWithoutViewsAndKeepsTheShell()
    {
        Shell shell(options({"korvaneteam"}, true));
        QCOMPARE(shell.start(), Shell::StartResult::Running);
        QPointer<QQuickWindow> window = shell.mainWindow();
        QTRY_VERIFY(shell.tray());
        // shutDown destroys the window, so the QPointer becomes null, while the tray and the API
        // stay alive until the Shell itself is destroyed.
        shell.shutDown();
        QVERIFY(!window);        // the window and its views are gone
        QVERIFY(shell.tray());   // the rest goes with the shell
        QVERIFY(shell.api());
    }

    void closingWithAFolderHidesOrMinimises_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::newRow("tray") << true;
        QTest::newRow("no notification area") << false;
    }

    void closingWithAFolderHidesOrMinimises()
    {
        QFETCH(bool, tray);
        Shell shell(options({"korvaneteam"}, tray));
        QCOMPARE(shell.start(), Shell::StartResult::Running);
        // Once a folder is set through the bridge, the close rule keeps the program running
        // instead of ending it.
        const BridgeReply adopted =
            call(shell.bridge(), QStringLiteral("archive_set_folder"),
                 {{QStringLiteral("folder"), m_dir.filePath(QStringLiteral("archive"))}});
        QVERIFY2(adopted.ok, qPrintable(adopted.error));
        QTRY_VERIFY(shell.tray());

        // close() returns false because the close event was refused. The window is then hidden
        // (tray) or minimised (no tray).
        QVERIFY(!shell.mainWindow()->close()); // cancelled
        if (tray) {
            QVERIFY(!shell.mainWindow()->isVisible());
        } else {
            QVERIFY(shell.mainWindow()->isVisible());
            QVERIFY(shell.mainWindow()->windowStates() & Qt::WindowMinimized);
        }
        // "open" restores a hidden or minimised window to a normal visible state.
        shell.tray()->choose(QStringLiteral("open"));
        QVERIFY(shell.mainWindow()->isVisible());
        QVERIFY(!(shell.mainWindow()->windowStates() & Qt::WindowMinimized));
    }

    void quitEndsWithCodeZero()
    {
        Shell shell(options({"korvaneteam"}, true));
        QCOMPARE(shell.start(), Shell::StartResult::Running);
        QTRY_VERIFY(shell.tray());
        QSignalSpy exits(&shell, &Shell::exitRequested);
        // An unknown menu name is ignored and requests no exit.
        shell.tray()->choose(QStringLiteral("unknown"));
        QCOMPARE(exits.count(), 0);
        // Index 1 is the quit item, and it emits exitRequested once with exit code 0.
        shell.tray()->menu()->actions().at(1)->trigger();
        QCOMPARE(exits.count(), 1);
        QCOMPARE(exits.first().first().toInt(), 0);
    }

    void bridgeAnswersItsCommands()
    {
        Shell shell(options({"korvaneteam"}, true));
        QCOMPARE(shell.start(), Shell::StartResult::Running);
        for (const char *name : {"device_name", "autostart_get", "autostart_set", "archive_get_folder",
                                 "archive_set_folder", "archive_choose_folder", "archive_clear_folder",
                                 "archive_free_space", "archive_write_file"})
            QVERIFY2(shell.bridge().has(QString::fromLatin1(name)), name);
        // Exactly nine commands: the names listed above and no others.
        QCOMPARE(shell.bridge().commands().size(), 9);

        const BridgeReply unknown = call(shell.bridge(), QStringLiteral("format_disk"));
        QVERIFY(!unknown.ok);
        QCOMPARE(unknown.error, QStringLiteral("command format_disk not found"));

        const BridgeReply device = call(shell.bridge(), QStringLiteral("device_name"));
        QVERIFY(device.ok);
        QVERIFY(!device.value.toString().isEmpty());

        // autostart_set answers with the new state, and autostart_get then reports it from the
        // registration in the test folder.
        QCOMPARE(call(shell.bridge(), QStringLiteral("autostart_get")).value, QJsonValue(false));
        QCOMPARE(call(shell.bridge(), QStringLiteral("autostart_set"), {{QStringLiteral("enabled"), true}}).value,
                 QJsonValue(true));
        QCOMPARE(call(shell.bridge(), QStringLiteral("autostart_get")).value, QJsonValue(true));
        QCOMPARE(call(shell.bridge(), QStringLiteral("autostart_set"), {{QStringLiteral("enabled"), false}}).value,
                 QJsonValue(false));
        // Without an "enabled" argument, autostart_set fails instead of guessing a value.
        QVERIFY(!call(shell.bridge(), QStringLiteral("autostart_set")).ok);
    }

    void deviceName_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QVariant>("computerName"); // invalid: not set
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QString>("expected");
        const int windows = int(Platform::Windows), other = int(Platform::Other);
        // On Windows only the computer name counts; an unset name, or one that is just a space,
        // falls back to "this computer", and the host name is ignored. Elsewhere a set name wins,
        // then the host name, then the same fallback.
        QTest::newRow("Windows, set") << windows << QVariant(QStringLiteral("FRONT-DESK-07")) << QString()
                                      << QStringLiteral("FRONT-DESK-07");
        QTest::newRow("Windows, unset") << windows << QVariant() << QStringLiteral("ignored")
                                        << QStringLiteral("this computer");
        QTest::newRow("Windows, empty") << windows << QVariant(QStringLiteral(" ")) << QString()
                                        << QStringLiteral("this computer");
        QTest::newRow("elsewhere, set") << other << QVariant(QStringLiteral("FRONT-DESK-07")) << QStringLiteral("box")
                                        << QStringLiteral("FRONT-DESK-07");
        QTest::newRow("elsewhere, host name") << other << QVariant() << QStringLiteral("box") << QStringLiteral("box");
        QTest::newRow("elsewhere, nothing") << other << QVariant() << QString() << QStringLiteral("this computer");
    }

    void deviceName()
    {
        QFETCH(int, platform);
        QFETCH(QVariant, computerName);
        QFETCH(QString, hostName);
        QFETCH(QString, expected);
        const std::optional<QString> name =
            computerName.isValid() ? std::optional(computerName.toString()) : std::nullopt;
        QCOMPARE(deviceNameFor(Platform(platform), name, hostName), expected);
    }

    void deviceNameOfThisProcess()
    {
        // The name is set in this process's environment; as the "elsewhere, set" row shows, a set
        // name is used on any platform.
        qputenv("COMPUTERNAME", "FRONT-DESK-07");
        QCOMPARE(shell::deviceName(), QStringLiteral("FRONT-DESK-07"));
        qunsetenv("COMPUTERNAME");
        const QString host = QSysInfo::machineHostName();
        QCOMPARE(shell::deviceName(), host.isEmpty() ? QStringLiteral("this computer") : host);
    }

    void archiveFolder_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("appData");
        QTest::addColumn<QString>("expected");
        // On Windows, backslashes in the roaming folder become forward slashes and the app id is
        // appended. A missing variable falls back to home plus AppData/Roaming. Elsewhere the
        // given data home plus the id is used, and the Windows value is ignored.
        QTest::newRow("Windows, roaming") << int(Platform::Windows) << QStringLiteral("C:\\Users\\ana\\AppData\\Roaming")
                                          << QStringLiteral("C:/Users/ana/AppData/Roaming/com.example.app");
        QTest::newRow("Windows, variable missing") << int(Platform::Windows) << QString()
                                                   << QStringLiteral("C:/Users/ana/AppData/Roaming/com.example.app");
        QTest::newRow("elsewhere") << int(Platform::Other) << QStringLiteral("C:\\ignored")
                                   << QStringLiteral("/home/ana/.local/share/com.example.app");
    }

    void archiveFolder()
    {
        QFETCH(int, platform);
        QFETCH(QString, appData);
        QFETCH(QString, expected);
        const QString home = Platform(platform) == Platform::Windows ? QStringLiteral("C:/Users/ana") : QStringLiteral("/home/ana");
        QCOMPARE(dataFolderFor(Platform(platform), QStringLiteral("com.example.app"), appData, home,
                               QStringLiteral("/home/ana/.local/share")),
                 expected);
    }

    void autostartEntryLaunchesMinimized()
    {
        QTemporaryDir dir;
        XdgAutostart registration(dir.path(), QStringLiteral("test.zidividudiriv"), QStringLiteral("KorvaneTeam"),
                                  QStringLiteral("/opt/a \"b\" $c/korvaneteam"), {MinimizedArgument});
        // The path is double-quoted, and each `"` and `$` gets a backslash that is then doubled
        // again. So `"b"` becomes `\\"b\\"` and `$c` becomes `\\$c` in the resulting string,
        // followed by the minimized argument.
        QCOMPARE(registration.execLine(), QStringLiteral("\"/opt/a \\\\\"b\\\\\" \\\\$c/korvaneteam\" --minimized"));
        QVERIFY(registration.enable().ok);
        // The entry file is named after the id with a ".desktop" suffix, inside the given folder.
        QFile entry(dir.filePath(QStringLiteral("test.zidividudiriv.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nExec="));
        QVERIFY(registration.query().enabled);
        QVERIFY(registration.disable().ok);
        QVERIFY(!registration.query().enabled);
        QVERIFY(registration.disable().ok); // removing twice is fine
    }
};

// Windows and the tray menu need a full application object, which is why this file uses QTEST_MAIN
// and the others use the guiless main.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
