/*
 * Shows a directory-only, application-modal folder dialog and awaits its finished signal, mapping
 * the outcome to a Picked value.
 */
#include "shell/dialogfolderpicker.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QPointer>

namespace korvane::shell {

QCoro::Task<archive::FolderPicker::Picked> DialogFolderPicker::pickFolder(QString title)
{
    // The QPointer turns null if WA_DeleteOnClose has deleted the dialog by the time the coroutine
    // resumes.
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();

    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // A deleted or rejected dialog counts as a cancel, never as an error.
    if (!dialog || result != QDialog::Accepted)
        co_return Picked{true, {}, {}};
    const QList<QUrl> urls = dialog->selectedUrls();
    if (urls.isEmpty())
        co_return Picked{true, {}, {}};
    // A remote location is an error rather than a cancel, so the caller can tell the user why.
    if (!urls.first().isLocalFile())
        co_return Picked{false, {}, QStringLiteral("the chosen folder is not on this computer")};
    co_return Picked{false, urls.first().toLocalFile(), {}};
}

} // namespace korvane::shell
