#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace korvane::demo {

// One part of a multipart/form-data body.
struct FormPart {
    QString name;
    std::optional<QString> fileName; // set for file parts
    QByteArray contentType;
    QByteArray data;
};

// Splits a multipart/form-data body by the boundary of its Content-Type header. Nothing when the
// header has no boundary or the body does not follow it.
std::optional<QList<FormPart>> parseMultipart(const QByteArray &contentType, const QByteArray &body);

} // namespace korvane::demo
