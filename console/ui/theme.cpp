#include "console/ui/theme.h"

#include "console/core/localsettings.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>
#include <QSettings>

#if defined(Q_OS_LINUX)
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#endif

namespace korvane {

namespace {
QPointer<Theme> s_instance;

const QString DarkValue = QStringLiteral("dark");
const QString LightValue = QStringLiteral("light");
} // namespace

Theme::Theme(LocalSettings *settings, bool systemPrefersDark, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    const QString stored = settings ? settings->value(LocalSettings::Theme) : QString();
    if (stored == DarkValue)
        m_dark = true;
    else if (stored == LightValue)
        m_dark = false;
    else
        m_dark = systemPrefersDark;
}

void Theme::setInstance(Theme *theme)
{
    s_instance = theme;
}

Theme *Theme::instance()
{
    return s_instance;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    if (!s_instance)
        s_instance = new Theme(nullptr, false, qGuiApp);
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

void Theme::installFonts()
{
    static const char *const faces[] = {":/fonts/Inter-Regular.otf", ":/fonts/Inter-Medium.otf",
                                        ":/fonts/Inter-SemiBold.otf", ":/fonts/Inter-Bold.otf"};
    for (const char *face : faces)
        QFontDatabase::addApplicationFont(QString::fromLatin1(face));
    QFont font(QStringLiteral("Inter"));
    font.setPointSizeF(10);
    QGuiApplication::setFont(font);
}

QString Theme::fontFamily() const
{
    return QStringLiteral("Inter");
}

void Theme::toggle()
{
    setDark(!m_dark);
}

void Theme::setDark(bool dark)
{
    if (m_settings)
        m_settings->setValue(LocalSettings::Theme, dark ? DarkValue : LightValue);
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
}

QColor Theme::pick(const char *light, const char *dark) const
{
    return QColor(QString::fromLatin1(m_dark ? dark : light));
}

QColor Theme::background() const { return pick("#f4f6fa", "#0f1420"); }
QColor Theme::surface() const { return pick("#ffffff", "#171e2c"); }
QColor Theme::surfaceRaised() const { return pick("#eef1f6", "#1f2838"); }
QColor Theme::sidebar() const { return pick("#ffffff", "#131a27"); }
QColor Theme::border() const { return pick("#dde2ea", "#2a3446"); }
QColor Theme::text() const { return pick("#141b2b", "#e7ebf3"); }
QColor Theme::textMuted() const { return pick("#5b6678", "#98a3b7"); }
QColor Theme::accent() const { return pick("#2f6bed", "#5b8cff"); }
QColor Theme::accentText() const { return pick("#ffffff", "#0b1020"); }
QColor Theme::success() const { return pick("#1a8f4e", "#3fcf7f"); }
QColor Theme::info() const { return pick("#2f6bed", "#6f9bff"); }
QColor Theme::warning() const { return pick("#b7791f", "#f0b44c"); }
QColor Theme::danger() const { return pick("#c9302c", "#ff6b63"); }
QColor Theme::neutral() const { return pick("#6b7485", "#8a94a7"); }

bool systemPrefersDarkColorScheme()
{
#if defined(Q_OS_WIN)
    QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    if (personalize.contains(QStringLiteral("AppsUseLightTheme")))
        return personalize.value(QStringLiteral("AppsUseLightTheme")).toInt() == 0;
#elif defined(Q_OS_LINUX)
    // The desktop portal's colour-scheme preference: 1 means dark, 2 light, 0 no preference.
    QDBusInterface portal(QStringLiteral("org.freedesktop.portal.Desktop"),
                          QStringLiteral("/org/freedesktop/portal/desktop"),
                          QStringLiteral("org.freedesktop.portal.Settings"));
    if (portal.isValid()) {
        portal.setTimeout(300);
        QDBusReply<QDBusVariant> reply = portal.call(QStringLiteral("Read"),
                                                     QStringLiteral("org.freedesktop.appearance"),
                                                     QStringLiteral("color-scheme"));
        if (reply.isValid()) {
            QVariant v = reply.value().variant();
            if (v.canConvert<QDBusVariant>())
                v = v.value<QDBusVariant>().variant();
            const uint scheme = v.toUInt();
            if (scheme == 1)
                return true;
            if (scheme == 2)
                return false;
        }
    }
#endif
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace korvane
