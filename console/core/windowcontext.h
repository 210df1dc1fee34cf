#pragma once

#include "console/core/bridge.h"
#include "console/core/localsettings.h"
#include "console/core/windowlocation.h"
#include "console/core/windowstore.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace korvane {

/// Everything the window hands to the content it shows: its address and history, its per-window
/// store, the local settings store and, inside the desktop app, the bridge to the shell. Mode roots
/// and view-models receive it as a required property; nothing fetches these from a global.
class WindowContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window context is created by the host")
    Q_PROPERTY(korvane::WindowLocation *location READ location CONSTANT)
    Q_PROPERTY(korvane::WindowStore *store READ store CONSTANT)
    Q_PROPERTY(korvane::LocalSettings *settings READ settings CONSTANT)
    Q_PROPERTY(bool insideDesktopApp READ insideDesktopApp CONSTANT)

public:
    WindowContext(WindowLocation *location, WindowStore *store, LocalSettings *settings, Bridge *bridge,
                  QObject *parent = nullptr)
        : QObject(parent), m_location(location), m_store(store), m_settings(settings), m_bridge(bridge)
    {
    }

    WindowLocation *location() const { return m_location; }
    WindowStore *store() const { return m_store; }
    LocalSettings *settings() const { return m_settings; }
    /// Null outside the desktop app.
    Bridge *bridge() const { return m_bridge; }
    bool insideDesktopApp() const { return m_bridge != nullptr; }

private:
    WindowLocation *m_location;
    WindowStore *m_store;
    LocalSettings *m_settings;
    Bridge *m_bridge;
};

} // namespace korvane
