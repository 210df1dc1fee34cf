// Checking a long website list, as the filter panels do on every edit:
//   - parsing and checking a list of N lines (domain rules and the typo check), and
//   - one keystroke in the global panel's blocked list (parse, check, compare with the loaded record,
//     and the reads the view makes after it),
// each as a ratio against a plain split, trim and lower-case of the same text, measured in the same run
// (goal: at most 3).
//
//   filter_bench [--lines N] [--rounds R]
#include "console/policies/filterrules.h"
#include "console/policies/webfiltereditor.h"
#include "bench/benchreport.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

using namespace korvane::policies;

namespace {

// Realistic entries: plain domains, subdomains, full addresses, a few typos and mistakes.
QString listText(int lines)
{
    static const char *const words[] = {"news", "shop", "video", "games", "music", "chat", "mail", "cloud", "social", "forum"};
    static const char *const endings[] = {".com", ".net", ".org", ".io", ".co.uk"};
    QStringList out;
    out.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        const QString domain = QStringLiteral("%1%2%3").arg(QLatin1String(words[i % 10])).arg(i).arg(QLatin1String(endings[i % 5]));
        switch (i % 20) {
        case 0: out << QStringLiteral("https://") + domain + QStringLiteral("/path"); break;
        case 1: out << QStringLiteral("  www.") + domain + QStringLiteral("  "); break;
        case 2: out << QStringLiteral("youtubee.com"); break;
        case 3: out << QStringLiteral("Bad Entry %1").arg(i); break;
        default: out << domain;
        }
    }
    return out.join(QLatin1Char('\n'));
}

volatile qsizetype sink = 0;

// The thread's processor time, not the wall clock: on a busy machine a round that loses the processor
// for a time slice would otherwise count the other programs' work.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double elapsedMs(const std::function<void()> &work)
{
    const double start = threadMs();
    work();
    return threadMs() - start;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int lines = 10000;
    int rounds = 31;
    if (const qsizetype i = app.arguments().indexOf(QStringLiteral("--lines")); i > 0)
        lines = app.arguments().value(i + 1).toInt();
    if (const qsizetype i = app.arguments().indexOf(QStringLiteral("--rounds")); i > 0)
        rounds = app.arguments().value(i + 1).toInt();

    const QString text = listText(lines);

    const auto plain = [&text] {
        qsizetype total = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            total += line.trimmed().toLower().size();
        sink = total;
    };
    const auto checkAll = [&text] {
        const QList<DomainFinding> findings = checkDomains(parseList(text, false));
        sink = findings.size();
    };

    WebFilterPolicy record;
    record.blockedDomains = parseList(text, false);
    record.enforcementMode = QStringLiteral("Enforce");
    WebFilterEditor editor;
    editor.adopt(record);
    const QString field = QStringLiteral("blockedDomains");
    const QString typedA = text + QStringLiteral("\nexample.co");
    const QString typedB = text + QStringLiteral("\nexample.com");
    bool flip = false;
    const auto keystroke = [&] {
        editor.setText(field, (flip = !flip) ? typedA : typedB);
        // What the panel's bindings read after the change.
        sink = editor.blockedFindings()->count() + editor.allowedFindings()->count() + editor.counts().size() +
               editor.texts().size() + editor.canSave() + editor.dirty() + editor.missingUncoveredSites().size();
    };

    // Rounds interleave the three, so that what the machine does meanwhile touches all of them alike.
    QList<double> baselines, checks, keystrokes;
    for (int r = 0; r < rounds; ++r) {
        baselines << elapsedMs(plain);
        checks << elapsedMs(checkAll);
        keystrokes << elapsedMs(keystroke);
    }
    const double baseline = median(baselines);
    const double check = median(checks);
    const double keystrokeMs = median(keystrokes);

    std::printf("lines: %d, rounds: %d (medians of the thread's processor time)\n", lines, rounds);
    std::printf("baseline split+trim+lower: %8.3f ms\n", baseline);
    std::printf("check the list:            %8.3f ms  ratio %.2f (goal <= 3)\n", check, check / baseline);
    std::printf("one keystroke:             %8.3f ms  ratio %.2f (goal <= 3)\n", keystrokeMs, keystrokeMs / baseline);
    using korvane::bench::formatNumber;
    const std::string base = formatNumber(baseline, 3) + " ms";
    korvane::bench::reportRow("filter_bench check " + std::to_string(lines) + " lines", formatNumber(check, 3) + " ms",
                              base, formatNumber(check / baseline, 2), "<= 3x", check / baseline <= 3);
    korvane::bench::reportRow("filter_bench one keystroke", formatNumber(keystrokeMs, 3) + " ms", base,
                              formatNumber(keystrokeMs / baseline, 2), "<= 3x", keystrokeMs / baseline <= 3);
    return 0;
}
