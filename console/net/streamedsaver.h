#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSaveFile;

namespace korvane {

/// Writes a download to the file the user chose, through `QSaveFile`: the file appears (or replaces
/// the old one) only at `commit()`. A cancelled, failed or abandoned download leaves nothing behind.
class StreamedSaver {
public:
    StreamedSaver();
    ~StreamedSaver();
    StreamedSaver(const StreamedSaver &) = delete;
    StreamedSaver &operator=(const StreamedSaver &) = delete;

    /// Starts a new file at `path`; the error is the system's text.
    bool open(const QString &path, QString *error);
    bool write(const QByteArray &bytes, QString *error);
    /// Makes the file appear; false (with the system's text) when it could not be completed.
    bool commit(QString *error);
    /// Drops everything written so far.
    void cancel();

    bool isOpen() const;
    qint64 written() const { return m_written; }

private:
    std::unique_ptr<QSaveFile> m_file;
    qint64 m_written = 0;
};

} // namespace korvane
