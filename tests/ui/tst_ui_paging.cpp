/*
 * Table checks of the paging helpers: the page buttons with their gaps, the page count for a total
 * and a page size, and the summary line under a paged table. spelled turns a button list into one
 * readable string, so each row states its expected buttons as text. Summary counts are grouped by
 * the locale each row passes.
 */
#include "console/ui/paging.h"

#include <QStringList>
#include <QTest>

using namespace korvane;

namespace {

/// "1 … 4 5 6 … 10" reads better in a table than a list of numbers.
QString spelled(const QList<int> &buttons)
{
    QStringList words;
    for (int page : buttons)
        words << (page == paging::Gap ? QStringLiteral("…") : QString::number(page));
    return words.join(QLatin1Char(' '));
}

const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale German(QLocale::German, QLocale::Germany);

} // namespace

class TestPaging : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With up to seven pages every page shows. Beyond that, the first and last pages always show,
    // and around them go pages 1 to 4 near the start, the last four near the end, and otherwise
    // the current page with one neighbour on each side. Each skipped run becomes a gap, even a run
    // of one page, as in 1 … 3 4 5 … 8. The current page is clamped first, so 0 acts as page 1 and
    // 99 of 10 as page 10.
    void pageButtons_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("buttons");
        QTest::newRow("no pages") << 1 << 0 << "";
        QTest::newRow("one page") << 1 << 1 << "1";
        QTest::newRow("7 pages, first") << 1 << 7 << "1 2 3 4 5 6 7";
        QTest::newRow("7 pages, middle") << 4 << 7 << "1 2 3 4 5 6 7";
        QTest::newRow("7 pages, last") << 7 << 7 << "1 2 3 4 5 6 7";
        QTest::newRow("8 pages, 1") << 1 << 8 << "1 2 3 4 … 8";
        QTest::newRow("8 pages, 3") << 3 << 8 << "1 2 3 4 … 8";
        QTest::newRow("8 pages, 4") << 4 << 8 << "1 … 3 4 5 … 8";
        QTest::newRow("8 pages, 5") << 5 << 8 << "1 … 4 5 6 … 8";
        QTest::newRow("8 pages, 6") << 6 << 8 << "1 … 5 6 7 8";
        QTest::newRow("8 pages, 8") << 8 << 8 << "1 … 5 6 7 8";
        QTest::newRow("10 pages, 1") << 1 << 10 << "1 2 3 4 … 10";
        QTest::newRow("10 pages, 2") << 2 << 10 << "1 2 3 4 … 10";
        QTest::newRow("10 pages, 3") << 3 << 10 << "1 2 3 4 … 10";
        QTest::newRow("10 pages, 4") << 4 << 10 << "1 … 3 4 5 … 10";
        QTest::newRow("10 pages, 5") << 5 << 10 << "1 … 4 5 6 … 10";
        QTest::newRow("10 pages, 7") << 7 << 10 << "1 … 6 7 8 … 10";
        QTest::newRow("10 pages, 8") << 8 << 10 << "1 … 7 8 9 10";
        QTest::newRow("10 pages, 9") << 9 << 10 << "1 … 7 8 9 10";
        QTest::newRow("10 pages, 10") << 10 << 10 << "1 … 7 8 9 10";
        QTest::newRow("50 pages, 1") << 1 << 50 << "1 2 3 4 … 50";
        QTest::newRow("50 pages, 4") << 4 << 50 << "1 … 3 4 5 … 50";
        QTest::newRow("50 pages, 25") << 25 << 50 << "1 … 24 25 26 … 50";
        QTest::newRow("50 pages, 47") << 47 << 50 << "1 … 46 47 48 … 50";
        QTest::newRow("50 pages, 48") << 48 << 50 << "1 … 47 48 49 50";
        QTest::newRow("50 pages, 50") << 50 << 50 << "1 … 47 48 49 50";
        QTest::newRow("before the first page") << 0 << 10 << "1 2 3 4 … 10";
        QTest::newRow("past the last page") << 99 << 10 << "1 … 7 8 9 10";
    }

    void pageButtons()
    {
        QFETCH(int, current);
        QFETCH(int, pages);
        QFETCH(QString, buttons);
        QCOMPARE(spelled(paging::pageButtons(current, pages)), buttons);
    }

    // The count is total over page size, rounded up and never below 1: 101 items at 25 a page
    // gives 5. A non-positive total or page size gives one page.
    void pageCount_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("pages");
        QTest::newRow("nothing") << qint64(0) << 25 << 1;
        QTest::newRow("one item") << qint64(1) << 25 << 1;
        QTest::newRow("exactly one page") << qint64(25) << 25 << 1;
        QTest::newRow("one more") << qint64(26) << 25 << 2;
        QTest::newRow("exact pages") << qint64(100) << 25 << 4;
        QTest::newRow("partial last page") << qint64(101) << 25 << 5;
        QTest::newRow("negative total") << qint64(-5) << 25 << 1;
        QTest::newRow("no page size") << qint64(30) << 0 << 1;
    }

    void pageCount()
    {
        QFETCH(qint64, total);
        QFETCH(int, pageSize);
        QFETCH(int, pages);
        QCOMPARE(paging::pageCount(total, pageSize), pages);
    }

    // The line shows the item range on the clamped page, the grouped total and the page position.
    // Page 9 of 120 items at 25 a page clamps to page 5 and shows 101–120. No items show 0–0, and
    // a page size of 0 puts everything on one page, 1–30.
    void summary_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("first page") << 1 << 25 << qint64(120) << English
                                    << "1–25 of 120 screenshots · page 1 of 5";
        QTest::newRow("short last page")
            << 5 << 25 << qint64(120) << English << "101–120 of 120 screenshots · page 5 of 5";
        QTest::newRow("grouped counts")
            << 2 << 50 << qint64(12345) << English << "51–100 of 12,345 screenshots · page 2 of 247";
        QTest::newRow("German grouping")
            << 1 << 1000 << qint64(12345) << German << "1–1.000 of 12.345 screenshots · page 1 of 13";
        QTest::newRow("page past the end")
            << 9 << 25 << qint64(120) << English << "101–120 of 120 screenshots · page 5 of 5";
        QTest::newRow("page before the start")
            << 0 << 25 << qint64(120) << English << "1–25 of 120 screenshots · page 1 of 5";
        QTest::newRow("nothing listed")
            << 1 << 25 << qint64(0) << English << "0–0 of 0 screenshots · page 1 of 1";
        QTest::newRow("no page size")
            << 1 << 0 << qint64(30) << English << "1–30 of 30 screenshots · page 1 of 1";
    }

    void summary()
    {
        QFETCH(int, page);
        QFETCH(int, pageSize);
        QFETCH(qint64, total);
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QCOMPARE(paging::summary(page, pageSize, total, QStringLiteral("screenshots"), locale), text);
    }

    // The noun is placed as given, so a %1 inside it is never filled by a later argument.
    void nounIsInsertedLiterally()
    {
        QCOMPARE(paging::summary(1, 10, 3, QStringLiteral("%1 items"), English),
                 QStringLiteral("1–3 of 3 %1 items · page 1 of 1"));
    }
};

QTEST_GUILESS_MAIN(TestPaging)
#include "tst_ui_paging.moc"
