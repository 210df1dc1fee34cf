#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace korvane {

class LocalSettings;

/// The light and dark colour theme. The choice is stored under `qv-theme` ("dark" or "light");
/// without a stored choice the system's dark-mode preference decides, and without one, light.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

    Q_PROPERTY(QColor background READ background NOTIFY darkChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY darkChanged)
    Q_PROPERTY(QColor surfaceRaised READ surfaceRaised NOTIFY darkChanged)
    Q_PROPERTY(QColor sidebar READ sidebar NOTIFY darkChanged)
    Q_PROPERTY(QColor border READ border NOTIFY darkChanged)
    Q_PROPERTY(QColor text READ text NOTIFY darkChanged)
    Q_PROPERTY(QColor textMuted READ textMuted NOTIFY darkChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY darkChanged)
    Q_PROPERTY(QColor accentText READ accentText NOTIFY darkChanged)
    Q_PROPERTY(QColor success READ success NOTIFY darkChanged)
    Q_PROPERTY(QColor info READ info NOTIFY darkChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY darkChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY darkChanged)
    Q_PROPERTY(QColor neutral READ neutral NOTIFY darkChanged)

public:
    /// `settings` may be null (no persistence); `systemPrefersDark` is the desktop's preference.
    explicit Theme(LocalSettings *settings, bool systemPrefersDark, QObject *parent = nullptr);

    /// The instance QML sees; the host sets it before loading any QML.
    static void setInstance(Theme *theme);
    static Theme *instance();
    static Theme *create(QQmlEngine *, QJSEngine *);

    /// Adds the bundled Inter faces to the application's fonts and makes Inter the default font.
    static void installFonts();
    /// The family of the bundled Material Design icon font, registered on first use.
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)
    QString iconFontFamily() const;
    /// The glyph of a named icon ("dashboard", "delete", …); empty for a name it does not know.
    Q_INVOKABLE QString iconGlyph(const QString &name) const;

    bool dark() const { return m_dark; }
    QString fontFamily() const;

    /// Flips the theme and stores the new value.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void setDark(bool dark);

    QColor background() const;
    QColor surface() const;
    QColor surfaceRaised() const;
    QColor sidebar() const;
    QColor border() const;
    QColor text() const;
    QColor textMuted() const;
    QColor accent() const;
    QColor accentText() const;
    QColor success() const;
    QColor info() const;
    QColor warning() const;
    QColor danger() const;
    QColor neutral() const;

Q_SIGNALS:
    void darkChanged();

private:
    QColor pick(const char *light, const char *dark) const;

    QPointer<LocalSettings> m_settings;
    bool m_dark = false;
};

/// The desktop's dark-mode preference, or false when it cannot be told.
bool systemPrefersDarkColorScheme();

} // namespace korvane
