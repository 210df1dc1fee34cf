/*
 * Both dialogs are configured by their own methods and then run by runDialog, which makes them
 * application-modal, deletes them on close and awaits their result without blocking the event
 * loop. Each answer is a local file path, or nullopt for anything else.
 */
#include "shell/filepicker.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

namespace korvane::shell {

namespace {

QCoro::Task<std::optional<QString>> runDialog(QPointer<QFileDialog> dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    const QList<QUrl> urls = dialog->selectedUrls();
    // A remote selection is treated like a cancel, so callers only ever receive local paths.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        co_return std::nullopt;
    co_return urls.first().toLocalFile();
}

} // namespace

QCoro::Task<std::optional<QString>> DialogFilePicker::chooseSaveFile(QString title, QString suggestedName,
                                                                      QStringList filters)
{
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Saving starts in the user's downloads folder, with the suggested name preselected.
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    dialog->selectFile(suggestedName);
    // Filters are applied only when given, so an empty list keeps the dialog's default.
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    co_return co_await runDialog(dialog);
}

QCoro::Task<std::optional<QString>> DialogFilePicker::chooseOpenFile(QString title, QStringList filters)
{
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile lets only a file that already exists be accepted.
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    co_return co_await runDialog(dialog);
}

} // namespace korvane::shell
