#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace korvane::employees {

/// The card that shows a new temporary password once. The password lives here only while the card
/// shows: "Done", closing, `clear()` and destruction (sign-out takes the section down) drop it. It is
/// never logged, stored or put in an error text; "Copy" marks the clipboard content as a secret.
class TemporaryPassword : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString password READ password NOTIFY changed)
    /// "Copied" shows for 1,800 ms after a copy.
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)

public:
    static constexpr int CopiedMs = 1800;

    explicit TemporaryPassword(QObject *parent = nullptr);
    ~TemporaryPassword() override;

    bool shown() const { return !m_password.isEmpty(); }
    QString title() const;
    QString password() const { return m_password; }
    bool copied() const { return m_copied; }

    /// Shows a password for the account named `name`.
    void show(const QString &name, QString password);
    Q_INVOKABLE void copy();
    /// "Done": drops the password.
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void changed();
    void copiedChanged();

private:
    void wipe();

    QString m_name;
    QString m_password;
    bool m_copied = false;
    QTimer m_copiedTimer;
};

/// Puts a secret on the clipboard marked so that clipboard managers and the system's clipboard history
/// skip it.
void copySecret(const QString &secret);

} // namespace korvane::employees
