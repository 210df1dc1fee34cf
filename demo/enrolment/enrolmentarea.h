#pragma once

#include "demo/demoarea.h"
#include "demo/enrolment/devicecertificates.h"
#include "demo/httpmessage.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace korvane::demo {

struct Administrator;
struct Workstation;

// A device certificate as the server keeps it: never the key, the file or its password.
struct DeviceCertificate {
    QString id;
    QString virtualMachineId;
    QString thumbprint;
    QString status; // Active or Revoked
    QDateTime issuedUtc;
    QDateTime expiresUtc;
};

// Adding workstations and enrolling their agents: registration, single-use enrolment tokens (kept only
// as digests), the installer's redemption, device certificates from the demo's own authority, and the
// uninstall passwords that only Super Administrators see. Logs ids, never a secret.
class EnrolmentArea : public DemoArea {
public:
    // How long a token stays redeemable.
    static constexpr int TokenLifetimeSeconds = 30 * 60;
    static constexpr int CertificateValidDays = 365;

    explicit EnrolmentArea(DemoContext &context);
    ~EnrolmentArea() override;
    void addRoutes(Router &router) override;

    enum class Redemption { Enrolled, UnknownToken, Expired, AlreadyUsed, OtherWorkstation, NoWorkstation };
    // What the agent's installer does with a token typed into it: on success the workstation is enrolled
    // and online. `reportedAddress` is the Tailscale address the agent reports (may be empty).
    Redemption redeemToken(const QString &virtualMachineId, const QString &token,
                           const QString &reportedAddress = {});

    // The moment tokens and certificates are judged against; the system clock when unset.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    const QList<DeviceCertificate> &certificates() const { return m_certificates; }
    int tokenCount() const { return int(m_tokens.size()); }

private:
    struct Token {
        QString virtualMachineId;
        QDateTime expiresUtc;
        bool redeemed = false;
    };

    HttpResponse registerWorkstation(const HttpRequest &request);
    HttpResponse generateToken(const HttpRequest &request, const QString &id);
    HttpResponse redeem(const HttpRequest &request);
    HttpResponse listCertificates(const HttpRequest &request, const QString &id);
    HttpResponse issueCertificate(const HttpRequest &request, const QString &id);
    HttpResponse revokeCertificate(const HttpRequest &request, const QString &certificateId);
    HttpResponse readUninstallPassword(const HttpRequest &request, const QString &id);
    HttpResponse writeUninstallPassword(const HttpRequest &request, const QString &id);

    // The signed-in administrator and the workstation they may see, or the refusal to send instead.
    Workstation *visibleWorkstation(const HttpRequest &request, const QString &id, HttpResponse *refusal,
                                    Administrator **caller);
    void audit(const Administrator *actor, const QString &type, const Workstation &workstation,
               const QString &summary);
    QString nextCode() const;
    void seed();
    QDateTime now() const;

    DemoContext &m_context;
    std::function<QDateTime()> m_now;
    QHash<QByteArray, Token> m_tokens; // by SHA-256 of the token
    QList<DeviceCertificate> m_certificates;
    QHash<QString, QString> m_uninstallPasswords; // by workstation id
    DeviceCertificateAuthority m_authority;
};

// The registration's address rule: four decimal groups without leading zeros, in 100.64.0.0/10.
bool isTailscaleRange(const QString &address);

} // namespace korvane::demo
