#include "console/ui/secretclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>

namespace korvane {

namespace {
// A Windows clipboard format named `name`, carried through Qt's Windows clipboard as that format.
QString windowsFormat(const char *name)
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(name));
}

QByteArray littleEndianDword(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}
} // namespace

QMimeData *secretMimeData(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // Windows: present means "do not monitor"; the two DWORD formats set to 0 keep the text out of
    // clipboard history and the cloud clipboard.
    data->setData(windowsFormat("ExcludeClipboardContentFromMonitorProcessing"), QByteArray(1, '\0'));
    data->setData(windowsFormat("CanIncludeInClipboardHistory"), littleEndianDword(0));
    data->setData(windowsFormat("CanUploadToCloudClipboard"), littleEndianDword(0));
    return data;
}

void copySecret(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(secretMimeData(text)); // the clipboard takes ownership
}

void copyText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace korvane
