/*
 * Manages one QSaveFile at a time. open starts a temporary write, write appends to it and counts
 * bytes, and commit or cancel ends it. Each way out resets m_file, so isOpen is false after
 * commit, cancel or a failed write.
 */
#include "console/net/streamedsaver.h"

#include <QSaveFile>

namespace korvane {

StreamedSaver::StreamedSaver() = default;

StreamedSaver::~StreamedSaver()
{
    cancel();
}

bool StreamedSaver::open(const QString &path, QString *error)
{
    // Any file still open from an earlier download is discarded before the new one starts.
    cancel();
    m_file = std::make_unique<QSaveFile>(path);
    m_written = 0;
    if (!m_file->open(QIODevice::WriteOnly)) {
        if (error)
            *error = m_file->errorString();
        m_file.reset();
        return false;
    }
    return true;
}

bool StreamedSaver::write(const QByteArray &bytes, QString *error)
{
    if (!m_file) {
        if (error)
            *error = QStringLiteral("The file is not open.");
        return false;
    }
    if (m_file->write(bytes) != bytes.size()) {
        if (error)
            *error = m_file->errorString();
        // A short write discards the partial file, so the caller must open again before writing
        // more.
        cancel();
        return false;
    }
    m_written += bytes.size();
    return true;
}

bool StreamedSaver::commit(QString *error)
{
    if (!m_file) {
        if (error)
            *error = QStringLiteral("The file is not open.");
        return false;
    }
    const bool committed = m_file->commit();
    if (!committed && error)
        *error = m_file->errorString();
    // The file is reset whether or not the commit succeeded, so a failed commit also leaves the
    // saver closed.
    m_file.reset();
    return committed;
}

void StreamedSaver::cancel()
{
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
}

bool StreamedSaver::isOpen() const
{
    return m_file != nullptr;
}

} // namespace korvane
