// A denylist of N domains (default 100,000) against the demo server in process, over loopback:
//   - "Import" until the re-read list is sorted in the model, as a ratio against the same post and
//     fetch with a bare QNetworkAccessManager and QJsonDocument (goal: at most 1.5);
//   - one filter keystroke over the whole list, as a ratio against a plain `contains` loop over the
//     same domains (goal: at most 3).
// Each run starts from an emptied list.
//
//   list_bench [--domains N] [--rounds R]
#include "console/dnsfilter/dnslistmodel.h"
#include "console/ui/actionrunner.h"
#include "demo/dnsfilter/dnsfilterarea.h"
#include "tests/integration/demofixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>

using namespace korvane;

namespace {

// Builds the import text, one domain per line; for example i = 100 gives "host-100.example-3.com",
// since 100 % 97 = 3. The reserve of 24 characters per line is only an estimate, and longer lines
// just grow the string.
QString domains(int count)
{
    QString text;
    text.reserve(count * 24);
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("host-%1.example-%2.com\n").arg(i).arg(i % 97);
    return text;
}

// Checking isFinished() before exec() keeps the loop from waiting on a reply that has already
// emitted finished. The body is read out before the reply is scheduled for deletion.
QByteArray waitBody(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// The baseline: the same import post and list fetch, parsed into a document and nothing more.
double bareMs(const QString &base, const QByteArray &token, const QByteArray &importBody, int expected)
{
    QNetworkAccessManager network;
    // The import post and the list fetch both carry the same bearer token, client header and JSON
    // content type.
    const auto request = [&](const QString &path) {
        QNetworkRequest r(QUrl(base + path));
        r.setRawHeader("Authorization", "Bearer " + token);
        r.setRawHeader(ApiClient::ClientHeader, ApiClient::ClientName);
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        return r;
    };
    // The timed span covers the post, the fetch and the JSON parse. The entry count check comes
    // after it.
    QElapsedTimer clock;
    clock.start();
    waitBody(network.post(request(QStringLiteral("/api/korvanedns/lists/deny/import")), importBody));
    const QJsonArray list = QJsonDocument::fromJson(waitBody(network.get(request(QStringLiteral("/api/korvanedns/lists/deny"))))).array();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    // A short list is only reported on stderr, and its time still counts toward the median.
    if (list.size() < expected)
        std::fprintf(stderr, "bare fetch saw %lld entries\n", static_cast<long long>(list.size()));
    return ms;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("domains"), QStringLiteral("Domains in the list."), QStringLiteral("n"), QStringLiteral("100000")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds of each measure."), QStringLiteral("n"), QStringLiteral("3")});
    parser.process(app);
    const int count = parser.value(QStringLiteral("domains")).toInt();
    // Rounds are clamped to at least one, so the median never sees an empty list.
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    test::DemoFixture demo;
    std::unique_ptr<ApiClient> api = demo.client();
    if (!test::DemoFixture::signIn(*api, demo.settings.superAdministrator))
        return 1;
    // The demo server's in-process denylist, cleared directly before each measure so that both the
    // bare import and the model import start from an empty list.
    auto &deny = demo.server->area<demo::DnsFilterArea>()->state().deny;
    const QString text = domains(count);
    const QByteArray importBody = QJsonDocument(QJsonObject{{QStringLiteral("text"), text}}).toJson(QJsonDocument::Compact);

    QList<double> bare, ours, plainFilter, modelFilter;
    for (int round = 0; round < rounds; ++round) {
        deny.clear();
        bare << bareMs(demo.server->baseUrl(), api->accessToken().value_or(QString()).toUtf8(), importBody, count);

        deny.clear();
        // A fresh runner and model each round, so no rows from the previous round carry over.
        ActionRunner runner;
        runner.setApi(api.get());
        dnsfilter::DnsListModel model;
        model.setApi(api.get());
        model.setRunner(&runner);
        QElapsedTimer clock;
        clock.start();
        model.importText(text, {});
        // Turns the event loop in 5 ms slices until the model holds every domain and has stopped
        // loading. After 300 s the program gives up with exit code 2.
        while (model.total() < count || model.loading()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (clock.elapsed() > 300000)
                return 2;
        }
        ours << double(clock.nsecsElapsed()) / 1e6;

        // One keystroke: "host-4" narrows the whole list.
        QStringList plain;
        // Rebuilds the same strings as domains() by row index, outside the timed span, so only the
        // contains loop below is measured.
        plain.reserve(count);
        for (int row = 0; row < model.total(); ++row)
            plain << QStringLiteral("host-%1.example-%2.com").arg(row).arg(row % 97);
        clock.restart();
        int hits = 0;
        for (const QString &d : plain)
            hits += d.contains(QStringLiteral("host-4"));
        plainFilter << double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        // The keystroke is timed as one synchronous call. The resulting row count is then checked
        // against the plain loop's hits, and a mismatch is only printed.
        model.setFilterText(QStringLiteral("host-4"));
        modelFilter << double(clock.nsecsElapsed()) / 1e6;
        if (model.rowCount() != hits)
            std::fprintf(stderr, "filter mismatch: %d vs %d\n", model.rowCount(), hits);
    }
    // A ratio of medians. With an even number of rounds, median() takes the upper of the two
    // middle values.
    const double importRatio = median(ours) / median(bare);
    const double filterRatio = median(modelFilter) / median(plainFilter);
    std::printf("domains %d, rounds %d\n", count, rounds);
    std::printf("import to sorted table: %.1f ms, bare post+fetch: %.1f ms, ratio %.2f (goal <= 1.5)\n", median(ours),
                median(bare), importRatio);
    std::printf("filter keystroke: %.2f ms, plain contains loop: %.2f ms, ratio %.2f (goal <= 3)\n", median(modelFilter),
                median(plainFilter), filterRatio);
    // Exits 0 whether or not either goal was met.
    return 0;
}
