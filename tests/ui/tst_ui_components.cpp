#include "console/ui/theme.h"

#include <QLocale>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)

using namespace korvane;

/// Prepares what the host normally provides: the Material style, the bundled fonts, the theme
/// instance, the module's import path, and a fixed locale so grouped counts read the same everywhere.
class ComponentTestSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Theme::installFonts();
        Theme::setInstance(&m_theme);
    }

    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/")); }

private:
    Theme m_theme{nullptr, false};
};

QUICK_TEST_MAIN_WITH_SETUP(ui_components, ComponentTestSetup)

#include "tst_ui_components.moc"
