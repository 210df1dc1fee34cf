#pragma once
// Interim copy of the shared saver's interface until it lands on main; replaced by the real one.
#include <QSaveFile>
#include <QString>

#include <memory>

namespace korvane {

class StreamedSaver {
public:
    bool open(QString path, QString *error)
    {
        m_file = std::make_unique<QSaveFile>(path);
        if (m_file->open(QIODevice::WriteOnly))
            return true;
        if (error)
            *error = m_file->errorString();
        m_file.reset();
        return false;
    }
    bool write(const QByteArray &bytes, QString *error)
    {
        if (m_file && m_file->write(bytes) == bytes.size())
            return true;
        if (error)
            *error = m_file ? m_file->errorString() : QStringLiteral("not open");
        return false;
    }
    bool commit(QString *error)
    {
        if (m_file && m_file->commit()) {
            m_file.reset();
            return true;
        }
        if (error)
            *error = m_file ? m_file->errorString() : QStringLiteral("not open");
        cancel();
        return false;
    }
    void cancel()
    {
        if (m_file)
            m_file->cancelWriting();
        m_file.reset();
    }

private:
    std::unique_ptr<QSaveFile> m_file;
};

} // namespace korvane
