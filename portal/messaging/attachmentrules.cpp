/*
 * Holds the naming and media-type rules for message attachments. They cover the too-large text, a
 * save name cleaned from whatever the other side sent, names and types for pasted data,
 * content-based type detection, the inline image types and the size label. All are free functions;
 * the only state is function-local statics, each built once on first use.
 */
#include "portal/messaging/attachmentrules.h"

#include "console/ui/formats.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringList>

namespace korvane::messaging {

QString tooLargeText(const QString &name)
{
    return QStringLiteral("%1 is larger than 25 MB and cannot be attached.").arg(name);
}

namespace {

// Matches the stems Windows reserves for devices, ignoring case and surrounding spaces: "con", "
// Nul " and "COM1" match, "console" does not.
bool reservedDeviceName(const QString &stem)
{
    static const QRegularExpression reserved(QStringLiteral("^(con|prn|aux|nul|com[0-9¹²³]|lpt[0-9¹²³])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(stem.trimmed()).hasMatch();
}

// Cuts `text` so that it takes at most `bytes` UTF-8 bytes, never inside a character.
QString cutToBytes(const QString &text, qsizetype bytes)
{
    QString out;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one piece, so the cut never splits a character outside the
        // Basic Multilingual Plane.
        const qsizetype step = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, step);
        const qsizetype size = piece.toUtf8().size();
        // Stops at the first piece that would overflow. With a limit of 4 bytes, "ab€" keeps "ab"
        // (2 bytes) and drops the 3-byte €.
        if (used + size > bytes)
            break;
        out += piece;
        used += size;
        i += step;
    }
    return out;
}

} // namespace

QString safeFileName(const QString &name)
{
    // Only the last part of a path counts, whichever separator the other side used.
    QString base = name;
    // lastIndexOf gives -1 when there is no separator, so +1 keeps the whole name; "C:\dir/x.txt"
    // becomes "x.txt".
    base = base.mid(qMax(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\'))) + 1);
    QString clean;
    for (const QChar c : base) {
        // Drops control characters, DEL and the characters Windows forbids in file names.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("<>:\"/\\|?*").contains(c))
            continue;
        clean += c;
    }
    // Trailing dots and spaces go first, then surrounding whitespace, then leading dots, so "
    // ..report. " ends as "report".
    while (!clean.isEmpty() && (clean.endsWith(QLatin1Char('.')) || clean.endsWith(QLatin1Char(' '))))
        clean.chop(1);
    clean = clean.trimmed();
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    // A name made only of stripped characters, such as "..." or "<>", falls back to "attachment".
    if (clean.isEmpty())
        return QStringLiteral("attachment");

    // The last dot splits the name: "a.b.txt" gives stem "a.b" and extension ".txt".
    const qsizetype dot = clean.lastIndexOf(QLatin1Char('.'));
    QString stem = dot > 0 ? clean.left(dot) : clean;
    QString extension = dot > 0 ? clean.mid(dot) : QString();
    // Checks both the whole stem and its part before the first dot, so "con.txt" becomes
    // "_con.txt" and "con.tar.gz" becomes "_con.tar.gz".
    if (reservedDeviceName(stem) || reservedDeviceName(stem.section(QLatin1Char('.'), 0, 0)))
        stem.prepend(QLatin1Char('_'));
    if (extension.toUtf8().size() > 32)
        extension.clear(); // not a real extension: keep the name's start instead
    // The room left for the stem once the extension is kept; a 4-byte ".pdf" leaves 251 bytes.
    const qsizetype limit = 255 - extension.toUtf8().size();
    if ((stem + extension).toUtf8().size() > 255)
        stem = cutToBytes(dot > 0 && !extension.isEmpty() ? stem : stem + extension, limit);
    QString result = stem + extension;
    // The cut can end on a dot or a space, so those are stripped again.
    while (!result.isEmpty() && (result.endsWith(QLatin1Char('.')) || result.endsWith(QLatin1Char(' '))))
        result.chop(1);
    return result.isEmpty() ? QStringLiteral("attachment") : result;
}

QString pastedFileName(const QString &name, const QString &mimeType, qint64 msSinceEpoch)
{
    static const QRegularExpression generic(QStringLiteral("^image\\.(png|jpe?g|gif|webp|bmp)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = name.trimmed();
    // A name the user gave is returned exactly as given, spacing included.
    if (!trimmed.isEmpty() && trimmed != QStringLiteral("blob") && !generic.match(trimmed).hasMatch())
        return name;
    // Takes the part after "/" and before any parameters: "image/JPEG; q=1" gives "jpeg", which is
    // then written "jpg".
    QString subtype = mimeType.section(QLatin1Char('/'), 1).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (subtype == QStringLiteral("jpeg"))
        subtype = QStringLiteral("jpg");
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,10}$"));
    // Anything other than 1 to 10 lowercase letters or digits, such as "svg+xml" or an empty
    // subtype, falls back to png.
    if (!plain.match(subtype).hasMatch())
        subtype = QStringLiteral("png");
    return QStringLiteral("pasted-%1.%2").arg(msSinceEpoch).arg(subtype);
}

QString pastedMimeType(const QString &mimeType)
{
    return mimeType.trimmed().isEmpty() ? QStringLiteral("image/png") : mimeType.trimmed();
}

QString sniffMimeType(const QByteArray &head, const QString &fileName)
{
    // Built once and reused by every call.
    static const QMimeDatabase database;
    const QMimeType byContent = database.mimeTypeForData(head);
    // A content match wins outright unless it is the database's default type or plain text.
    if (byContent.isValid() && !byContent.isDefault() && byContent.name() != QStringLiteral("text/plain"))
        return byContent.name();
    // Plain text or unknown content: the name may say which text format it is, but never makes it an image.
    const QMimeType byBoth = database.mimeTypeForFileNameAndData(fileName, head);
    // The name may choose a more specific type, such as a text format, but any image type it
    // suggests is ignored.
    if (byBoth.isValid() && !byBoth.name().startsWith(QStringLiteral("image/")))
        return byBoth.name();
    // Otherwise the content's own answer stands, with octet-stream when even that is invalid.
    return byContent.isValid() ? byContent.name() : QStringLiteral("application/octet-stream");
}

bool isInlineImageType(const QString &mimeType)
{
    static const QStringList inlineTypes = {QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                            QStringLiteral("image/gif"), QStringLiteral("image/webp"),
                                            QStringLiteral("image/bmp")};
    // Parameters, spacing and case are ignored, so "Image/PNG; charset=x" counts as image/png.
    return inlineTypes.contains(mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower());
}

QString sizeText(qint64 bytes)
{
    // Zero and negative sizes get no label.
    return bytes > 0 ? format::byteSize(double(bytes)) : QString();
}

} // namespace korvane::messaging
