#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace korvane {

/// The three programs the window can be, chosen from its address once per page load.
class ModeSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Mode { Console, Stream, EmployeePortal };
    Q_ENUM(Mode)

    using QObject::QObject;

    /// `view=stream` wins; then a path ending in `/employee` (trailing slashes aside) or
    /// `view=employee`; anything else is the console.
    static Mode modeFor(const QUrl &address);

    Q_INVOKABLE korvane::ModeSelection::Mode mode(const QUrl &address) const { return modeFor(address); }
    /// The root document of a mode.
    Q_INVOKABLE QUrl rootFor(korvane::ModeSelection::Mode mode) const;
};

} // namespace korvane
