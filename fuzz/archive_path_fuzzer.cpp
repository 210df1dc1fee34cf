// Feeds arbitrary x-archive-path header values through the decoder and the segment rules, and checks
// that whatever is accepted really obeys the rules, independently restated here.

#include "fuzz/fuzzcheck.h"
#include "shell/archive/archivepath.h"

#include <QStringDecoder>

#include <cstdint>

using namespace korvane::archive;

namespace {

bool obeysSegmentRules(const QString &piece)
{
    const qsizetype bytes = piece.toUtf8().size();
    if (bytes < 1 || bytes > 120 || piece == QLatin1String(".") || piece == QLatin1String(".."))
        return false;
    if (piece.endsWith(u' ') || piece.endsWith(u'.'))
        return false;
    for (const QChar c : piece) {
        const char16_t u = c.unicode();
        if (QStringView(u"<>:\"\\|?*").contains(c) || u < 0x20 || (u >= 0x7f && u <= 0x9f))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));

    const auto bytes = archivepath::percentDecode(input);
    if (!bytes.ok()) {
        FUZZ_CHECK(input.contains('%'));
        FUZZ_CHECK(!archivepath::decode(input).ok());
        return 0;
    }
    FUZZ_CHECK(bytes.value.size() <= input.size());
    if (!input.contains('%'))
        FUZZ_CHECK(bytes.value == input);

    // Our validator and Qt's strict decoder must agree on what is UTF-8.
    QStringDecoder qtDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                        QStringDecoder::Flag::ConvertInitialBom);
    const QString viaQt = qtDecoder(bytes.value);
    const bool valid = archivepath::isValidUtf8(bytes.value);
    FUZZ_CHECK(valid == !qtDecoder.hasError());

    const auto text = archivepath::decode(input);
    FUZZ_CHECK(text.ok() == valid);
    if (!text.ok())
        return 0;
    FUZZ_CHECK(text.value == viaQt);
    FUZZ_CHECK(text.value.toUtf8() == bytes.value);

    // The first rule broken decides the message: the count, then each piece in order.
    const QStringList pieces = text.value.split(u'/');
    QString expectedError;
    if (pieces.size() > 6) {
        expectedError = QStringLiteral("path must have 1 to 6 segments");
    } else {
        for (const QString &piece : pieces) {
            if (!obeysSegmentRules(piece)) {
                expectedError = QStringLiteral("unsafe path segment: ") + piece;
                break;
            }
        }
    }
    const auto split = archivepath::split(text.value);
    FUZZ_CHECK(split.error == expectedError);
    if (split.ok())
        FUZZ_CHECK(split.value == pieces);
    return 0;
}
