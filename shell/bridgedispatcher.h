#pragma once

#include "console/core/bridge.h"

#include <QHash>

#include <functional>
#include <variant>

namespace korvane::shell {

/// The shell's side of the bridge: named commands with JSON arguments, each answering one JSON
/// value or a plain-text error.
class BridgeDispatcher final : public Bridge {
public:
    using SyncHandler = std::function<BridgeReply(const BridgeCall &)>;
    using AsyncHandler = std::function<QCoro::Task<BridgeReply>(BridgeCall)>;

    /// A command that completes when dispatched.
    void add(const QString &name, SyncHandler handler) { m_handlers.insert(name, std::move(handler)); }
    /// A command that runs as a background task (a dialog, for instance).
    void addAsync(const QString &name, AsyncHandler handler) { m_handlers.insert(name, std::move(handler)); }

    bool has(const QString &name) const { return m_handlers.contains(name); }
    QStringList commands() const { return m_handlers.keys(); }

    QCoro::Task<BridgeReply> invoke(BridgeCall call) override;

private:
    QHash<QString, std::variant<SyncHandler, AsyncHandler>> m_handlers;
};

} // namespace korvane::shell
