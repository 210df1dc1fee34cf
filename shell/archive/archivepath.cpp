/*
 * Turns an x-archive-path header value into vetted path segments. decode percent-decodes the
 * bytes, requires well-formed UTF-8 and converts them to a QString. split then breaks that text at
 * each slash and checks every piece with isSafeSegment. Each step reports through a Checked value
 * whose non-empty error stops the chain at the first problem, so callers run decode, test ok(),
 * then split.
 */
#include "shell/archive/archivepath.h"

#include <QStringDecoder>

namespace korvane::archive::archivepath {

namespace {

// Maps one ASCII hex digit of either case to 0–15; any other byte gives -1, which percentDecode
// treats as a bad escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Refuses characters some file systems reject in names, plus C0 controls, DEL and the C1 range
// 0x7f–0x9f; other non-ASCII characters pass.
bool isForbidden(char16_t c)
{
    switch (c) {
    case u'<': case u'>': case u':': case u'"': case u'\\': case u'|': case u'?': case u'*':
        return true;
    default:
        return c < 0x20 || (c >= 0x7f && c <= 0x9f);
    }
}

} // namespace

Checked<QByteArray> percentDecode(QByteArrayView encoded)
{
    Checked<QByteArray> out;
    out.value.reserve(encoded.size());
    const qsizetype n = encoded.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = encoded[i];
        // A '%' with fewer than two bytes after it is copied literally: for "ab%4" (n = 4, i = 2),
        // 2 + 2 >= 4, so "%4" is kept.
        if (c != '%' || i + 2 >= n) {
            out.value.append(c);
            continue;
        }
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        // The partial output is discarded, so a failed result always carries an empty value.
        if (high < 0 || low < 0) {
            out.value.clear();
            out.error = QStringLiteral("invalid percent escape in x-archive-path");
            return out;
        }
        // For "%2F", high = 2 and low = 15 give byte 47, '/', which split later treats as a
        // separator.
        out.value.append(char(high * 16 + low));
        i += 2;
    }
    return out;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        // The smallest and largest allowed second byte rule out overlong forms, surrogates and
        // anything above U+10FFFF.
        unsigned char lo = 0x80, hi = 0xbf;
        // Lead bytes 0xc0, 0xc1 and 0xf5 and above fall to the else branch and are refused.
        if (b >= 0xc2 && b <= 0xdf) {
            extra = 1;
        } else if (b >= 0xe0 && b <= 0xef) {
            extra = 2;
            // E0 80 80 would be an overlong U+0000; ED A0 80 would be the surrogate U+D800.
            if (b == 0xe0)
                lo = 0xa0;
            else if (b == 0xed)
                hi = 0x9f;
        } else if (b >= 0xf0 && b <= 0xf4) {
            extra = 3;
            if (b == 0xf0)
                lo = 0x90;
            else if (b == 0xf4)
                hi = 0x8f;
        } else {
            return false;
        }
        // A sequence cut off by the end of the data fails here, before any byte past n is read.
        if (n - i <= extra)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k) {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

Checked<QString> decode(QByteArrayView headerValue)
{
    Checked<QString> out;
    const Checked<QByteArray> bytes = percentDecode(headerValue);
    if (!bytes.ok()) {
        out.error = bytes.error;
        return out;
    }
    if (!isValidUtf8(bytes.value)) {
        out.error = QStringLiteral("x-archive-path is not valid utf-8");
        return out;
    }
    // QString::fromUtf8 would drop a leading byte order mark; the path must keep every character.
    QStringDecoder toText(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    out.value = toText(bytes.value);
    return out;
}

bool isSafeSegment(QStringView segment)
{
    if (segment.isEmpty() || segment == u"." || segment == u"..")
        return false;
    // Windows drops trailing spaces and dots from names, so such a segment would not name what it
    // says.
    if (segment.back() == u' ' || segment.back() == u'.')
        return false;
    for (QChar c : segment) {
        if (isForbidden(c.unicode()))
            return false;
    }
    // Cheap upper bound first: a UTF-16 unit never takes more than three UTF-8 bytes.
    if (segment.size() * 3 <= maxSegmentBytes)
        return true;
    // 40 units can take at most 120 bytes and pass unencoded; 41 CJK characters encode to 123
    // bytes and fail here.
    return segment.toUtf8().size() <= maxSegmentBytes;
}

Checked<QStringList> split(const QString &relativePath)
{
    Checked<QStringList> out;
    // QString::split always yields at least one piece, so only the upper bound needs a check.
    const QStringList pieces = relativePath.split(u'/');
    // Empty pieces are kept, so "a//b" or a leading "/" yields an empty segment that isSafeSegment
    // rejects.
    if (pieces.size() > maxSegments) {
        out.error = QStringLiteral("path must have 1 to 6 segments");
        return out;
    }
    for (const QString &piece : pieces) {
        if (!isSafeSegment(piece)) {
            out.error = QStringLiteral("unsafe path segment: ") + piece;
            return out;
        }
    }
    out.value = pieces;
    return out;
}

} // namespace korvane::archive::archivepath
