// The demo server's list import parser and domain rules, rule by rule.

#include "demo/dnsfilter/dnsdomains.h"

#include <QTest>

using namespace korvane::demo::dns;

class TstDnsImport : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs input text with the expected display form. Parsing lowercases, drops a
    // trailing dot, keeps a leading "*." wildcard and turns a non-ASCII label into its xn-- form.
    void domains_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("display"); // "" when refused
        QTest::newRow("plain") << "Example.COM" << "example.com";
        QTest::newRow("trailing dot") << "example.com." << "example.com";
        QTest::newRow("wildcard") << "*.Example.com" << "*.example.com";
        QTest::newRow("international") << "bücher.example" << "xn--bcher-kva.example";
        QTest::newRow("one label") << "localhost" << "";
        QTest::newRow("leading hyphen") << "-bad.com" << "";
        QTest::newRow("trailing hyphen") << "bad-.com" << "";
        QTest::newRow("inner hyphen") << "good-name.com" << "good-name.com";
        QTest::newRow("underscore") << "a_b.com" << "";
        QTest::newRow("empty label") << "a..com" << "";
        // The label limit is 63 characters: 64 is refused and 63 is kept.
        QTest::newRow("64-character label") << QString(64, u'a') + ".com" << "";
        QTest::newRow("63-character label") << QString(63, u'a') + ".com" << QString(63, u'a') + ".com";
        // The name limit is 253 characters. Three 63-character labels with their dots make 3 × 64
        // = 192; adding 62 gives 254 (refused) and adding 61 gives 253 (kept).
        QTest::newRow("254 characters") << (QString(63, u'a') + ".").repeated(3) + QString(62, u'b') << "";
        QTest::newRow("253 characters") << (QString(63, u'a') + ".").repeated(3) + QString(61, u'b')
                                        << (QString(63, u'a') + ".").repeated(3) + QString(61, u'b');
        // A scheme or path is not stripped; it makes the whole text invalid.
        QTest::newRow("url") << "https://example.com/" << "";
    }
    void domains()
    {
        QFETCH(QString, text);
        QFETCH(QString, display);
        const std::optional<DomainName> name = parseDomain(text);
        // A refused name becomes the empty string so it compares against the empty expected
        // display.
        QCOMPARE(name ? name->display() : QString(), display);
    }

    void importText()
    {
        const QString text = QStringLiteral("# comment\r\n"
                                            "Good.com, a reason \r\n"
                                            "\n"
                                            "  *.wild.org\r"
                                            "bad_domain\n"
                                            "good.com,repeated\n"
                                            "listed.net\n"
                                            "other.io,\n"
                                            "   # indented comment\n"
                                            "x");
        // The predicate decides what is already listed; here only listed.net counts as present.
        const ImportParse parse = parseImport(text, QStringLiteral("default"),
                                              [](const DomainName &n) { return n.domain == QStringLiteral("listed.net"); });
        // Of the ten lines, comments and the blank line are ignored and bad_domain and x are
        // invalid. The second good.com and listed.net are skipped, which leaves three. A reason
        // after the comma is trimmed, and an empty one, as on other.io, takes the default passed
        // in.
        QCOMPARE(parse.accepted.size(), 3);
        QCOMPARE(parse.accepted[0].name.display(), QStringLiteral("good.com"));
        QCOMPARE(parse.accepted[0].reason, QStringLiteral("a reason"));
        QCOMPARE(parse.accepted[1].name.display(), QStringLiteral("*.wild.org"));
        QCOMPARE(parse.accepted[1].reason, QStringLiteral("default"));
        QCOMPARE(parse.accepted[2].name.display(), QStringLiteral("other.io"));
        QCOMPARE(parse.accepted[2].reason, QStringLiteral("default"));
        QCOMPARE(parse.skipped, 2); // repeated in the text, already listed
        // Line numbers count CRLF, CR and LF as one break each.
        QCOMPARE(parse.invalid, (QStringList{"line 5: bad_domain", "line 10: x"}));
    }

    void wildcardAndPlainAreDistinct()
    {
        // *.A.com. normalises to *.a.com, a repeat of the second line, so it is skipped. a.com and
        // *.a.com are both kept.
        const ImportParse parse = parseImport(QStringLiteral("a.com\n*.a.com\n*.A.com."), {}, [](const DomainName &) { return false; });
        QCOMPARE(parse.accepted.size(), 2);
        QCOMPARE(parse.skipped, 1);
    }
};

QTEST_GUILESS_MAIN(TstDnsImport)
#include "tst_dnsimport.moc"
