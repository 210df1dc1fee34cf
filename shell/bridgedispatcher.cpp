#include "shell/bridgedispatcher.h"

namespace korvane::shell {

QCoro::Task<BridgeReply> BridgeDispatcher::invoke(BridgeCall call)
{
    const auto found = m_handlers.constFind(call.command);
    if (found == m_handlers.constEnd())
        co_return BridgeReply::failure(QStringLiteral("command %1 not found").arg(call.command));
    if (const auto *sync = std::get_if<SyncHandler>(&found.value()))
        co_return (*sync)(call);
    // Copy the handler: the table may change while the command waits.
    const AsyncHandler handler = std::get<AsyncHandler>(found.value());
    co_return co_await handler(std::move(call));
}

} // namespace korvane::shell
