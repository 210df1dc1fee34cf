/*
 * Implements the secret store twice: as an in-memory hash, and as the operating system's
 * credential store reached through QtKeychain jobs. Each keychain operation builds a job with
 * makeJob, starts it and awaits its finished signal through run, then reads the job's error code.
 * A missing entry counts as no value on read and as success on remove, and other failures are
 * logged.
 */
#include "console/net/secretstore.h"

#include "console/net/logging.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>

#include <memory>

namespace korvane {

// A key written with an empty value still reads back as a value, not as none.
QCoro::Task<std::optional<QByteArray>> MemorySecretStore::read(QString key)
{
    if (!m_values.contains(key))
        co_return std::nullopt;
    co_return m_values.value(key);
}

QCoro::Task<bool> MemorySecretStore::write(QString key, QByteArray value)
{
    m_values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> MemorySecretStore::remove(QString key)
{
    m_values.remove(key);
    co_return true;
}

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

namespace {

// Jobs delete themselves by default, which would race with our wait on `finished`.
template <typename Job> std::unique_ptr<Job> makeJob(const QString &service, const QString &key)
{
    auto job = std::make_unique<Job>(service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false); // no credential store means no persistence, never a plain file
    job->setKey(key);
    return job;
}

QCoro::Task<bool> run(QKeychain::Job *job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // True only on NoError; callers read job->error() again themselves to tell EntryNotFound apart
    // from other failures.
    co_return job->error() == QKeychain::NoError;
}

} // namespace

QCoro::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    const bool ok = co_await run(job.get());
    if (!ok) {
        // A missing entry is the normal case before anything was saved, so only other errors are
        // logged; both cases return none.
        if (job->error() != QKeychain::EntryNotFound)
            qCWarning(lcNet) << "credential store read failed:" << job->errorString();
        co_return std::nullopt;
    }
    co_return job->binaryData();
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QByteArray value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setBinaryData(value);
    const bool ok = co_await run(job.get());
    if (!ok)
        qCWarning(lcNet) << "credential store write failed:" << job->errorString();
    co_return ok;
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    const bool ok = co_await run(job.get());
    if (!ok && job->error() == QKeychain::EntryNotFound)
        co_return true;
    if (!ok)
        qCWarning(lcNet) << "credential store delete failed:" << job->errorString();
    co_return ok;
}

} // namespace korvane
