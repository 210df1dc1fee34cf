/*
 * Splits a multipart/form-data body into its parts: checks the media type, takes the boundary
 * parameter, then walks from one delimiter to the next. For each part it reads the header lines up
 * to the blank line and the data up to the CRLF before the following delimiter. Any break from
 * that layout returns nothing rather than a partial list; text before the first delimiter and
 * after the closing one is ignored.
 */
#include "demo/messaging/multipart.h"

namespace korvane::demo {

namespace {

// The value of `key=` in a header's parameters, quoted or not.
std::optional<QByteArray> parameter(const QByteArray &header, const QByteArray &key)
{
    // The split includes the media type itself, which never matches `key=`. Only the item is
    // lower-cased, so `key` must be given lower-case, and the value keeps its case:
    // `Boundary="a\"b"` for "boundary" yields `a"b`.
    for (QByteArray item : header.split(';')) {
        item = item.trimmed();
        if (!item.toLower().startsWith(key + '='))
            continue;
        QByteArray value = item.mid(key.size() + 1);
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2).replace("\\\"", "\"");
        return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<QList<FormPart>> parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const auto boundary = parameter(contentType, "boundary");
    // An empty or over-200-byte boundary is refused.
    if (!boundary || boundary->isEmpty() || boundary->size() > 200)
        return std::nullopt;
    const QByteArray delimiter = "--" + *boundary;
    qsizetype at = body.indexOf(delimiter);
    if (at < 0)
        return std::nullopt;
    QList<FormPart> parts;
    while (true) {
        // At the top of each pass `at` points at the start of a delimiter.
        at += delimiter.size();
        // A closing delimiter right after the first one returns an empty list.
        if (body.mid(at, 2) == "--")
            return parts; // the closing delimiter
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return std::nullopt;
        FormPart part;
        // Lines are split on '\n' and trimmed, which drops the '\r'. Lines without a colon are
        // skipped, and a repeated header overwrites the earlier one.
        for (const QByteArray &line : body.mid(at, headEnd - at).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                // A disposition without `name=` leaves the name empty; `filename` is set only when
                // present, which marks file parts.
                part.name = QString::fromUtf8(parameter(value, "name").value_or(QByteArray()));
                if (const auto file = parameter(value, "filename"))
                    part.fileName = QString::fromUtf8(*file);
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headEnd + 4;
        // The CRLF before a delimiter belongs to the delimiter, not the data, and a part with no
        // following delimiter makes the whole body invalid.
        const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0)
            return std::nullopt;
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(std::move(part));
        // Skipping the CRLF puts `at` back on the delimiter for the next pass.
        at = next + 2;
    }
}

} // namespace korvane::demo
