#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace korvane {

/// The shared display formats for QML (`Format.byteSize(bytes)` and so on). Arguments may be
/// undefined or null: sizes then read "0 B" and every other figure "—".
class FormatSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Format)
    QML_SINGLETON
    Q_PROPERTY(QString unknown READ unknown CONSTANT)

public:
    explicit FormatSingleton(QObject *parent = nullptr);

    QString unknown() const;

    Q_INVOKABLE QString byteSize(const QVariant &bytes) const;
    Q_INVOKABLE QString duration(const QVariant &seconds) const;
    /// Rounded to a whole number, with the locale's digit grouping.
    Q_INVOKABLE QString count(const QVariant &value) const;
    Q_INVOKABLE QString orUnknown(const QVariant &value) const;
    /// Accept a server time text or a date-time value.
    Q_INVOKABLE QString dateTime(const QVariant &serverTime) const;
    Q_INVOKABLE QString date(const QVariant &serverTime) const;
    Q_INVOKABLE QString time(const QVariant &serverTime) const;
};

} // namespace korvane
