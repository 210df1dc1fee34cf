#include "console/media/archivepath.h"

#include "console/ui/formats.h"

#include <QUrl>

namespace korvane::media {

namespace {
constexpr int MaxSegmentCharacters = 80;
// Length of "HH-mm-ss_" + eight key characters + "." in front of the extension.
constexpr int FileNameStemBytes = 18;

bool reserved(QChar c)
{
    static const QString Reserved = QStringLiteral("<>:\"/\\|?*");
    const ushort u = c.unicode();
    // The desktop app also refuses U+007F to U+009F; such a name would be refused on every pass.
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || Reserved.contains(c);
}

QString withoutTrailingDotsAndSpaces(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u'.' || text[end - 1] == u' '))
        --end;
    text.truncate(end);
    return text;
}

// Cuts at a character boundary (never inside a surrogate pair) so the UTF-8 form fits `maxBytes`.
QString cutToBytes(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const int size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

QString keyPart(const PendingMediaItem &item)
{
    QString key = item.key;
    if (!item.isRecording())
        key = key.mid(key.lastIndexOf(u'/') + 1);
    QString kept;
    for (const QChar c : std::as_const(key)) {
        if (c.unicode() < 0x80 && c.isLetterOrNumber())
            kept.append(c);
        if (kept.size() == 8)
            break;
    }
    return kept;
}
} // namespace

QString sanitizeSegment(const QString &text, const QString &fallback, int maxBytes)
{
    QString segment = text;
    for (QChar &c : segment) {
        if (reserved(c))
            c = u'_';
    }
    segment = withoutTrailingDotsAndSpaces(segment).trimmed();
    if (segment.isEmpty())
        segment = fallback;
    // The cut never splits a character written as a surrogate pair.
    const bool splitsPair = segment.size() > MaxSegmentCharacters && segment[MaxSegmentCharacters - 1].isHighSurrogate();
    segment = segment.left(splitsPair ? MaxSegmentCharacters - 1 : MaxSegmentCharacters);
    // The mend: what the cut leaves must still pass the desktop app's checks.
    segment = withoutTrailingDotsAndSpaces(cutToBytes(segment, maxBytes));
    return segment.isEmpty() ? fallback : segment;
}

QString archivePathOf(const PendingMediaItem &item, const QTimeZone &zone)
{
    const QDateTime local = format::parseServerTime(item.capturedUtc).toTimeZone(zone);
    const QString employee = sanitizeSegment(QStringLiteral("%1 (%2)").arg(item.employeeName, item.vmName),
                                             QStringLiteral("Unknown"));
    const QString kindFolder = item.isRecording() ? QStringLiteral("Recordings") : QStringLiteral("Screenshots");
    const QString extension = item.fileExtension.value_or(QString()).isEmpty()
                                  ? (item.isRecording() ? QStringLiteral("mp4") : QStringLiteral("jpg"))
                                  : sanitizeSegment(*item.fileExtension, QStringLiteral("bin"),
                                                    MaxSegmentBytes - FileNameStemBytes);
    const QString fileName = QStringLiteral("%1_%2.%3")
                                 .arg(local.toString(QStringLiteral("HH-mm-ss")), keyPart(item), extension);
    return QStringList{employee, local.toString(QStringLiteral("yyyy-MM-dd")), kindFolder, fileName}.join(u'/');
}

QByteArray encodeUriComponent(const QString &text)
{
    return QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()"));
}

} // namespace korvane::media
