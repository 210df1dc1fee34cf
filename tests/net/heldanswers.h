#pragma once

#include "console/net/serversettings.h"
#include "tests/net/scriptedserver.h"

#include <QPointer>
#include <QTest>

namespace korvane::test {

/// A loopback server that holds every request until the test answers it, in any order: for answers
/// that arrive late, out of order, or after the asker moved on.
struct HeldAnswers {
    ScriptedServer server;
    QList<QPointer<QTcpSocket>> waiting;
    QList<QByteArray> bodies;

    HeldAnswers()
    {
        server.setHandler([this](const QHttpServerRequest &request, QTcpSocket *socket) {
            waiting.append(socket);
            bodies.append(request.body());
        });
    }
    void answer(int index, int status, const QByteArray &body = {})
    {
        QVERIFY(index < waiting.size() && waiting[index]);
        ScriptedServer::respond(waiting[index], status, body);
    }
    ServerSettings settings() const { return *ServerSettings::fromUrl(server.base()).settings; }
};

} // namespace korvane::test
