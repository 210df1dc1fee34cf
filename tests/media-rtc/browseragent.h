#pragma once

// Debian's headless Chromium as a browser-grade agent: it opens browser-agent.html, which answers the
// console's offers with its fake camera and microphone, and talks to a WebSocket relay on loopback.
// Used by the interop test and the ramp benchmark, inside a private network namespace.

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

namespace korvane::test {

// The relay between the test and the page: one browser connection, JSON messages both ways.
class BrowserRelay : public QObject
{
    Q_OBJECT
public:
    BrowserRelay()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QWebSocketServer::newConnection, this, [this] {
            page = server.nextPendingConnection();
            connect(page, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
                const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
                const QString type = message.value(QStringLiteral("type")).toString();
                if (type == QLatin1String("log"))
                    qInfo().noquote() << "agent page:" << message.value(QStringLiteral("text")).toString();
                else if (type == QLatin1String("ready"))
                    ready = true;
                else
                    Q_EMIT received(type, message);
            });
        });
    }
    void send(const QJsonObject &message)
    {
        if (page)
            page->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

    QWebSocketServer server{QStringLiteral("relay"), QWebSocketServer::NonSecureMode};
    QPointer<QWebSocket> page;
    bool ready = false;

Q_SIGNALS:
    void received(const QString &type, const QJsonObject &message);
};


/// Starts the browser on the page; nothing in it reaches out (no background services, no component
/// updates, no sync or metrics), and the namespace has only loopback anyway.
inline bool startBrowserAgent(QProcess &browser, const QString &chromium, const QString &profile, const QString &page,
                              quint16 relayPort)
{
    browser.setProgram(chromium);
    browser.setArguments({
        QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
        QStringLiteral("--use-fake-ui-for-media-stream"), QStringLiteral("--use-fake-device-for-media-stream"),
        QStringLiteral("--allow-loopback-in-peer-connection"),
        QStringLiteral("--autoplay-policy=no-user-gesture-required"),
        QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-default-apps"), QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-extensions"), QStringLiteral("--disable-domain-reliability"),
        QStringLiteral("--disable-client-side-phishing-detection"), QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"), QStringLiteral("--metrics-recording-only"),
        QStringLiteral("--disable-features=MediaRouter,OptimizationHints,Translate"),
        QStringLiteral("--user-data-dir=") + profile,
        QUrl::fromLocalFile(page).toString() + QStringLiteral("?ws=%1").arg(relayPort)});
    browser.setStandardOutputFile(QProcess::nullDevice());
    if (!qEnvironmentVariableIsSet("KORVANE_BROWSER_LOG"))
        browser.setStandardErrorFile(QProcess::nullDevice());
    browser.start();
    return browser.waitForStarted(10000);
}

inline void stopBrowserAgent(QProcess &browser)
{
    browser.terminate();
    if (!browser.waitForFinished(5000))
        browser.kill();
    browser.waitForFinished(5000);
}

} // namespace korvane::test
