/*
 * Holds string values in a map owned by the object, so they live exactly as long as the store
 * itself.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvane {

/// The per-window store: in memory, survives the window's navigations, dies with the window.
class WindowStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window store belongs to the window")

public:
    static inline const QString EmployeeTokenKey = QStringLiteral("korvanepro.employee.token");

    using QObject::QObject;

    // A missing key reads as an empty string; contains() tells it apart from a stored empty value.
    Q_INVOKABLE QString value(const QString &key) const { return m_values.value(key).toString(); }
    Q_INVOKABLE bool contains(const QString &key) const { return m_values.contains(key); }
    Q_INVOKABLE void setValue(const QString &key, const QString &value) { m_values.insert(key, value); }
    Q_INVOKABLE void remove(const QString &key) { m_values.remove(key); }

private:
    QVariantMap m_values;
};

} // namespace korvane
