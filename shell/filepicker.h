#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvane::shell {

/// The system's file dialogs. The shell provides the real ones; tests provide their own.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    /// Where to save a new file; nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(QString title, QString suggestedName,
                                                                QStringList filters) = 0;
    /// Which file to open; nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseOpenFile(QString title, QStringList filters) = 0;
};

/// The system's dialogs, shown without blocking the event loop.
class DialogFilePicker final : public FilePicker {
public:
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString title, QString suggestedName,
                                                        QStringList filters) override;
    QCoro::Task<std::optional<QString>> chooseOpenFile(QString title, QStringList filters) override;
};

} // namespace korvane::shell
