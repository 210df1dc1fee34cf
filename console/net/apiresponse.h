#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace korvane {

/// The server's answer to one call, whatever its status. `networkError` is set when the server could
/// not be reached or the answer broke off; `status` is then 0 (or what arrived before the break).
struct ApiResponse {
    int status = 0;
    QByteArray body;
    /// Response headers as received; names compared case-insensitively by `header()`.
    QList<QPair<QByteArray, QByteArray>> headers;
    QString networkError;

    bool reached() const { return networkError.isEmpty(); }
    bool ok() const { return reached() && status >= 200 && status < 300; }
    QByteArray header(const QByteArray &name) const;
};

/// A failed call as the views show it.
struct ApiError {
    static inline const QString Name = QStringLiteral("ApiError");
    QString message;
    int status = 0;
    std::optional<QString> code;
};

} // namespace korvane
