// Feeds arbitrary bytes to the hub record decoder, the handshake reader and the event-stream splitter,
// and checks what they promise: no crash, no record past the size limit, progress only over complete
// records, and every decoded message surviving an encode/decode round trip unchanged (compared as encoded).

#include "console/net/hubprotocol.h"
#include "console/net/sseparser.h"
#include "fuzz/fuzzcheck.h"

#include <cstdint>

using namespace korvane;

namespace {

constexpr qsizetype Limit = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const hub::DecodeResult decoded = hub::decode(bytes, Limit);
    FUZZ_CHECK(decoded.consumed >= 0 && decoded.consumed <= bytes.size());
    FUZZ_CHECK(decoded.consumed == 0 || bytes.at(decoded.consumed - 1) == hub::RecordSeparator);
    if (decoded.ok()) {
        // Whatever is left is an unfinished record within the limit.
        const QByteArrayView rest = bytes.sliced(decoded.consumed);
        FUZZ_CHECK(!rest.contains(hub::RecordSeparator));
        FUZZ_CHECK(rest.size() <= Limit);
    }
    for (const hub::Message &message : decoded.messages) {
        const QByteArray again = hub::encode(message);
        const hub::DecodeResult round = hub::decode(again, again.size());
        FUZZ_CHECK(round.ok());
        FUZZ_CHECK(round.messages.size() == 1);
        FUZZ_CHECK(hub::encode(round.messages.first()) == again);
    }

    const hub::HandshakeResult handshake = hub::parseHandshakeResponse(bytes, Limit);
    FUZZ_CHECK(handshake.consumed >= 0 && handshake.consumed <= bytes.size());
    FUZZ_CHECK(!handshake.complete || handshake.consumed > 0);

    // The same bytes as an event stream, in two pieces split at a byte the input chooses.
    hub::SseParser parser(Limit);
    QString error;
    const qsizetype cut = bytes.isEmpty() ? 0 : qsizetype(data[0]) % (bytes.size() + 1);
    QList<QByteArray> events = parser.feed(bytes.first(cut), &error);
    if (error.isEmpty())
        events += parser.feed(bytes.sliced(cut), &error);
    for (const QByteArray &event : events)
        FUZZ_CHECK(event.size() <= Limit);
    return 0;
}
