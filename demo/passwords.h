#pragma once

#include <QByteArray>
#include <QString>

namespace korvane::demo {

// A salted PBKDF2-SHA-256 digest; the clear password is never kept.
class PasswordHash {
public:
    static PasswordHash make(const QString &password);
    bool matches(const QString &password) const;

private:
    QByteArray m_salt;
    QByteArray m_digest;
    int m_iterations = 0;
};

// Equal-time comparison for secrets.
bool equalSecrets(const QByteArray &a, const QByteArray &b);
QByteArray randomBytes(int count);

} // namespace korvane::demo
