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

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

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

double medianMs(int rounds, const std::function<void()> &work)
{
    QList<double> times;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        work();
        times << double(clock.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int lines = 10000;
    int rounds = 15;
    if (const qsizetype i = app.arguments().indexOf(QStringLiteral("--lines")); i > 0)
        lines = app.arguments().value(i + 1).toInt();
    if (const qsizetype i = app.arguments().indexOf(QStringLiteral("--rounds")); i > 0)
        rounds = app.arguments().value(i + 1).toInt();

    const QString text = listText(lines);

    const double baseline = medianMs(rounds, [&text] {
        qsizetype total = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            total += line.trimmed().toLower().size();
        sink = total;
    });

    const double check = medianMs(rounds, [&text] {
        const QList<DomainFinding> findings = checkDomains(parseList(text, false));
        sink = findings.size();
    });

    WebFilterPolicy record;
    record.blockedDomains = parseList(text, false);
    record.enforcementMode = QStringLiteral("Enforce");
    WebFilterEditor editor;
    editor.adopt(record);
    const QString field = QStringLiteral("blockedDomains");
    const QString typedA = text + QStringLiteral("\nexample.co");
    const QString typedB = text + QStringLiteral("\nexample.com");
    bool flip = false;
    const double keystroke = medianMs(rounds, [&] {
        editor.setText(field, (flip = !flip) ? typedA : typedB);
        // What the panel's bindings read after the change.
        sink = editor.findings().size() + editor.counts().size() + editor.canSave() + editor.dirty() +
               editor.missingUncoveredSites().size();
    });

    std::printf("lines: %d, rounds: %d (medians)\n", lines, rounds);
    std::printf("baseline split+trim+lower: %8.3f ms\n", baseline);
    std::printf("check the list:            %8.3f ms  ratio %.2f (goal <= 3)\n", check, check / baseline);
    std::printf("one keystroke:             %8.3f ms  ratio %.2f (goal <= 3)\n", keystroke, keystroke / baseline);
    return 0;
}
