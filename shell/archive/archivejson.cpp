#include "shell/archive/archivejson.h"

#include "shell/archive/filesystem.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace korvane::archive {

namespace {
const QString folderKey = QStringLiteral("folder");
}

ArchiveJson::ArchiveJson(QString dataFolder) : m_dataFolder(std::move(dataFolder)) {}

ArchiveJson::Location ArchiveJson::resolve() const
{
    if (QString error = fs::createDirectories(m_dataFolder); !error.isEmpty())
        return {{}, error};
    return {QDir(m_dataFolder).filePath(QLatin1String(fileName)), {}};
}

QByteArray ArchiveJson::serialize(const std::optional<QString> &folder)
{
    // QJsonDocument indents by four spaces; the file uses two, so the one member is laid out here and
    // only its value is encoded by Qt.
    QByteArray value = "null";
    if (folder) {
        const QByteArray array = QJsonDocument(QJsonArray{*folder}).toJson(QJsonDocument::Compact);
        value = array.mid(1, array.size() - 2);
    }
    return "{\n  \"folder\": " + value + "\n}";
}

std::optional<QString> ArchiveJson::parse(const QByteArray &content)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue folder = document.object().value(folderKey);
    if (!folder.isString())
        return std::nullopt;
    return folder.toString();
}

std::optional<QString> ArchiveJson::read() const
{
    const Location location = resolve();
    if (!location.error.isEmpty())
        return std::nullopt;
    QFile file(location.path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(file.readAll());
}

QString ArchiveJson::write(const std::optional<QString> &folder) const
{
    const Location location = resolve();
    if (!location.error.isEmpty())
        return location.error;
    // Written to a temporary file, flushed and renamed over the old one, so that a crash leaves either
    // the previous choice or the new one, never half a file.
    QSaveFile file(location.path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(serialize(folder));
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace korvane::archive
