#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvane::archive {

/// The system's folder-picker dialog. The shell provides the real one; tests provide their own.
class FolderPicker {
public:
    struct Picked {
        bool cancelled = false;
        QString path;  ///< the picked folder as a local path
        QString error; ///< set when the picked item could not be turned into a path
    };
    virtual ~FolderPicker() = default;
    virtual QCoro::Task<Picked> pickFolder(QString title) = 0;
};

} // namespace korvane::archive
