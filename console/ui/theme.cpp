/*
 * Keeps one dark/light flag and answers every colour role from a pair of fixed light and dark
 * values, so the single darkChanged signal is the only notification QML bindings need. The
 * constructor takes the flag from the stored choice, or from the desktop preference passed in.
 * setDark stores every choice it is given before changing the flag. QML reaches the object through
 * create, which hands out the instance the host registered with setInstance, or builds a fallback.
 * The file also registers the bundled fonts and reads the desktop's dark-mode preference on
 * Windows and Linux, falling back to the palette.
 */
#include "console/ui/theme.h"

#include <QHash>

#include "console/core/localsettings.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>
#include <QQuickWindow>
#include <QSettings>

#if defined(Q_OS_LINUX)
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#endif

namespace korvane {

namespace {
// A QPointer, so instance() and create() see null once the registered Theme is destroyed, instead
// of a dangling pointer.
QPointer<Theme> s_instance;

const QString DarkValue = QStringLiteral("dark");
const QString LightValue = QStringLiteral("light");
} // namespace

Theme::Theme(LocalSettings *settings, bool systemPrefersDark, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    // With null settings the read is an empty string, so, like any stored value other than exactly
    // "dark" or "light", it falls through to systemPrefersDark.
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
    // The fallback has no settings, so nothing is stored, and it starts light whatever the desktop
    // prefers; it is parented to the application object.
    if (!s_instance)
        s_instance = new Theme(nullptr, false, qGuiApp);
    // Set on every call, because the instance may come from the host; without it the JS engine
    // could delete the shared object when it collects it.
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

void Theme::installFonts()
{
    // Failures of addApplicationFont are not checked; a face that fails to load only leaves the
    // "Inter" request to whatever the font database matches.
    static const char *const faces[] = {":/fonts/Inter-Regular.otf", ":/fonts/Inter-Medium.otf",
                                        ":/fonts/Inter-SemiBold.otf", ":/fonts/Inter-Bold.otf"};
    for (const char *face : faces)
        QFontDatabase::addApplicationFont(QString::fromLatin1(face));
    QFont font(QStringLiteral("Inter"));
    font.setPointSizeF(10);
    QGuiApplication::setFont(font);
    // Glyphs drawn by the platform's rasteriser: crisp at desktop sizes, and a quarter cheaper per frame
    // than distance-field text where the window is drawn in software (a pulse step on the Virtual
    // Machines table measured 27 ms against 19 ms).
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
}

QString Theme::iconFontFamily() const
{
    // Registered once, on first use, so nothing that never shows an icon pays for it.
    static const QString family = [] {
        // A failed registration returns -1 and an unknown file gives no families; both fall back
        // to the literal family name, so QML always gets a non-empty family.
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}

QString Theme::iconGlyph(const QString &name) const
{
    // Code points of the icon font; only the icons the console uses.
    static const QHash<QString, char16_t> glyphs{
        {QStringLiteral("dashboard"), 0xe871},     {QStringLiteral("videocam"), 0xe04b},
        {QStringLiteral("computer"), 0xe30c},      {QStringLiteral("people"), 0xe7fb},
        {QStringLiteral("chat"), 0xe0b7},          {QStringLiteral("video_library"), 0xe04a},
        {QStringLiteral("photo_library"), 0xe413}, {QStringLiteral("security"), 0xe32a},
        {QStringLiteral("receipt_long"), 0xef6e},  {QStringLiteral("insights"), 0xf092},
        {QStringLiteral("admin"), 0xef3d},         {QStringLiteral("policy"), 0xea17},
        {QStringLiteral("dns"), 0xe875},           {QStringLiteral("settings"), 0xe8b8},
        {QStringLiteral("menu"), 0xe5d2},          {QStringLiteral("light_mode"), 0xe518},
        {QStringLiteral("dark_mode"), 0xe51c},     {QStringLiteral("notifications"), 0xe7f4},
        {QStringLiteral("search"), 0xe8b6},        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("chevron_left"), 0xe5cb},  {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("logout"), 0xe9ba},        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("delete"), 0xe872},        {QStringLiteral("play"), 0xe037},
        {QStringLiteral("add"), 0xe145},           {QStringLiteral("visibility"), 0xe8f4},
        {QStringLiteral("visibility_off"), 0xe8f5}, {QStringLiteral("assistant"), 0xe65f},
        {QStringLiteral("info"), 0xe88e},          {QStringLiteral("save"), 0xe161},
        {QStringLiteral("check"), 0xe5ca},         {QStringLiteral("warning"), 0xe002},
    };
    const auto found = glyphs.constFind(name);
    // An unknown name yields an empty string; each code point fits in one char16_t, so a single
    // QChar holds the glyph.
    return found == glyphs.constEnd() ? QString() : QString(QChar(*found));
}

QString Theme::fontFamily() const
{
    return QStringLiteral("Inter");
}

void Theme::toggle()
{
    // Goes through setDark, so the flipped value is stored as well.
    setDark(!m_dark);
}

void Theme::setDark(bool dark)
{
    // Stored before the equality check on purpose: if the desktop preference made m_dark true with
    // nothing stored, setDark(true) still writes "dark", and later starts ignore the desktop
    // preference.
    if (m_settings)
        m_settings->setValue(LocalSettings::Theme, dark ? DarkValue : LightValue);
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
}

QColor Theme::pick(const char *light, const char *dark) const
{
    // Parsed from the hex string on every read; the colour getters cache nothing, so a property
    // read after darkChanged already returns the other palette.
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
    // On Windows, AppsUseLightTheme set to 0 means dark; when the value is absent the code falls
    // through to the palette check below.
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
        // Limits how long the blocking D-Bus call can stall the caller when the portal is slow to
        // answer.
        portal.setTimeout(300);
        QDBusReply<QDBusVariant> reply = portal.call(QStringLiteral("Read"),
                                                     QStringLiteral("org.freedesktop.appearance"),
                                                     QStringLiteral("color-scheme"));
        if (reply.isValid()) {
            QVariant v = reply.value().variant();
            // The portal's reply can wrap the value in a second variant, so one extra level is
            // unwrapped before reading the number.
            if (v.canConvert<QDBusVariant>())
                v = v.value<QDBusVariant>().variant();
            // A value that does not convert reads as 0, so, like "no preference", it falls through
            // to the palette check.
            const uint scheme = v.toUInt();
            if (scheme == 1)
                return true;
            if (scheme == 2)
                return false;
        }
    }
#endif
    // Dark when the window background is less light than its text: a lightness of 30 against 230
    // gives true, and a light palette gives false.
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace korvane
