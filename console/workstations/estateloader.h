#pragma once

#include "console/net/apiresponse.h"
#include "console/workstations/workstationrecord.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvane {
class ApiClient;
}

namespace korvane::workstations {

inline constexpr int EstatePageSize = 200;
inline const QString EstateLoadFallback = QStringLiteral("Failed to load virtual machines.");

/// How many pages a list answer promises: `totalCount` over the answer's page size, rounded up. A
/// missing, zero or negative page size counts as `EstatePageSize`.
struct PagePlan {
    int pageSize = EstatePageSize;
    int pageCount = 0;
};
PagePlan planPages(const QJsonObject &firstPage);

/// The whole estate, or the error of the page that failed.
struct EstateLoad {
    QList<WorkstationRecord> records;
    std::optional<ApiError> error;
    bool dropped = false; // the client went away meanwhile
};

/// Reads every page in sequence, never in parallel, stopping early at the first empty page.
QCoro::Task<EstateLoad> loadEstate(QPointer<ApiClient> api);

} // namespace korvane::workstations
