/*
 * Issues client certificates for agents from a certificate authority that exists only in memory,
 * using OpenSSL. DeviceCertificateAuthority::issue first calls ensureAuthority, which builds a
 * self-signed CA key and certificate once and keeps them in State. Each issue then makes a fresh
 * RSA key and a leaf certificate signed by that CA through makeCertificate. It computes a SHA-1
 * thumbprint and packs the key, the leaf and the CA certificate into a PKCS#12 bundle locked with
 * a password from randomPassword. The unique_ptr deleters tie each OpenSSL object to its free
 * call, so every early return releases what was already made.
 */
#include "demo/enrolment/devicecertificates.h"

#include <QRandomGenerator>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace korvane::demo {

namespace {
struct KeyFree { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };
struct CertFree { void operator()(X509 *p) const { X509_free(p); } };
struct Pkcs12Free { void operator()(PKCS12 *p) const { PKCS12_free(p); } };
struct BioFree { void operator()(BIO *p) const { BIO_free(p); } };
// sk_X509_free releases only the stack and not the certificates in it, so the CA certificate
// pushed into a chain stays owned by State.
struct StackFree { void operator()(STACK_OF(X509) *p) const { sk_X509_free(p); } };
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

Key newKey()
{
    // A 2048-bit RSA key, or null when generation fails; every caller tests it before use.
    return Key(EVP_RSA_gen(2048));
}

bool setSerial(X509 *certificate)
{
    unsigned char bytes[16];
    // Sixteen bytes, filled as four 32-bit words from the system generator, give a 128-bit serial.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes), sizeof bytes / sizeof(quint32));
    bytes[0] &= 0x7f; // a positive serial
    // BN_bin2bn reads the bytes big-endian; the BIGNUM is freed once its value has been copied
    // into the certificate's own serial field.
    BIGNUM *number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    if (!number)
        return false;
    const bool ok = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate)) != nullptr;
    BN_free(number);
    return ok;
}

bool addExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    // The context carries both issuer and subject so extensions that refer to either can be
    // resolved; for a self-signed certificate both are the same object.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    // Index -1 appends after any existing extensions; the certificate keeps its own copy, so the
    // local extension is freed whether or not adding succeeded.
    const bool ok = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return ok;
}

// A certificate for `key` named `commonName`, signed by `issuerKey` (`issuer` null: self-signed).
Cert makeCertificate(EVP_PKEY *key, const QString &commonName, X509 *issuer, EVP_PKEY *issuerKey,
                     const QDateTime &from, const QDateTime &until, bool authority)
{
    // Version value 2 means an X.509 v3 certificate, which the extensions below require; any
    // failed step returns an empty Cert and the deleter frees the partial certificate.
    Cert certificate(X509_new());
    if (!certificate || X509_set_version(certificate.get(), 2) != 1 || !setSerial(certificate.get()))
        return {};
    if (!ASN1_TIME_set(X509_getm_notBefore(certificate.get()), time_t(from.toSecsSinceEpoch())) ||
        !ASN1_TIME_set(X509_getm_notAfter(certificate.get()), time_t(until.toSecsSinceEpoch())))
        return {};
    X509_NAME *subject = X509_get_subject_name(certificate.get());
    const QByteArray name = commonName.toUtf8();
    if (X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>("KorvaneTeam Demo"), -1, -1, 0) != 1 ||
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>(name.constData()), -1, -1, 0) != 1)
        return {};
    // With no issuer the certificate names itself as issuer, making it self-signed, and the caller
    // passes the certificate's own key as issuerKey.
    X509 *signer = issuer ? issuer : certificate.get();
    if (X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer)) != 1 ||
        X509_set_pubkey(certificate.get(), key) != 1)
        return {};
    // A CA gets CA:TRUE with certificate and CRL signing; a leaf gets CA:FALSE, signature and
    // key-encipherment use, and client authentication as its only extended use.
    const bool extended =
        authority ? addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
                        addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign")
                  : addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
                        addExtension(certificate.get(), signer, NID_key_usage,
                                     "critical,digitalSignature,keyEncipherment") &&
                        addExtension(certificate.get(), signer, NID_ext_key_usage, "clientAuth");
    // Signing comes after every field is set so the signature covers them all.
    if (!extended || X509_sign(certificate.get(), issuerKey, EVP_sha256()) <= 0)
        return {};
    return certificate;
}
} // namespace

struct DeviceCertificateAuthority::State {
    Key key;
    Cert certificate;
};

DeviceCertificateAuthority::DeviceCertificateAuthority() = default;
DeviceCertificateAuthority::~DeviceCertificateAuthority() = default;

bool DeviceCertificateAuthority::ensureAuthority(const QDateTime &now, QString *error)
{
    // The authority is built once; later calls return at once and ignore `now`.
    if (m_state)
        return true;
    // Built in a local State and moved in only on success, so a failure leaves m_state null and
    // the next call tries again; with now on day D the CA runs from D-1 to D plus ten years.
    auto state = std::make_unique<State>();
    state->key = newKey();
    if (state->key) {
        state->certificate = makeCertificate(state->key.get(), QStringLiteral("KorvaneTeam Demo Device CA"),
                                             nullptr, state->key.get(), now.addDays(-1), now.addYears(10), true);
    }
    if (!state->certificate) {
        *error = QStringLiteral("the demo certificate authority could not be made");
        return false;
    }
    m_state = std::move(state);
    return true;
}

std::optional<IssuedCertificate> DeviceCertificateAuthority::issue(const QString &commonName, const QDateTime &now,
                                                                   int validDays, QString *error)
{
    if (!ensureAuthority(now, error))
        return std::nullopt;
    IssuedCertificate issued;
    issued.notBefore = now.addSecs(-300); // a little slack for clocks behind ours
    // validDays counts from `now`, not from the back-dated notBefore.
    issued.notAfter = now.addDays(validDays);
    Key key = newKey();
    Cert certificate = key ? makeCertificate(key.get(), commonName, m_state->certificate.get(), m_state->key.get(),
                                             issued.notBefore, issued.notAfter, false)
                           : Cert();
    if (!certificate) {
        *error = QStringLiteral("the device certificate could not be made");
        return std::nullopt;
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // SHA-1 yields 20 bytes, so the thumbprint is 40 upper-case hex characters.
    if (X509_digest(certificate.get(), EVP_sha1(), digest, &digestLength) != 1) {
        *error = QStringLiteral("the certificate's thumbprint could not be made");
        return std::nullopt;
    }
    issued.thumbprint =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(digestLength)).toHex().toUpper());

    issued.exportPassword = randomPassword(24);
    const QByteArray password = issued.exportPassword.toUtf8();
    const QByteArray friendlyName = commonName.toUtf8();
    // The chain holds the CA certificate so the bundle carries it beside the leaf.
    std::unique_ptr<STACK_OF(X509), StackFree> chain(sk_X509_new_null());
    if (!chain || sk_X509_push(chain.get(), m_state->certificate.get()) <= 0) {
        *error = QStringLiteral("the certificate chain could not be made");
        return std::nullopt;
    }
    // OpenSSL 3's defaults: AES-256-CBC with PBKDF2 for the key and certificates, a SHA-256 MAC.
    std::unique_ptr<PKCS12, Pkcs12Free> bundle(PKCS12_create(password.constData(), friendlyName.constData(),
                                                             key.get(), certificate.get(), chain.get(), 0, 0, 0,
                                                             0, 0));
    std::unique_ptr<BIO, BioFree> memory(BIO_new(BIO_s_mem()));
    if (!bundle || !memory || i2d_PKCS12_bio(memory.get(), bundle.get()) != 1) {
        *error = QStringLiteral("the PKCS#12 file could not be written");
        return std::nullopt;
    }
    char *bytes = nullptr;
    // BIO_get_mem_data points into the BIO's own buffer; the QByteArray takes a copy before
    // `memory` frees that buffer on return.
    const long length = BIO_get_mem_data(memory.get(), &bytes);
    issued.pkcs12 = QByteArray(bytes, int(length));
    return issued;
}

QString randomPassword(int length)
{
    // Letters and digits without I, O, l, 0 and 1: 24 upper-case, 25 lower-case and 8 digits, 57
    // characters.
    static const char Alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    // sizeof counts the terminating null, hence minus one; bounded(57) yields indexes 0 to 56.
    constexpr int Size = int(sizeof Alphabet) - 1;
    QString password;
    password.reserve(length);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        password += QLatin1Char(Alphabet[random->bounded(Size)]);
    return password;
}

} // namespace korvane::demo
