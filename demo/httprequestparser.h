#pragma once

#include "demo/httpmessage.h"

namespace korvane::demo {

// The head of one HTTP/1.1 request (request line and headers) read from the front of a buffer. Pure, so
// that it can be tested and fuzzed without sockets.
struct RequestHead {
    enum class State { Incomplete, Complete, Malformed };
    State state = State::Incomplete;
    HttpRequest request;     // everything but the body
    qsizetype headBytes = 0; // up to and including the blank line
    qsizetype bodyBytes = 0; // from Content-Length
    bool upgrade = false;    // a GET asking for a WebSocket
    bool closeAfter = false; // the client does not keep the connection
    int errorStatus = 0;     // for Malformed: the status to answer with
    QString error;
};

RequestHead parseRequestHead(const QByteArray &buffer);

} // namespace korvane::demo
