/*
 * Checks that LocalSettings keeps key values in a file across instances and tolerates a file it
 * cannot write. One test writes and removes keys, then reads them back through a second store on
 * the same path. The other test writes into an unwritable store.
 */
#include "console/core/localsettings.h"

#include <QTemporaryDir>
#include <QTest>

using korvane::LocalSettings;

class TestLocalSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesSurviveANewStoreOnTheSameFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("settings.ini"));
        {
            // The inner scope destroys this store before the file is reopened, so the second
            // instance sees only what the first one persisted.
            LocalSettings settings(file);
            settings.setValue(LocalSettings::HadSession, QStringLiteral("1"));
            settings.setValue(LocalSettings::LiveOpenTabs, QStringLiteral("[\"a/b\",\"c\"]"));
            settings.setValue(LocalSettings::Theme, QStringLiteral("dark"));
            // Removing a key after setting it must leave it absent on reload, not stored as an
            // empty value.
            settings.remove(LocalSettings::Theme);
        }
        LocalSettings reopened(file);
        QCOMPARE(reopened.value(LocalSettings::HadSession), QStringLiteral("1"));
        QCOMPARE(reopened.value(LocalSettings::LiveOpenTabs), QStringLiteral("[\"a/b\",\"c\"]"));
        QVERIFY(!reopened.contains(LocalSettings::Theme));
        // A missing key reads back as a null QString.
        QCOMPARE(reopened.value(LocalSettings::Theme), QString());
    }

    void anUnwritableStoreIsIgnored()
    {
        // The directory under /proc cannot be created, so every write fails; the calls must return
        // normally anyway.
        LocalSettings settings(QStringLiteral("/proc/korvaneteam-cannot-exist/settings.ini"));
        settings.setValue(LocalSettings::RememberedEmail, QStringLiteral("a@b.example"));
        settings.remove(LocalSettings::RememberedEmail);
        // The failing store still answers reads, reporting the key as absent.
        QVERIFY(!settings.contains(LocalSettings::HadSession));
    }
};

QTEST_GUILESS_MAIN(TestLocalSettings)
#include "tst_localsettings.moc"
