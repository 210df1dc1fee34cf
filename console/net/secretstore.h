#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvane {

/// A small store of secrets at rest. The console keeps the server's persistent cookies in it.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    /// The stored value, or none when there is none or the store cannot be read.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    /// Whether the value was stored.
    virtual QCoro::Task<bool> write(QString key, QByteArray value) = 0;
    /// Whether the value is gone (also when there was none).
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

/// Keeps secrets in memory only: tests, and a fallback where no credential store exists.
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QByteArray value) override;
    QCoro::Task<bool> remove(QString key) override;

    bool contains(const QString &key) const { return m_values.contains(key); }
    QByteArray value(const QString &key) const { return m_values.value(key); }

private:
    QHash<QString, QByteArray> m_values;
};

/// The operating system's credential store (Secret Service, Keychain, Credential Manager), one entry
/// per key under the application identifier.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service);

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QByteArray value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    QString m_service;
};

} // namespace korvane
