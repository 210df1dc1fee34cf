#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QMimeData;

namespace korvane {

/// The clipboard content for a secret (a token, a password): the text, marked so that clipboard
/// managers keep it out of their history and do not sync it — `x-kde-passwordManagerHint` = "secret"
/// (KDE's Klipper and the managers that follow it) and, on Windows, the formats that keep it out of
/// clipboard history, cloud clipboard and clipboard monitors. The caller owns the result.
QMimeData *secretMimeData(const QString &text);

/// Puts a secret on the clipboard, marked as above. Every copy of a secret goes through here.
void copySecret(const QString &text);

/// Puts ordinary text (an id, an address) on the clipboard.
void copyText(const QString &text);

/// Both for QML: `Clipboard.copySecret(text)`, `Clipboard.copyText(text)`.
class ClipboardSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Clipboard)
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE void copySecret(const QString &text) const { korvane::copySecret(text); }
    Q_INVOKABLE void copyText(const QString &text) const { korvane::copyText(text); }
};

} // namespace korvane
