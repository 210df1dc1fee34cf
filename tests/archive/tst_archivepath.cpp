/*
 * Tests the archivepath helpers that turn an x-archive-path value into folder pieces.
 * percentDecode turns %XX escapes into raw bytes, and decode also requires the result to be
 * well-formed UTF-8. isSafeSegment judges one piece as a file or folder name, and split breaks
 * decoded text at slashes, allows one to six pieces and names the first unsafe piece. Each helper
 * returns a value with an error string that is empty on success, and the table rows pin the exact
 * messages. The splitting rows decode before they split, which is why encoded slashes act as
 * separators.
 */
#include "shell/archive/archivepath.h"

#include <QTest>

using namespace korvane::archive;

namespace {
// The helpers' messages are compared verbatim, so any change to their wording must be made here as
// well.
const QString invalidEscape = QStringLiteral("invalid percent escape in x-archive-path");
const QString invalidUtf8 = QStringLiteral("x-archive-path is not valid utf-8");
const QString badCount = QStringLiteral("path must have 1 to 6 segments");

QString repeat(const QString &piece, int times)
{
    return piece.repeated(times);
}
} // namespace

class TestArchivePath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void percentDecoding_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("decoded");
        QTest::addColumn<QString>("error");

        QTest::newRow("plain") << QByteArray("Recordings/a.mp4") << QByteArray("Recordings/a.mp4") << QString();
        QTest::newRow("empty") << QByteArray() << QByteArray() << QString();
        QTest::newRow("space") << QByteArray("a%20b") << QByteArray("a b") << QString();
        // Hex digits count in either case, and a decoded byte does not have to be ASCII or valid
        // UTF-8 at this stage.
        QTest::newRow("both cases of hex") << QByteArray("%2f%2F%aB") << QByteArray("//\xab") << QString();
        QTest::newRow("escape is exactly the input") << QByteArray("%41") << QByteArray("A") << QString();
        // A decoded NUL is kept as a byte; the explicit length of 2 is needed because a plain C
        // string would end before it.
        QTest::newRow("nul byte decodes") << QByteArray("a%00") << QByteArray("a\0", 2) << QString();
        // A percent sign with fewer than two bytes after it is kept as literal text rather than
        // reported as an error; the next two rows show the same.
        QTest::newRow("trailing percent kept") << QByteArray("name%") << QByteArray("name%") << QString();
        QTest::newRow("percent before last byte kept") << QByteArray("name%4") << QByteArray("name%4")
                                                       << QString();
        QTest::newRow("lone percent") << QByteArray("%") << QByteArray("%") << QString();
        QTest::newRow("multi-byte") << QByteArray("%E2%82%AC") << QByteArray("\xe2\x82\xac") << QString();
        // Decoding makes a single pass: %25 becomes a percent sign that is not joined with the 41
        // after it.
        QTest::newRow("decoded percent is not decoded again") << QByteArray("%2541") << QByteArray("%41")
                                                              << QString();
        // Once a percent has two bytes after it, both must be hex digits; otherwise the whole
        // input fails, and the value is not checked.
        QTest::newRow("two non-hex") << QByteArray("a%zzb") << QByteArray() << invalidEscape;
        QTest::newRow("second not hex") << QByteArray("%4g") << QByteArray() << invalidEscape;
        QTest::newRow("first not hex") << QByteArray("%g4") << QByteArray() << invalidEscape;
        // A lenient integer parse would accept "+1", so each of the two characters must be a hex
        // digit in its own right.
        QTest::newRow("sign is not a digit") << QByteArray("%+1x") << QByteArray() << invalidEscape;
        // The second percent is not a hex digit, so %% is an error rather than an escaped percent
        // sign.
        QTest::newRow("percent percent") << QByteArray("%%41") << QByteArray() << invalidEscape;
    }

    void percentDecoding()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, decoded);
        QFETCH(QString, error);
        const auto result = archivepath::percentDecode(encoded);
        QCOMPARE(result.error, error);
        // The value is compared only on success, so on failure the helper may leave anything in
        // it.
        if (error.isEmpty())
            QCOMPARE(result.value, decoded);
    }

    void utf8Validation_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QString>("decoded");
        QTest::addColumn<QString>("error");

        QTest::newRow("two-byte") << QByteArray("caf%C3%A9") << QStringLiteral("café") << QString();
        // Bytes that were never escaped pass through the same UTF-8 check, so the raw and the
        // escaped forms give the same text.
        QTest::newRow("raw utf-8 passes through") << QByteArray("caf\xc3\xa9") << QStringLiteral("café")
                                                  << QString();
        QTest::newRow("four-byte") << QByteArray("%F0%9F%98%80") << QStringLiteral("\U0001F600") << QString();
        // A leading byte order mark is not stripped; it stays in the result as U+FEFF.
        QTest::newRow("byte order mark kept") << QByteArray("%EF%BB%BFx") << QStringLiteral("\uFEFFx")
                                              << QString();
        QTest::newRow("highest code point") << QByteArray("%F4%8F%BF%BF") << QStringLiteral("\U0010FFFF")
                                            << QString();
        QTest::newRow("invalid byte") << QByteArray("%FF") << QString() << invalidUtf8;
        QTest::newRow("lone continuation") << QByteArray("a%80") << QString() << invalidUtf8;
        // Overlong forms, surrogates and code points above U+10FFFF are refused, even though their
        // bytes follow the shape of a multi-byte sequence.
        QTest::newRow("overlong slash") << QByteArray("%C0%AF") << QString() << invalidUtf8;
        QTest::newRow("overlong three-byte") << QByteArray("%E0%80%AF") << QString() << invalidUtf8;
        QTest::newRow("surrogate") << QByteArray("%ED%A0%80") << QString() << invalidUtf8;
        QTest::newRow("above U+10FFFF") << QByteArray("%F4%90%80%80") << QString() << invalidUtf8;
        // An incomplete sequence fails whether it ends the input or is followed by another
        // character.
        QTest::newRow("truncated at end") << QByteArray("%E2%82") << QString() << invalidUtf8;
        QTest::newRow("truncated mid-text") << QByteArray("%E2%82x") << QString() << invalidUtf8;
        // Percent decoding fails first, so its message is reported even though the first escape
        // alone would also be invalid UTF-8.
        QTest::newRow("escape error wins") << QByteArray("%FF%zz") << QString() << invalidEscape;
    }

    void utf8Validation()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QString, decoded);
        QFETCH(QString, error);
        const auto result = archivepath::decode(encoded);
        QCOMPARE(result.error, error);
        if (error.isEmpty())
            QCOMPARE(result.value, decoded);
    }

    void segmentRules_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<bool>("safe");

        QTest::newRow("simple") << QStringLiteral("clip.mp4") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false;
        // A name made only of dots is refused at any length, while a single leading dot is
        // allowed.
        QTest::newRow("three dots") << QStringLiteral("...") << false;
        QTest::newRow("leading dot") << QStringLiteral(".hidden") << true;
        // A name may not end in a dot or a space, while the same characters are allowed at the
        // start or inside.
        QTest::newRow("trailing dot") << QStringLiteral("report.") << false;
        QTest::newRow("trailing space") << QStringLiteral("report ") << false;
        QTest::newRow("leading space") << QStringLiteral(" report") << true;
        QTest::newRow("inner dots and spaces") << QStringLiteral("a . b.c") << true;
        QTest::newRow("percent sign") << QStringLiteral("100%") << true;
        // Each reserved character sits between two letters, so the character alone decides the
        // result.
        for (const char *c : {"<", ">", ":", "\"", "\\", "|", "?", "*"})
            QTest::addRow("forbidden %s", c) << (QStringLiteral("a") + QLatin1String(c) + QStringLiteral("b"))
                                             << false;
        // Control characters are refused in both ranges, U+0000 to U+001F with U+007F and U+0080
        // to U+009F; U+00A0, just past them, is allowed.
        QTest::newRow("nul") << QString(QChar(0)) << false;
        QTest::newRow("tab") << QStringLiteral("a\tb") << false;
        QTest::newRow("U+001F") << QStringLiteral("a\u001fb") << false;
        QTest::newRow("U+007F") << QStringLiteral("a\u007fb") << false;
        QTest::newRow("U+0080") << QStringLiteral("a\u0080b") << false;
        QTest::newRow("U+009F") << QStringLiteral("a\u009fb") << false;
        QTest::newRow("U+00A0") << QStringLiteral("a\u00a0b") << true;
        // The limit is 120 UTF-8 bytes, not 120 characters: 60 two-byte, 40 three-byte or 30
        // four-byte characters reach it exactly, and 39 three-byte characters (117 bytes) leave
        // room for 3 one-byte ones but not for 4.
        QTest::newRow("120 one-byte") << repeat(QStringLiteral("a"), 120) << true;
        QTest::newRow("121 one-byte") << repeat(QStringLiteral("a"), 121) << false;
        QTest::newRow("60 two-byte") << repeat(QStringLiteral("é"), 60) << true;
        QTest::newRow("61 two-byte") << repeat(QStringLiteral("é"), 61) << false;
        QTest::newRow("40 three-byte") << repeat(QStringLiteral("€"), 40) << true;
        QTest::newRow("41 three-byte") << repeat(QStringLiteral("€"), 41) << false;
        QTest::newRow("39 three-byte and 3 one-byte") << repeat(QStringLiteral("€"), 39) + QStringLiteral("abc")
                                                      << true;
        QTest::newRow("39 three-byte and 4 one-byte")
            << repeat(QStringLiteral("€"), 39) + QStringLiteral("abcd") << false;
        QTest::newRow("30 four-byte") << repeat(QStringLiteral("\U0001F600"), 30) << true;
        QTest::newRow("30 four-byte and one more") << repeat(QStringLiteral("\U0001F600"), 30) + QStringLiteral("a")
                                                   << false;
    }

    void segmentRules()
    {
        QFETCH(QString, segment);
        QFETCH(bool, safe);
        QCOMPARE(archivepath::isSafeSegment(segment), safe);
        // Every unsafe piece is named in the message, whichever position it is in.
        const auto split = archivepath::split(QStringLiteral("Alice/") + segment + QStringLiteral("/x.png"));
        // Alice and x.png are both safe, so the split fails exactly when the middle segment does,
        // and its message quotes that segment verbatim.
        QCOMPARE(split.ok(), safe);
        if (!safe)
            QCOMPARE(split.error, QStringLiteral("unsafe path segment: ") + segment);
    }

    void splitting_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("error");

        QTest::newRow("one") << QByteArray("a.png") << QStringList{"a.png"} << QString();
        QTest::newRow("six") << QByteArray("a/b/c/d/e/f.png") << QStringList{"a", "b", "c", "d", "e", "f.png"}
                             << QString();
        QTest::newRow("seven") << QByteArray("a/b/c/d/e/f/g.png") << QStringList() << badCount;
        // The piece count is checked before any piece: ".." would be unsafe, yet seven pieces
        // report only the count error.
        QTest::newRow("seven with an unsafe piece") << QByteArray("a/../c/d/e/f/g") << QStringList() << badCount;
        // These headers are decoded before splitting, so %2F becomes a slash and separates pieces
        // just as a literal one does.
        QTest::newRow("encoded slashes split") << QByteArray("Alice%2FPC-7%2Fshot.png")
                                               << QStringList{"Alice", "PC-7", "shot.png"} << QString();
        QTest::newRow("encoded and plain slashes") << QByteArray("a%2fb/c") << QStringList{"a", "b", "c"}
                                                   << QString();
        QTest::newRow("trailing percent kept in piece") << QByteArray("a/b%") << QStringList{"a", "b%"}
                                                        << QString();
        // An empty piece, from a doubled, leading or trailing slash or from an empty header, is
        // reported with nothing after the colon.
        QTest::newRow("double slash") << QByteArray("a//b") << QStringList()
                                      << QStringLiteral("unsafe path segment: ");
        QTest::newRow("encoded double slash") << QByteArray("a%2F%2Fb") << QStringList()
                                              << QStringLiteral("unsafe path segment: ");
        QTest::newRow("empty header") << QByteArray() << QStringList() << QStringLiteral("unsafe path segment: ");
        QTest::newRow("absolute") << QByteArray("/etc/passwd") << QStringList()
                                  << QStringLiteral("unsafe path segment: ");
        QTest::newRow("trailing slash") << QByteArray("a/") << QStringList()
                                        << QStringLiteral("unsafe path segment: ");
        // The escaped dots decode first, so split receives ".." and rejects it as a piece.
        QTest::newRow("parent escape") << QByteArray("a/%2E%2E/b") << QStringList()
                                       << QStringLiteral("unsafe path segment: ..");
        // Only the first unsafe piece is named; "y." also ends in a dot but is not reported.
        QTest::newRow("first bad piece named") << QByteArray("x/bad.|/y.") << QStringList()
                                               << QStringLiteral("unsafe path segment: bad.|");
        // A backslash does not separate pieces, so the whole text stays one piece, which the
        // reserved backslash makes unsafe.
        QTest::newRow("encoded backslash") << QByteArray("a%5C..%5Cb") << QStringList()
                                           << QStringLiteral("unsafe path segment: a\\..\\b");
        // The NUL survives decoding and appears raw inside the message.
        QTest::newRow("encoded nul") << QByteArray("a%00b") << QStringList()
                                     << QStringLiteral("unsafe path segment: a") + QChar(0) + QStringLiteral("b");
    }

    void splitting()
    {
        QFETCH(QByteArray, header);
        QFETCH(QStringList, pieces);
        QFETCH(QString, error);
        const auto decoded = archivepath::decode(header);
        // Every header in this table must decode cleanly, so a failure here means a broken row,
        // not a split result.
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        const auto split = archivepath::split(decoded.value);
        QCOMPARE(split.error, error);
        // The pieces are compared in every row, so a failed split must also leave the list empty.
        QCOMPARE(split.value, pieces);
    }
};

QTEST_GUILESS_MAIN(TestArchivePath)
#include "tst_archivepath.moc"
