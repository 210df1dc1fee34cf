// Adding a workstation and enrolling its agent end to end against the demo server, through the
// view-models: registration, the enrolment token redeemed by the demo's installer, device certificates
// saved through a test bridge and opened with the copied password, the uninstall password, what every
// call shows under the fault switch, and that no secret reaches a log, the settings or an address.

#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/core/windowstore.h"
#include "console/workstations/addworkstationform.h"
#include "console/workstations/agentsetupmodel.h"
#include "console/workstations/certificatesmodel.h"
#include "console/workstations/uninstallpasswordmodel.h"
#include "console/workstations/workstationstore.h"
#include "demo/enrolment/enrolmentarea.h"
#include "demo/router.h"
#include "tests/integration/demofixture.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane;
using namespace korvane::workstations;
using korvane::test::CallLog;
using korvane::test::DemoFixture;
using Redemption = demo::EnrolmentArea::Redemption;

namespace {

// Every message of the console and the demo (one process) while a test runs.
QStringList capturedLog;
// The handler that was in place before captureMessage; stays null until initTestCase runs. Kept so
// every message is passed on, and so cleanupTestCase can put it back.
QtMessageHandler previousHandler = nullptr;
// Stores each message as "category message" so verifyNowhere can search every line the console or
// the demo logged. It then passes the message to the previous handler, so normal output is not
// swallowed.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A context without a category gives an empty prefix, so the line starts with the space and
    // then the message.
    capturedLog.append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// The shell's save dialog, answering with a chosen path.
class SaveDialogBridge final : public Bridge {
public:
    // The path every successful dialog reply carries; it must be set before a model asks to save.
    QString chosenPath;
    // Every call received, in order, refused ones included, so the test can count them and read
    // their arguments.
    QList<BridgeCall> calls;
    // Completes at once. Only the "file_save_dialog" command succeeds, answering {"path":
    // chosenPath}. Any other command gets a failure naming it, and is still recorded in calls.
    QCoro::Task<BridgeReply> invoke(BridgeCall call) override
    {
        calls.append(call);
        if (call.command != QStringLiteral("file_save_dialog"))
            co_return BridgeReply::failure(QStringLiteral("command %1 not found").arg(call.command));
        co_return BridgeReply::success(QJsonObject{{QStringLiteral("path"), chosenPath}});
    }
};

// The text a model put on the system clipboard; compared with the secret the model copied.
QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// True only when mime data exists and its password-manager hint entry is exactly "secret"; a
// clipboard without mime data gives false.
bool clipboardMarkedSecret()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->data(QStringLiteral("x-kde-passwordManagerHint")) == QByteArrayLiteral("secret");
}

// Linear search on the vm field; returns the first matching row, or -1 when no record has that
// name.
int rowOfName(const WorkstationStore &store, const QString &name)
{
    for (int row = 0; row < store.count(); ++row) {
        if (store.recordAt(row)->vm == name)
            return row;
    }
    return -1;
}

// The certificate rows as "badge" texts, by id.
QString badgeOf(const CertificatesModel &model, const QString &id)
{
    // rowOf gives a negative row for an unknown id, which yields an empty string instead of
    // reading an invalid index.
    const int row = model.rowOf(id);
    return row < 0 ? QString() : model.index(row).data(CertificatesModel::BadgeRole).toString();
}

// Everything a secret must never reach: the log, the addresses called, the settings file, the window
// store's keys, and the texts the views show.
void verifyNowhere(const QString &secret, const CallLog &calls, const QString &settingsFile,
                   const WindowStore &windowStore, const QStringList &shownTexts)
{
    // An empty needle would be found in every string and fail each check below, so it is rejected
    // first.
    QVERIFY(!secret.isEmpty());
    // On a match, only the first 80 characters of the offending line go into the failure message.
    for (const QString &line : std::as_const(capturedLog))
        QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("a secret in the log: ") + line.left(80)));
    // The CallLog's paths cover the address of every request the client made during the test.
    for (const QString &path : calls.paths)
        QVERIFY(!path.contains(secret));
    // When nothing was ever written the file does not open, and this check is skipped rather than
    // failed.
    QFile file(settingsFile);
    if (file.open(QIODevice::ReadOnly))
        QVERIFY(!QString::fromUtf8(file.readAll()).contains(secret));
    // Only the employee-token entry of the window store is inspected; other keys are not.
    QVERIFY(!windowStore.value(WindowStore::EmployeeTokenKey).contains(secret));
    for (const QString &text : shownTexts)
        QVERIFY(!text.contains(secret));
}

} // namespace

// Runs each flow against a fresh DemoFixture, with its own ApiClient signed in as the role under
// test. A process-wide message hook is installed once for the whole run.
class EnrolmentDemoTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests for settings files and the chosen pfx path; each test uses its own file
    // name inside it, so the tests do not collide.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Enables korvane debug and info output, so secrets written at those levels would also
        // land in capturedLog.
        QLoggingCategory::setFilterRules(QStringLiteral("korvane.*.debug=true\nkorvane.*.info=true"));
        // Installed once for the whole run; the previous handler is kept for chaining and for
        // restoring.
        previousHandler = qInstallMessageHandler(captureMessage);
    }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }
    // Runs before every test function and every data row, so verifyNowhere only sees messages from
    // the current run.
    void init() { capturedLog.clear(); }

    // Signs in as the super administrator, registers a workstation through the form, checks that a
    // duplicate name is refused, generates an enrolment token and redeems it through the demo
    // area. Then it checks that the pushed status changes to Connected, that a second token
    // replaces the first, that tokens are single-use, bound to one workstation and expire, that
    // neither token leaks, and that sign-out drops the shown token.
    void aRegisteredWorkstationConnectsOnceItsTokenIsRedeemed()
    {
        DemoFixture demo;
        // Yields null when the demo server has no enrolment area; the QVERIFY stops the test
        // before any use.
        auto *area = demo.server->area<demo::EnrolmentArea>();
        QVERIFY(area);
        const QString settingsFile = m_dir.filePath(QStringLiteral("register.ini"));
        LocalSettings settings(settingsFile);
        WindowStore windowStore;
        ApiClient api(demo.serverSettings(), &settings, nullptr);
        CallLog calls(api);
        QVERIFY(DemoFixture::signIn(api, demo.settings.superAdministrator));
        WorkstationStore store(&api);
        store.start();
        // Waits for the live connection first, because the Connected status later must arrive
        // pushed over it.
        QTRY_COMPARE_WITH_TIMEOUT(store.liveStatusText(), QStringLiteral("live"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(store.count() > 0, 10000);
        // Taken after the seeded records arrive, so registration must raise the count by exactly
        // one.
        const int before = store.count();

        // "Register 100.101.2.3 as a new VM": the dialog opens with the address preset.
        AddWorkstationForm form;
        form.setApi(&api);
        form.setPresetAddress(QStringLiteral("100.101.2.3"));
        form.setEmployeeName(QStringLiteral("Ada Byron"));
        form.setEmail(QStringLiteral("ada@example.org"));
        form.setDepartment(QStringLiteral("QA"));
        // advance returns whether the form moved on a step; two steps precede submit.
        QVERIFY(form.advance());
        form.setVmName(QStringLiteral("QA-WorkStation-03"));
        QVERIFY(form.advance());
        QSignalSpy registered(&form, &AddWorkstationForm::registered);
        form.submit();
        // The request is asynchronous: busy is already true before the reply and done is still
        // unset.
        QVERIFY(form.busy());
        QVERIFY(registered.wait(10000));
        QVERIFY(form.done());
        QVERIFY(form.presetNote().isEmpty()); // the note goes once the workstation is added

        // The list is fetched again explicitly; the count is compared with the earlier value plus
        // one.
        store.reload();
        QTRY_COMPARE_WITH_TIMEOUT(store.count(), before + 1, 10000);
        const int row = rowOfName(store, QStringLiteral("QA-WorkStation-03"));
        QVERIFY(row >= 0);
        const auto record = store.recordAt(row);
        // A freshly registered record is Connecting, carries the preset address, and is not
        // Enrolled until a token is redeemed.
        QCOMPARE(record->status, WorkstationStatus::Connecting);
        QCOMPARE(record->ip, QStringLiteral("100.101.2.3"));
        QVERIFY(record->enrollmentState != QStringLiteral("Enrolled"));
        // The server id used by the token, redemption and reload checks below.
        const QString id = record->id;

        // The same name again: the server's message under the review.
        AddWorkstationForm again;
        again.setApi(&api);
        again.setEmployeeName(QStringLiteral("Ada Byron"));
        again.setEmail(QStringLiteral("ada@example.org"));
        QVERIFY(again.advance());
        again.setVmName(QStringLiteral("QA-WorkStation-03"));
        // The address differs from the first registration while the name is the same, so the
        // refusal can only come from the name.
        again.setTailscaleAddress(QStringLiteral("100.101.2.4"));
        QVERIFY(again.advance());
        again.submit();
        QTRY_VERIFY_WITH_TIMEOUT(!again.busy(), 10000);
        QVERIFY(!again.done());
        // The server's message is shown word for word as requestError, and done stays false.
        QCOMPARE(again.requestError(), QStringLiteral("A VM named QA-WorkStation-03 already exists."));

        // AGENT SETUP: a token for the installer.
        AgentSetupModel setup;
        setup.setApi(&api);
        setup.setVmId(id);
        // Not Enrolled yet, so no warning note is shown before a token is generated.
        setup.setEnrollmentState(record->enrollmentState);
        QVERIFY(setup.enrolledNote().isEmpty());
        setup.generate();
        QVERIFY(setup.busy());
        QTRY_VERIFY_WITH_TIMEOUT(setup.hasToken(), 10000);
        QVERIFY(setup.errorText().isEmpty());
        QVERIFY(setup.generatedText().startsWith(QStringLiteral("Enrollment token generated — expires ")));
        QCOMPARE(QUrl(setup.apiAddress()).adjusted(QUrl::StripTrailingSlash),
                 QUrl(demo.server->baseUrl()).adjusted(QUrl::StripTrailingSlash));
        const QString token = setup.token();
        // Copying must put exactly the token on the clipboard and mark it as a secret.
        setup.copyToken();
        QCOMPARE(clipboardText(), token);
        QVERIFY(clipboardMarkedSecret());

        // The installer redeems it: the workstation is enrolled and online, pushed over the hub.
        QCOMPARE(area->redeemToken(id, token, QStringLiteral("100.101.2.3")), Redemption::Enrolled);
        // No reload happens first; the Connected status has to reach the store by push.
        QTRY_COMPARE_WITH_TIMEOUT(store.recordById(id)->status, WorkstationStatus::Connected, 10000);
        // A second redemption of the same token is refused, so each token works once.
        QCOMPARE(area->redeemToken(id, token, QStringLiteral("100.101.2.3")), Redemption::AlreadyUsed);
        QCOMPARE(area->redeemToken(id, QStringLiteral("not-a-token")), Redemption::UnknownToken);
        // The enrolment state, unlike the status, is checked after an explicit reload.
        store.reload();
        QTRY_COMPARE_WITH_TIMEOUT(store.recordById(id)->enrollmentState, QStringLiteral("Enrolled"), 10000);

        // A token for an enrolled workstation says so first; another token replaces the shown one.
        AgentSetupModel enrolled;
        enrolled.setApi(&api);
        enrolled.setVmId(id);
        enrolled.setEnrollmentState(store.recordById(id)->enrollmentState);
        // A model given the Enrolled state warns before any token is generated.
        QVERIFY(enrolled.enrolledNote().startsWith(QStringLiteral("This VM already has an agent installed.")));
        enrolled.generate();
        QTRY_VERIFY_WITH_TIMEOUT(enrolled.hasToken(), 10000);
        const QString second = enrolled.token();
        QVERIFY(second != token);
        // Generating a new token clears the enrolled warning.
        QVERIFY(enrolled.enrolledNote().isEmpty());
        // Another workstation's token is refused.
        QCOMPARE(area->redeemToken(demo.server->estate().at(0).id, second), Redemption::OtherWorkstation);

        // Tokens lapse after 30 minutes.
        area->setClock([] { return QDateTime::currentDateTimeUtc().addSecs(30 * 60 + 1); });
        QCOMPARE(area->redeemToken(id, second), Redemption::Expired);
        // An empty function puts the real clock back, so later redemptions in the same fixture are
        // not skewed.
        area->setClock({});

        // The texts on display are checked as well, so neither the success line nor an error may
        // echo the token.
        verifyNowhere(token, calls, settingsFile, windowStore, {setup.generatedText(), setup.errorText()});
        verifyNowhere(second, calls, settingsFile, windowStore, {enrolled.generatedText()});

        // Sign-out drops the token.
        api.setAccessToken(std::nullopt);
        QVERIFY(!enrolled.hasToken());
        QVERIFY(enrolled.token().isEmpty());
        store.clear();
    }

    void anIssuedCertificateOpensWithTheCopiedPassword()
    {
        DemoFixture demo;
        const QString settingsFile = m_dir.filePath(QStringLiteral("certificates.ini"));
        LocalSettings settings(settingsFile);
        WindowStore windowStore;
        ApiClient api(demo.serverSettings(), &settings, nullptr);
        CallLog calls(api);
        QVERIFY(DemoFixture::signIn(api, demo.settings.superAdministrator));
        // The bridge hands the model a fixed path, so the test knows where the pfx file is
        // written.
        SaveDialogBridge bridge;
        bridge.chosenPath = m_dir.filePath(QStringLiteral("chosen.pfx"));
        WindowContext context(nullptr, &windowStore, &settings, &bridge);
        const demo::Workstation &first = demo.server->estate().at(0);

        auto model = std::make_unique<CertificatesModel>();
        // Watches every model signal from here on and fails the test on any inconsistent row or
        // index change.
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model->setApi(&api);
        model->setVmId(first.id);
        model->setVmCode(first.vmCode);
        model->setContext(&context);
        model->reload();
        QTRY_VERIFY_WITH_TIMEOUT(model->loaded(), 10000);
        // Seeded in all three states.
        QCOMPARE(model->count(), 3);
        QStringList badges;
        for (int row = 0; row < model->count(); ++row)
            badges << model->index(row).data(CertificatesModel::BadgeRole).toString();
        // Sorted because the row order of the seeded certificates is not part of the check.
        badges.sort();
        QCOMPARE(badges, (QStringList{"Active", "Expired", "Revoked"}));

        model->issue();
        // The busy key names the running action; "issue" is set as soon as issue starts.
        QCOMPARE(model->busyKey(), QStringLiteral("issue"));
        // Given 30 seconds, longer than the other waits here.
        QTRY_VERIFY_WITH_TIMEOUT(model->hasIssued(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(model->count(), 4, 10000);
        QVERIFY(model->actionError().isEmpty());
        // The newly issued certificate is expected at row 0.
        const QString newest = model->index(0).data(ServerListModel::IdRole).toString();
        QCOMPARE(badgeOf(*model, newest), QStringLiteral("Active"));
        QVERIFY(model->index(0).data(CertificatesModel::CanRevokeRole).toBool());

        model->downloadPfx();
        // savedPath becomes the path the bridge answered once the file is written; exactly one
        // dialog call must have happened.
        QTRY_COMPARE_WITH_TIMEOUT(model->savedPath(), bridge.chosenPath, 10000);
        QCOMPARE(bridge.calls.size(), 1);
        // The suggested file name is the vmCode followed by "-agent-cert.pfx", e.g. a vmCode "X"
        // gives "X-agent-cert.pfx".
        QCOMPARE(bridge.calls.first().args.value("suggestedName").toString(),
                 first.vmCode + QStringLiteral("-agent-cert.pfx"));
        // The export password goes only to the clipboard, marked as a secret; it must be at least
        // 16 characters.
        model->copyPassword();
        QVERIFY(clipboardMarkedSecret());
        const QString password = clipboardText();
        QVERIFY(password.size() >= 16);

        QFile file(bridge.chosenPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pfx = file.readAll();
        // Each import attempt reads from its own buffer over the same bytes, so the failed
        // attempt's read position cannot affect the second one.
        QBuffer wrong(const_cast<QByteArray *>(&pfx));
        QVERIFY(wrong.open(QIODevice::ReadOnly));
        QSslKey key;
        QSslCertificate certificate;
        QList<QSslCertificate> chain;
        // A wrong password must fail, which proves the file is protected by the copied one.
        QVERIFY(!QSslCertificate::importPkcs12(&wrong, &key, &certificate, &chain, "not the password"));
        QBuffer right(const_cast<QByteArray *>(&pfx));
        QVERIFY(right.open(QIODevice::ReadOnly));
        QVERIFY(QSslCertificate::importPkcs12(&right, &key, &certificate, &chain, password.toUtf8()));
        QVERIFY(!key.isNull());
        // The certificate names the vmCode and comes with one chain certificate, whose subject
        // matches the certificate's issuer.
        QCOMPARE(certificate.subjectInfo(QSslCertificate::CommonName), QStringList{first.vmCode});
        QCOMPARE(chain.size(), 1);
        QCOMPARE(certificate.issuerInfo(QSslCertificate::CommonName), chain.first().subjectInfo(QSslCertificate::CommonName));
        // SHA-1 in upper-case hex, 40 characters; the row shows the first 16 followed by an
        // ellipsis, so 17 characters in all.
        const QString thumbprint = QString::fromLatin1(certificate.digest(QCryptographicHash::Sha1).toHex().toUpper());
        QCOMPARE(model->index(0).data(CertificatesModel::ShortThumbprintRole).toString(),
                 thumbprint.left(16) + QStringLiteral("…"));

        // Revoke shows "Revoked" and no more "Revoke".
        model->revoke(newest);
        // While a revoke runs, the busy key is "revoke:" followed by the certificate id, so only
        // that row's action counts as busy.
        QCOMPARE(model->busyKey(), QStringLiteral("revoke:") + newest);
        QTRY_COMPARE_WITH_TIMEOUT(badgeOf(*model, newest), QStringLiteral("Revoked"), 10000);
        QVERIFY(!model->index(model->rowOf(newest)).data(CertificatesModel::CanRevokeRole).toBool());
        // The issued box with its password stays after a revoke.
        QVERIFY(model->hasIssued()); // the box stays while the tab shows

        // The whole file as base64; a 40-character slice from its middle stands for the key
        // material in the check below.
        const QString pfxText = QString::fromLatin1(pfx.toBase64());
        verifyNowhere(password, calls, settingsFile, windowStore, {model->actionError(), model->errorText(), model->savedPath()});
        // The pfx slice is checked against the log, the addresses and the settings only, with no
        // shown texts.
        verifyNowhere(pfxText.mid(40, 40), calls, settingsFile, windowStore, {});

        // A new tab shows no box; sign-out drops the one shown.
        CertificatesModel fresh;
        fresh.setApi(&api);
        fresh.setVmId(first.id);
        // A new model that never issued anything starts with no box.
        QVERIFY(!fresh.hasIssued());
        api.setAccessToken(std::nullopt);
        // Sign-out also clears the box of the model that issued.
        QVERIFY(!model->hasIssued());
        model.reset();
    }

    // Reads the seeded uninstall password masked and then revealed, copies it as a secret, and
    // refuses a short value without any request. It saves a trimmed value that a second model then
    // reads back, and clears the password. It counts the requests on the password path and checks
    // that neither secret leaks.
    void theUninstallPasswordIsMaskedSavedAndClearedOnce()
    {
        DemoFixture demo;
        const QString settingsFile = m_dir.filePath(QStringLiteral("uninstall.ini"));
        LocalSettings settings(settingsFile);
        WindowStore windowStore;
        ApiClient api(demo.serverSettings(), &settings, nullptr);
        CallLog calls(api);
        QVERIFY(DemoFixture::signIn(api, demo.settings.superAdministrator));
        const QString id = demo.server->estate().at(0).id;
        // The request path whose calls are counted at the end.
        const QString path = QStringLiteral("/api/vms/%1/uninstall-password").arg(id);

        UninstallPasswordModel block;
        block.setApi(&api);
        block.setVmId(id);
        QVERIFY(!block.loaded());
        block.load();
        QTRY_VERIFY_WITH_TIMEOUT(block.loaded(), 10000);
        QVERIFY(block.isSet());
        QVERIFY(block.loadError().isEmpty());
        // Masked text is 12 dots while the seeded password has 14 characters, so the mask's length
        // does not match the secret's length.
        QCOMPARE(block.shownText(), QString(12, QChar(0x2022))); // 14 characters, 12 dots
        block.toggleReveal();
        const QString seeded = block.shownText();
        QCOMPARE(seeded.size(), 14);
        block.copy();
        QCOMPARE(clipboardText(), seeded);
        QVERIFY(clipboardMarkedSecret());
        // Toggling again masks the password once more before editing starts.
        block.toggleReveal();

        block.startEditing();
        // The editor starts with the current password.
        QCOMPARE(block.editorText(), seeded);
        // "  abcde   " trims to five characters, which is refused; save then sends nothing and
        // saving stays false.
        QVERIFY(!block.canSave(QStringLiteral("  abcde   ")));
        block.save(QStringLiteral("  abcde   ")); // refused before any call
        QVERIFY(!block.saving());
        // "  new-secret-7 " is saved trimmed as "new-secret-7", as the revealed text and the
        // second model show.
        block.save(QStringLiteral("  new-secret-7 "));
        QVERIFY(block.saving());
        QTRY_VERIFY_WITH_TIMEOUT(!block.saving(), 10000);
        // A successful save leaves editing mode and shows no error.
        QVERIFY(!block.editing());
        QVERIFY(block.errorText().isEmpty());
        block.toggleReveal();
        QCOMPARE(block.shownText(), QStringLiteral("new-secret-7"));
        block.toggleReveal();

        UninstallPasswordModel other;
        other.setApi(&api);
        other.setVmId(id);
        other.load();
        QTRY_VERIFY_WITH_TIMEOUT(other.loaded(), 10000);
        // A separate model loads from the server, so it proves the value was stored and not merely
        // kept locally.
        QCOMPARE(other.editorText(), QStringLiteral("new-secret-7"));

        block.startEditing();
        // Clearing is a second write; afterwards the password is unset and nothing is shown.
        block.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!block.saving(), 10000);
        QVERIFY(!block.isSet());
        QVERIFY(block.shownText().isEmpty());
        // The block has already read once, so this load sends no request.
        block.load(); // read once per block: nothing more
        // Four calls: this block's read, the other model's read, the save and the clear.
        QCOMPARE(calls.count(path), 4); // two reads, two writes

        verifyNowhere(seeded, calls, settingsFile, windowStore, {block.errorText(), block.loadError()});
        verifyNowhere(QStringLiteral("new-secret-7"), calls, settingsFile, windowStore, {block.errorText()});
    }

    // An administrator without read permission sees a fixed load error and only the Set option,
    // and the read is not retried. A monitor's registration attempt shows the server's refusal.
    void anAdministratorWhoMayNotReadItSeesWhyAndOnlySet()
    {
        DemoFixture demo;
        ApiClient api(demo.serverSettings(), nullptr, nullptr);
        CallLog calls(api);
        QVERIFY(DemoFixture::signIn(api, demo.settings.administrator));
        const QString id = demo.server->estate().at(0).id;
        UninstallPasswordModel block;
        block.setApi(&api);
        block.setVmId(id);
        block.load();
        QTRY_VERIFY_WITH_TIMEOUT(block.loaded(), 10000);
        QCOMPARE(block.loadError(), QStringLiteral("Could not load the uninstall password."));
        // With the read refused, the password counts as unset, so only setting a new one is
        // offered.
        QVERIFY(!block.isSet()); // "Set" only
        block.load();
        // Gives a retry, if one were sent, time to show up in the call count.
        QTest::qWait(200);
        QCOMPARE(calls.count(QStringLiteral("/api/vms/%1/uninstall-password").arg(id)), 1); // not retried

        // A read-only monitor may not register a workstation.
        ApiClient monitor(demo.serverSettings(), nullptr, nullptr);
        QVERIFY(DemoFixture::signIn(monitor, demo.settings.monitor));
        AddWorkstationForm form;
        form.setApi(&monitor);
        form.setEmployeeName(QStringLiteral("Ada Byron"));
        form.setEmail(QStringLiteral("ada@example.org"));
        QVERIFY(form.advance());
        form.setVmName(QStringLiteral("QA-WorkStation-09"));
        form.setTailscaleAddress(QStringLiteral("100.101.9.9"));
        QVERIFY(form.advance());
        form.submit();
        QTRY_VERIFY_WITH_TIMEOUT(!form.busy(), 10000);
        // The server's refusal is shown word for word as requestError.
        QCOMPARE(form.requestError(), QStringLiteral("Only administrators can register virtual machines."));
    }

    // Each call under the fault switch shows the server's text or the interface's fallback, never a crash.
    void faults_data()
    {
        // Each row holds the action to fault, the HTTP status, the kind of body, the text the
        // fault carries and the text the view should show.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        using Body = demo::RouteFault::Body;
        // The Body values are stored as ints because the column type is int; faults converts them
        // back.
        const int message = int(Body::Message), errorOnly = int(Body::ErrorOnly), bare = int(Body::Bare),
                  malformed = int(Body::MalformedJson), raw = int(Body::Raw);
        const QString registerFallback = QStringLiteral("Failed to register virtual machine.");
        const QString tokenFallback = QStringLiteral("Failed to generate enrollment token.");
        const QString listFallback = QStringLiteral("Failed to load certificates.");
        const QString issueFallback = QStringLiteral("Failed to issue certificate.");
        const QString revokeFallback = QStringLiteral("Failed to revoke certificate.");
        const QString readFailed = QStringLiteral("Could not load the uninstall password.");
        const QString writeFallback = QStringLiteral("Failed to update the uninstall password.");
        // Bodies with a message or an error field show the server's text; bare, malformed or
        // incomplete bodies show the action's fallback.
        QTest::newRow("register 500") << "register" << 500 << message << "Registry offline" << "Registry offline";
        QTest::newRow("register 400 error") << "register" << 400 << errorOnly << "Bad request" << "Bad request";
        QTest::newRow("register 404 bare") << "register" << 404 << bare << "" << registerFallback;
        QTest::newRow("register malformed") << "register" << 500 << malformed << "" << registerFallback;
        QTest::newRow("token 500") << "token" << 500 << message << "Token store down" << "Token store down";
        QTest::newRow("token 400 error") << "token" << 400 << errorOnly << "No tokens today" << "No tokens today";
        QTest::newRow("token 404 bare") << "token" << 404 << bare << "" << tokenFallback;
        // A 200 reply whose body cannot be parsed must still count as a failure.
        QTest::newRow("token malformed") << "token" << 200 << malformed << "" << tokenFallback;
        // A success body without the token field falls back instead of showing an empty token.
        QTest::newRow("token missing") << "token" << 200 << raw << "{\"expiresUtc\":\"2030-01-01T00:00:00Z\"}" << tokenFallback;
        QTest::newRow("list 500") << "list" << 500 << message << "Certificates away" << "Certificates away";
        QTest::newRow("list 404 bare") << "list" << 404 << bare << "" << listFallback;
        QTest::newRow("list malformed") << "list" << 200 << malformed << "" << listFallback;
        QTest::newRow("list missing") << "list" << 200 << raw << "[{\"id\":\"c1\"}]" << listFallback;
        QTest::newRow("issue 500") << "issue" << 500 << message << "Authority asleep" << "Authority asleep";
        QTest::newRow("issue 400 error") << "issue" << 400 << errorOnly << "Too many" << "Too many";
        QTest::newRow("issue 404 bare") << "issue" << 404 << bare << "" << issueFallback;
        QTest::newRow("issue malformed") << "issue" << 200 << malformed << "" << issueFallback;
        QTest::newRow("issue missing") << "issue" << 200 << raw << "{\"pfxBase64\":\"AAAA\"}" << issueFallback;
        // A pfx field that is not valid base64 also falls back.
        QTest::newRow("issue not base64") << "issue" << 200 << raw << "{\"pfxBase64\":\"*!*\",\"exportPassword\":\"x\"}" << issueFallback;
        QTest::newRow("revoke 500") << "revoke" << 500 << message << "Cannot revoke now" << "Cannot revoke now";
        QTest::newRow("revoke 400 error") << "revoke" << 400 << errorOnly << "Nope" << "Nope";
        QTest::newRow("revoke 404 bare") << "revoke" << 404 << bare << "" << revokeFallback;
        // Failed reads always show the same fixed text, even when the server sends a message.
        QTest::newRow("read 500") << "read" << 500 << message << "Vault locked" << readFailed;
        QTest::newRow("read 404 bare") << "read" << 404 << bare << "" << readFailed;
        QTest::newRow("read malformed") << "read" << 200 << malformed << "" << readFailed;
        QTest::newRow("read missing") << "read" << 200 << raw << "{}" << readFailed;
        // A password field of the wrong JSON type counts as unreadable.
        QTest::newRow("read wrong type") << "read" << 200 << raw << "{\"uninstallPassword\":42}" << readFailed;
        QTest::newRow("write 500") << "write" << 500 << message << "Vault locked" << "Vault locked";
        QTest::newRow("write 400 error") << "write" << 400 << errorOnly << "Too short" << "Too short";
        QTest::newRow("write 404 bare") << "write" << 404 << bare << "" << writeFallback;
        QTest::newRow("write malformed") << "write" << 500 << malformed << "" << writeFallback;
    }
    // Sets up the row's fault on the route that action calls, runs the action through its
    // view-model and waits until it is no longer busy. It then checks the shown text, and that the
    // fault was used up.
    void faults()
    {
        QFETCH(QString, action);
        QFETCH(int, status);
        QFETCH(int, body);
        QFETCH(QString, text);
        QFETCH(QString, shown);

        // Created on the first row and kept for all later rows; each row still signs in a new
        // client.
        static DemoFixture *demo = new DemoFixture; // one server for the whole table
        ApiClient api(demo->serverSettings(), nullptr, nullptr);
        QVERIFY(DemoFixture::signIn(api, demo->settings.superAdministrator));
        const demo::Workstation &first = demo->server->estate().at(0);
        demo::RouteFault fault;
        fault.status = status;
        fault.body = demo::RouteFault::Body(body);
        fault.text = text.toUtf8();
        // Removes any fault left by an earlier row before this row injects its own.
        demo->server->router().clearFaults();

        // Captures fault by reference, so every injection uses this row's status, body and text.
        auto inject = [&](const char *method, const QString &pattern) {
            demo->server->router().injectFault(method, pattern, fault);
        };
        QString result;
        if (action == QLatin1String("register")) {
            inject("POST", QStringLiteral("/api/vms"));
            AddWorkstationForm form;
            form.setApi(&api);
            form.setEmployeeName(QStringLiteral("Ada Byron"));
            form.setEmail(QStringLiteral("ada@example.org"));
            QVERIFY(form.advance());
            form.setVmName(QStringLiteral("Fault-WorkStation"));
            form.setTailscaleAddress(QStringLiteral("100.70.0.1"));
            QVERIFY(form.advance());
            form.submit();
            QTRY_VERIFY_WITH_TIMEOUT(!form.busy(), 10000);
            QVERIFY(!form.done());
            result = form.requestError();
        } else if (action == QLatin1String("token")) {
            inject("POST", QStringLiteral("/api/vms/{}/enrollment-tokens"));
            AgentSetupModel setup;
            setup.setApi(&api);
            setup.setVmId(first.id);
            setup.generate();
            QTRY_VERIFY_WITH_TIMEOUT(!setup.busy(), 10000);
            QVERIFY(!setup.hasToken());
            result = setup.errorText();
        } else if (action == QLatin1String("list") || action == QLatin1String("issue") ||
                   action == QLatin1String("revoke")) {
            CertificatesModel model;
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            model.setApi(&api);
            model.setVmId(first.id);
            if (action == QLatin1String("list")) {
                inject("GET", QStringLiteral("/api/vms/{}/certificates"));
                model.reload();
                QTRY_VERIFY_WITH_TIMEOUT(!model.loading() && !model.errorText().isEmpty(), 10000);
                QCOMPARE(model.count(), 0);
                result = model.errorText();
            } else {
                // For issue and revoke the list is loaded without a fault first, so only the
                // action call fails.
                model.reload();
                QTRY_VERIFY_WITH_TIMEOUT(model.loaded(), 10000);
                if (action == QLatin1String("issue")) {
                    inject("POST", QStringLiteral("/api/vms/{}/certificates"));
                    model.issue();
                } else {
                    inject("POST", QStringLiteral("/api/vms/certificates/{}/revoke"));
                    // Revokes whatever certificate sits at row 0 of the loaded list.
                    model.revoke(model.index(0).data(ServerListModel::IdRole).toString());
                }
                // The busy key clears once the action has ended, failed or not.
                QTRY_VERIFY_WITH_TIMEOUT(model.busyKey().isEmpty(), 10000);
                // A failed issue or revoke leaves no issued box.
                QVERIFY(!model.hasIssued());
                result = model.actionError();
            }
        } else {
            UninstallPasswordModel block;
            block.setApi(&api);
            block.setVmId(first.id);
            if (action == QLatin1String("read")) {
                inject("GET", QStringLiteral("/api/vms/{}/uninstall-password"));
                block.load();
                QTRY_VERIFY_WITH_TIMEOUT(block.loaded(), 10000);
                QVERIFY(!block.isSet());
                result = block.loadError();
            } else {
                // The read happens before the fault is injected, so only the write fails.
                block.load();
                QTRY_VERIFY_WITH_TIMEOUT(block.loaded(), 10000);
                inject("PUT", QStringLiteral("/api/vms/{}/uninstall-password"));
                block.startEditing();
                block.save(QStringLiteral("long-enough"));
                QTRY_VERIFY_WITH_TIMEOUT(!block.saving(), 10000);
                // After a failed save the editor stays open with the typed text, and the error is
                // shown.
                QVERIFY(block.editing()); // the editor stays with what was typed
                result = block.errorText();
            }
        }
        // pendingFaults at 0 shows the injected fault was used, so the faulted route was really
        // called.
        QCOMPARE(result, shown);
        QCOMPARE(demo->server->router().pendingFaults(), 0);
    }
};

// Supplies main and the application object the clipboard calls need, then runs every test slot.
QTEST_MAIN(EnrolmentDemoTest)
#include "tst_enrolment_demo.moc"
