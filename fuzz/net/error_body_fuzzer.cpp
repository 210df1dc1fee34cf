// Feeds arbitrary bodies to the error readers and checks their contract: they never fail, the status
// is kept, and the fallback is used whenever the body is not a JSON object with the member.

#include "console/net/errorbody.h"
#include "fuzz/fuzzcheck.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ApiResponse response;
    response.status = size > 0 ? 400 + data[0] % 200 : 0;
    response.body = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString fallback = QStringLiteral("\x01fallback");

    const QString shown = readErrorMessage(response, fallback);
    const ApiError error = toApiError(response, fallback);
    FUZZ_CHECK(error.status == response.status);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        FUZZ_CHECK(shown == fallback);
        FUZZ_CHECK(error.message == fallback);
        FUZZ_CHECK(!error.code);
        return 0;
    }
    const QJsonObject body = document.object();
    const QJsonValue message = body.value(QLatin1String("message"));
    FUZZ_CHECK(error.message == (message.isString() ? message.toString() : fallback));
    if (message.isString())
        FUZZ_CHECK(shown == message.toString());
    const QJsonValue code = body.value(QLatin1String("code"));
    FUZZ_CHECK(error.code.has_value() == code.isString());
    return 0;
}
