/*
 * Makes and checks salted PBKDF2-HMAC-SHA-256 password digests, compares secrets in equal time and
 * draws random bytes from the system generator. make stores a fresh 16-byte salt, the iteration
 * count and a 32-byte digest; matches derives again with the stored salt and count and compares
 * through equalSecrets.
 */
#include "demo/passwords.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace korvane::demo {

namespace {
// Modest on purpose: Qt's PBKDF2 is slow, and tests start many demo servers (each hashes its seeds).
constexpr int Iterations = 10000;
constexpr int DigestBytes = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              DigestBytes);
}
} // namespace

PasswordHash PasswordHash::make(const QString &password)
{
    PasswordHash hash;
    hash.m_salt = randomBytes(16);
    hash.m_iterations = Iterations;
    hash.m_digest = derive(password, hash.m_salt, hash.m_iterations);
    return hash;
}

bool PasswordHash::matches(const QString &password) const
{
    // A default-constructed hash has no digest, so no password matches it.
    if (m_digest.isEmpty())
        return false;
    return equalSecrets(derive(password, m_salt, m_iterations), m_digest);
}

bool equalSecrets(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Folds every differing bit into one byte instead of stopping at the first difference, so the
    // time taken does not depend on where the inputs differ.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    // Fills whole four-byte words first, then draws the count % 4 tail bytes one by one; 16 bytes
    // take four words and no tail.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    for (int i = count / 4 * 4; i < count; ++i)
        bytes[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

} // namespace korvane::demo
