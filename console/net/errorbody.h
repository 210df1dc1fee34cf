#pragma once

#include "console/net/apiresponse.h"

#include <QString>

namespace korvane {

/// The text to show for a failed call: the body's `message`, else its `error`, else `fallback`.
/// Bodies that are empty or not a JSON object give the fallback.
QString readErrorMessage(const ApiResponse &response, const QString &fallback);

/// The failed call as an `ApiError`: the body's `message` when it is text (its `error` is not used
/// here), the body's `code` when it is text, and the answer's status.
ApiError toApiError(const ApiResponse &response, const QString &fallback);

} // namespace korvane
