#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvane::archive {

/// `archive.json`: the remembered archive folder, the only thing that carries the choice to the next
/// start. A JSON object with one member `folder` (text, or null when none is chosen).
class ArchiveJson {
public:
    static constexpr auto fileName = "archive.json";

    /// `dataFolder` is the per-user application-data folder named by the application identifier.
    explicit ArchiveJson(QString dataFolder);

    struct Location {
        QString path;
        QString error; ///< set when the data folder could not be created
    };
    /// The file's path; the data folder is created (with parents) first.
    Location resolve() const;

    /// The remembered folder; absent when none is remembered or the file is missing or unreadable.
    std::optional<QString> read() const;

    /// Replaces the whole file; returns the error text, or an empty string on success.
    QString write(const std::optional<QString> &folder) const;

    /// The file's content for `folder`, with two-space indentation.
    static QByteArray serialize(const std::optional<QString> &folder);
    /// The `folder` member of `content`; absent when it is null or missing, or the content is not a
    /// JSON object (only whitespace may follow it).
    static std::optional<QString> parse(const QByteArray &content);

private:
    QString m_dataFolder;
};

} // namespace korvane::archive
