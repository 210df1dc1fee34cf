/*
 * Base32 conversion and six-digit time-based codes over HMAC-SHA-1. A secret is decoded from text
 * with decodeBase32, code turns it and a Unix time into digits, and verify compares a typed code
 * against the codes of three neighbouring steps.
 */
#include "demo/totp.h"

#include <QMessageAuthenticationCode>

#include <QtEndian>
#include <cstring>

namespace korvane::demo::totp {

namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr qint64 StepSeconds = 30;
} // namespace

// Feeds 5 bits per symbol into a buffer and emits a byte whenever 8 are held; leftover bits under
// 8 are dropped. For "MY": M=12 and Y=24 give buffer 408 holding 10 bits, so one byte
// (408>>2)&0xff = 102. Text that yields no full byte gives nullopt.
std::optional<QByteArray> decodeBase32(const QString &text)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (QChar ch : text) {
        if (ch == QLatin1Char('=') || ch == QLatin1Char(' ') || ch == QLatin1Char('-'))
            continue;
        const char c = static_cast<char>(ch.toUpper().toLatin1());
        // A character with no Latin-1 form becomes 0, which strchr would match as the terminator,
        // so it is rejected here.
        const char *pos = c ? std::strchr(Alphabet, c) : nullptr;
        if (!pos)
            return std::nullopt;
        buffer = (buffer << 5) | static_cast<quint32>(pos - Alphabet);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.append(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

QString encodeBase32(const QByteArray &bytes)
{
    QString out;
    quint32 buffer = 0;
    int bits = 0;
    for (char byte : bytes) {
        buffer = (buffer << 8) | static_cast<quint8>(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out.append(QLatin1Char(Alphabet[(buffer >> bits) & 0x1f]));
        }
    }
    if (bits > 0)
        out.append(QLatin1Char(Alphabet[(buffer << (5 - bits)) & 0x1f]));
    return out;
}

// The last HMAC byte's low nibble picks an offset from 0 to 15, and the four bytes from there form
// a 31-bit number. Its last six decimal digits are zero-padded, so 1234 gives "001234".
QString code(const QByteArray &secret, qint64 unixSeconds)
{
    QByteArray counter(8, '\0');
    qToBigEndian<quint64>(static_cast<quint64>(unixSeconds / StepSeconds), counter.data());
    const QByteArray hmac = QMessageAuthenticationCode::hash(counter, secret, QCryptographicHash::Sha1);
    const int offset = hmac.at(hmac.size() - 1) & 0x0f;
    const quint32 binary = (static_cast<quint32>(static_cast<quint8>(hmac[offset]) & 0x7f) << 24) |
                           (static_cast<quint32>(static_cast<quint8>(hmac[offset + 1])) << 16) |
                           (static_cast<quint32>(static_cast<quint8>(hmac[offset + 2])) << 8) |
                           static_cast<quint32>(static_cast<quint8>(hmac[offset + 3]));
    return QStringLiteral("%1").arg(binary % 1000000, 6, 10, QLatin1Char('0'));
}

bool verify(const QByteArray &secret, const QString &candidate, qint64 unixSeconds)
{
    const QString trimmed = candidate.trimmed().remove(QLatin1Char(' '));
    if (trimmed.size() != 6)
        return false;
    for (qint64 step = -1; step <= 1; ++step) {
        if (code(secret, unixSeconds + step * StepSeconds) == trimmed)
            return true;
    }
    return false;
}

} // namespace korvane::demo::totp
