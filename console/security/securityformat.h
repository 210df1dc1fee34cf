#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace korvane::security {

/// The audit catalogue and the tones of the logs for QML.
class SecurityFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// "All Event Types" (value "") followed by every type's label, in catalogue order: [{value, label}].
    Q_INVOKABLE QVariantList eventTypeChoices() const;
    Q_INVOKABLE QString eventLabel(const QString &type) const;
    Q_INVOKABLE QString resultTone(const QString &result) const;
    /// Productive green, Neutral blue, Unproductive red, anything else grey.
    Q_INVOKABLE QString categoryTone(const QString &category) const;
};

} // namespace korvane::security
