/*
 * Holds a temporary password with its account name for display, copies it to the clipboard marked
 * as sensitive, and overwrites it when it is replaced, cleared or destroyed. show, copy and clear
 * are the entry points. copy sets a copied flag that a single-shot timer resets after CopiedMs.
 */
#include "console/employees/temporarypassword.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace korvane::employees {

void copySecret(const QString &secret)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A null clipboard drops the copy without error.
    if (!clipboard)
        return;
    // The clipboard takes ownership of the QMimeData passed to setMimeData.
    auto *data = new QMimeData;
    data->setText(secret);
    // KDE's and other managers' hint, and Windows' formats that keep it out of history and cloud sync.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    data->setData(QStringLiteral("ExcludeClipboardContentFromMonitorProcessing"), QByteArray(4, '\0'));
    data->setData(QStringLiteral("CanIncludeInClipboardHistory"), QByteArray(4, '\0'));
    data->setData(QStringLiteral("CanUploadToCloudClipboard"), QByteArray(4, '\0'));
    clipboard->setMimeData(data);
}

TemporaryPassword::TemporaryPassword(QObject *parent) : QObject(parent)
{
    m_copiedTimer.setSingleShot(true);
    m_copiedTimer.setInterval(CopiedMs);
    // The timer restarts on each copy, so the flag stays set until CopiedMs after the last copy.
    connect(&m_copiedTimer, &QTimer::timeout, this, [this] {
        m_copied = false;
        Q_EMIT copiedChanged();
    });
}

TemporaryPassword::~TemporaryPassword()
{
    wipe();
}

QString TemporaryPassword::title() const
{
    // The title stays empty while no password is held, even if a name is set.
    return m_password.isEmpty() ? QString() : QStringLiteral("Temporary password for %1").arg(m_name);
}

void TemporaryPassword::show(const QString &name, QString password)
{
    // The previous password is overwritten before the new one replaces it.
    wipe();
    m_name = name;
    m_password = std::move(password);
    Q_EMIT changed();
}

void TemporaryPassword::copy()
{
    if (m_password.isEmpty())
        return;
    copySecret(m_password);
    m_copied = true;
    m_copiedTimer.start();
    Q_EMIT copiedChanged();
}

void TemporaryPassword::clear()
{
    // Already empty: no work and no signal.
    if (m_password.isEmpty() && m_name.isEmpty())
        return;
    wipe();
    m_name.clear();
    m_copiedTimer.stop();
    if (m_copied) {
        m_copied = false;
        Q_EMIT copiedChanged();
    }
    Q_EMIT changed();
}

void TemporaryPassword::wipe()
{
    // Overwrite this copy before letting it go (other copies are the views' own, gone with them).
    if (!m_password.isEmpty() && m_password.isDetached())
        m_password.fill(QLatin1Char('\0'));
    // Only a detached buffer is filled, because filling a shared one would first copy it and leave
    // the shared data untouched.
    m_password.clear();
}

} // namespace korvane::employees
