// Feeds arbitrary text to the token claim reader as a whole token and as the payload of an otherwise
// well-formed token, and checks that whatever role or subject comes back is really text in the payload.

#include "console/net/tokenclaims.h"
#include "fuzz/fuzzcheck.h"

#include <QJsonArray>

#include <cstdint>

using namespace korvane;

namespace {

void check(const QString &token)
{
    const auto payload = tokenclaims::payload(token);
    const auto role = tokenclaims::role(token);
    const auto subject = tokenclaims::subject(token);
    if (!payload) {
        FUZZ_CHECK(!role && !subject);
        return;
    }
    if (role) {
        const QJsonValue direct = payload->value(QLatin1String("role"));
        const bool fromDirect = direct.isString()
                                    ? direct.toString() == *role
                                    : direct.isArray() && direct.toArray().first().toString() == *role;
        const bool fromUri =
            !payload->value(QLatin1String("http://schemas.microsoft.com/ws/2008/06/identity/claims/role"))
                 .isUndefined();
        FUZZ_CHECK(fromDirect || fromUri);
    }
    if (subject)
        FUZZ_CHECK(payload->contains(QLatin1String("sub")) || payload->contains(QLatin1String("nameid")) ||
                   payload->contains(QLatin1String(
                       "http://schemas.xmlsoap.org/ws/2005/05/identity/claims/nameidentifier")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(QString::fromUtf8(bytes));
    const QByteArray encoded = bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    check(QString::fromLatin1("eyJhbGciOiJub25lIn0." + encoded + ".sig"));
    return 0;
}
