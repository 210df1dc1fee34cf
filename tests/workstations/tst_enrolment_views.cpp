// The add-workstation dialog, AGENT SETUP, UNINSTALL PASSWORD and the Certificates tab as views,
// offscreen in the Material style against the demo server; any QML warning fails the test.

#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/core/windowstore.h"
#include "console/ui/theme.h"
#include "console/workstations/addworkstationform.h"
#include "console/workstations/certificatesmodel.h"
#include "console/workstations/workstationstore.h"
#include "tests/integration/demofixture.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Links the QML modules into the test binary so that the qrc:/KorvaneTeam/... sources loaded below
// resolve.
Q_IMPORT_QML_PLUGIN(KorvaneTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_NetPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)

using namespace korvane;
using namespace korvane::workstations;
using korvane::test::DemoFixture;

namespace {

// Answers every bridge call, whatever it asks, with success and a "path" field holding chosenPath.
// A save dialog therefore resolves to that file without any user input.
class SaveDialogBridge final : public Bridge {
public:
    QString chosenPath;
    QCoro::Task<BridgeReply> invoke(BridgeCall) override
    {
        co_return BridgeReply::success(QJsonObject{{QStringLiteral("path"), chosenPath}});
    }
};

// One view of the room's QML, given its properties, signed in to the demo as a Super Administrator.
struct Host {
    // Members are built in declaration order: demo first, then api, which is taken from demo, then
    // the view. They are destroyed in reverse, so the view goes before the client it uses.
    DemoFixture demo;
    std::unique_ptr<ApiClient> api = demo.client();
    QQuickView view;

    // Signs in as the demo's super administrator before any view exists, so every view starts with
    // a signed-in client.
    Host() { DemoFixture::signIn(*api, demo.settings.superAdministrator); }

    bool open(const QString &file, QVariantMap properties)
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // The caller's properties are merged with the signed-in client as "api". Initial
        // properties must be set before setSource so they apply as the root object is created.
        properties.insert(QStringLiteral("api"), QVariant::fromValue(api.get()));
        view.setInitialProperties(properties);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(900, 700);
        view.setSource(QUrl(QStringLiteral("qrc:/KorvaneTeam/Workstations/") + file));
        // On a failed load each QML error is printed as a warning; because init() fails on any
        // warning, the test then fails with that text.
        if (view.status() != QQuickView::Ready) {
            for (const QQmlError &error : view.errors())
                qWarning().noquote() << error.toString();
            return false;
        }
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }
    template <typename T = QQuickItem> T *find(const QString &name) const
    {
        // Searches below the root object by objectName and returns null when nothing matches.
        return view.rootObject()->findChild<T *>(name);
    }
    // Emits the item's clicked signal through the meta-object, so the button's handlers run
    // without a synthesised mouse press.
    static void click(QObject *button) { QMetaObject::invokeMethod(button, "clicked"); }
};

// Every text any item of the tree shows.
QStringList shownTexts(QQuickItem *root)
{
    // Breadth-first walk over the visual children; only visible items that have a "text" property
    // contribute.
    QStringList texts;
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        const QVariant text = item->property("text");
        if (text.isValid() && item->isVisible())
            texts << text.toString();
        pending.append(item->childItems());
    }
    return texts;
}

} // namespace

class EnrolmentViewsTest : public QObject {
    Q_OBJECT

private:
    // Owned by the test object, so it outlives every view that uses it as the instance.
    Theme m_theme{nullptr, false};
    // Removed together with the test object; holds the .pfx file written by the certificates test.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // The style must be chosen before any engine loads controls.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        Theme::setInstance(&m_theme);
    }
    // Runs before each test: a pattern matching every message turns any warning, including a QML
    // one, into a failure.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Starts from an enrolled workstation: the note is shown and the token rows are hidden.
    // Generating a token swaps the two, and the rows must show the workstation's id and the
    // server's URL.
    void agentSetupShowsTheThreeRows()
    {
        Host host;
        const QString id = host.demo.server->estate().at(0).id;
        QVERIFY(host.open(QStringLiteral("AgentSetupBlock.qml"), {{"vmId", id}, {"enrollmentState", "Enrolled"}}));
        QVERIFY(host.find("enrolledNote")->isVisible());
        QVERIFY(!host.find("tokenRows")->isVisible());
        Host::click(host.find<QObject>("generateButton"));
        QTRY_VERIFY_WITH_TIMEOUT(host.find("tokenRows")->isVisible(), 10000);
        QVERIFY(!host.find("enrolledNote")->isVisible());
        QVERIFY(host.find("generatedText")->property("text").toString().startsWith(
            QStringLiteral("Enrollment token generated — expires ")));
        const QStringList texts = shownTexts(host.view.rootObject());
        QVERIFY(texts.contains(id));
        // Compared without a trailing slash, because that is how the block shows the URL.
        QVERIFY(texts.contains(QUrl(host.demo.server->baseUrl()).toString(QUrl::StripTrailingSlash)));
    }

    void theUninstallPasswordStaysMaskedInTheEditor()
    {
        Host host;
        const QString id = host.demo.server->estate().at(0).id;
        QVERIFY(host.open(QStringLiteral("UninstallPasswordBlock.qml"), {{"vmId", id}}));
        // Once loaded, the stored password shows as 12 bullets.
        QTRY_COMPARE_WITH_TIMEOUT(host.find("shownText")->property("text").toString(), QString(12, QChar(0x2022)), 10000);
        Host::click(host.find<QObject>("changeButton"));
        QQuickItem *editor = host.find("editor");
        QTRY_VERIFY(editor->isVisible());
        QCOMPARE(editor->property("echoMode").toInt(), 2); // TextInput.Password
        // Opening the editor fills it with 14 characters, and Save is enabled. Text that trims to
        // five characters disables Save, per the six-character rule.
        QCOMPARE(editor->property("text").toString().size(), 14);
        QVERIFY(host.find("saveButton")->isEnabled());
        editor->setProperty("text", QStringLiteral("  abcde  "));
        QVERIFY(!host.find("saveButton")->isEnabled());
        Host::click(host.find<QObject>("cancelButton"));
        QTRY_VERIFY(!editor->isVisible());
        // Cancel also empties the editor.
        QVERIFY(editor->property("text").toString().isEmpty()); // nothing typed stays behind
    }

    // Issues a certificate, then checks that its password reaches only the clipboard and that no
    // shown text contains it. Downloading writes the file at the path the bridge returns.
    void theCertificatesTabShowsTheBoxButNeverThePassword()
    {
        Host host;
        const demo::Workstation &first = host.demo.server->estate().at(0);
        SaveDialogBridge bridge;
        bridge.chosenPath = m_dir.filePath(QStringLiteral("view.pfx"));
        WindowStore windowStore;
        // The context gets the window store and the bridge; its other arguments are null.
        WindowContext context(nullptr, &windowStore, nullptr, &bridge);
        QVERIFY(host.open(QStringLiteral("CertificatesTab.qml"),
                          {{"vmId", first.id}, {"vmCode", first.vmCode}, {"context", QVariant::fromValue(&context)}}));
        auto *model = host.view.rootObject()->property("model").value<CertificatesModel *>();
        QVERIFY(model);
        // The first demo workstation starts with three certificates, and issuing one adds a
        // fourth.
        QTRY_COMPARE_WITH_TIMEOUT(model->count(), 3, 10000);
        QVERIFY(!host.find("issuedBox")->isVisible());
        Host::click(host.find<QObject>("issueButton"));
        QTRY_VERIFY_WITH_TIMEOUT(host.find("issuedBox")->isVisible(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(model->count(), 4, 10000);
        Host::click(host.find<QObject>("copyPasswordButton"));
        const QString password = QGuiApplication::clipboard()->text();
        QVERIFY(!password.isEmpty());
        for (const QString &text : shownTexts(host.view.rootObject()))
            QVERIFY(!text.contains(password));
        Host::click(host.find<QObject>("downloadButton"));
        QTRY_VERIFY_WITH_TIMEOUT(host.find("savedText")->isVisible(), 10000);
        QVERIFY(QFile::exists(bridge.chosenPath));
    }

    void addVmOpensTheDialogWhichClosesAfterSuccess()
    {
        Host host;
        // The store is loaded before the view opens, so the count before adding is known.
        WorkstationStore store(host.api.get());
        store.reload();
        QTRY_VERIFY_WITH_TIMEOUT(store.loaded(), 10000);
        const int before = store.count();
        QVERIFY(host.open(QStringLiteral("VirtualMachinesSection.qml"), {{"store", QVariant::fromValue(&store)},
                                                                         {"role", "SuperAdministrator"}}));
        QObject *opener = host.find<QObject>("addVmOpener");
        QVERIFY(opener);
        // Shortens the delay after success so that the dialog closes within the test's waits.
        opener->setProperty("closeDelayMs", 300);
        QVERIFY(host.find("addVmButton")->isVisible());
        Host::click(host.find<QObject>("addVmButton"));
        AddWorkstationForm *form = nullptr;
        // The form exists only once the dialog is created, so this polls until it appears under
        // the root.
        QTRY_VERIFY((form = host.view.rootObject()->findChild<AddWorkstationForm *>()) != nullptr);
        QObject *dialog = opener->property("dialog").value<QObject *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());

        // An empty step 1 fails with two field errors.
        QVERIFY(!form->advance());
        QCOMPARE(form->errors().size(), 2);
        form->setEmployeeName(QStringLiteral("Ada Byron"));
        form->setEmail(QStringLiteral("ada@example.org"));
        QVERIFY(form->advance());
        form->setVmName(QStringLiteral("QA-WorkStation-05"));
        form->setTailscaleAddress(QStringLiteral("100.101.5.5"));
        QVERIFY(form->advance());
        form->submit();
        QTRY_VERIFY_WITH_TIMEOUT(form->done(), 10000);
        // The store reloads; the dialog closes itself and is gone.
        QTRY_COMPARE_WITH_TIMEOUT(store.count(), before + 1, 10000);
        // A QPointer turns null when its object is destroyed, so this proves that the dialog was
        // deleted and not only hidden.
        QPointer<QObject> gone(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 10000);
        QVERIFY(opener->property("dialog").isNull() || !opener->property("dialog").value<QObject *>());
        store.clear();
    }
};

// QTEST_MAIN here runs a GUI application, which the windows and the clipboard need.
QTEST_MAIN(EnrolmentViewsTest)
#include "tst_enrolment_views.moc"
