#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace korvane::demo {

// A device certificate as handed out once: the PKCS#12 file (key and certificate, with the demo CA's
// certificate beside them) and the password protecting it, plus what the server keeps.
struct IssuedCertificate {
    QByteArray pkcs12;
    QString exportPassword;
    QString thumbprint; // SHA-1 of the certificate, upper-case hex, as Windows shows it
    QDateTime notBefore;
    QDateTime notAfter;
};

// The demo's own certificate authority (made on first use, in memory only) issuing client
// certificates for agents with Debian's OpenSSL.
class DeviceCertificateAuthority {
public:
    DeviceCertificateAuthority();
    ~DeviceCertificateAuthority();
    DeviceCertificateAuthority(const DeviceCertificateAuthority &) = delete;
    DeviceCertificateAuthority &operator=(const DeviceCertificateAuthority &) = delete;

    // A new key and certificate for `commonName`, valid from `now` for `validDays`, in a PKCS#12 file
    // under a new random password. Nothing when OpenSSL fails (`error` says where).
    std::optional<IssuedCertificate> issue(const QString &commonName, const QDateTime &now, int validDays,
                                           QString *error);

private:
    struct State;
    bool ensureAuthority(const QDateTime &now, QString *error);
    std::unique_ptr<State> m_state;
};

// A random password of `length` characters from letters and digits.
QString randomPassword(int length);

} // namespace korvane::demo
