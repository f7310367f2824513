#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantAnimation>
#include <QVariantMap>

#include "kinlo_components/theme/color_theme.h"
#include "kinlo_components/theme/root_theme.h"
#include "kinlo_components/theme/text_style.h"
#include "kinlo_components/theme/ui/kinlo_fonts.h"

#include <set>

class QQmlEngine;
class QJSEngine;

namespace kinlo {

// A core colour as a QColor (ARGB kept).
QColor toQColor(Color color);

// The module's colours, text roles and shadow rule as the QML singleton `Theme`.
class ThemeModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON

    Q_PROPERTY(QColor kinloBeige READ kinloBeige NOTIFY themeChanged)
    Q_PROPERTY(QColor kinloNavy READ kinloNavy NOTIFY themeChanged)
    Q_PROPERTY(QColor kinloBlack READ kinloBlack NOTIFY themeChanged)
    Q_PROPERTY(QColor prescriptions READ prescriptions NOTIFY themeChanged)
    Q_PROPERTY(QColor prescriptionsLight READ prescriptionsLight NOTIFY themeChanged)
    Q_PROPERTY(QColor assessments READ assessments NOTIFY themeChanged)
    Q_PROPERTY(QColor assessmentsLight READ assessmentsLight NOTIFY themeChanged)
    Q_PROPERTY(QColor session READ session NOTIFY themeChanged)
    Q_PROPERTY(QColor sessionLight READ sessionLight NOTIFY themeChanged)
    Q_PROPERTY(QColor iconsColor READ iconsColor NOTIFY themeChanged)
    // The four optional colours are invalid (`.valid` false in QML) when the host gave none.
    Q_PROPERTY(QColor buttonBackgroundColor READ buttonBackgroundColor NOTIFY themeChanged)
    Q_PROPERTY(QColor sliderInputColor READ sliderInputColor NOTIFY themeChanged)
    Q_PROPERTY(QColor sliderInputBackgroundColor READ sliderInputBackgroundColor NOTIFY themeChanged)
    Q_PROPERTY(QColor sliderInputIconColor READ sliderInputIconColor NOTIFY themeChanged)
    // The slider's colours with their fallbacks applied.
    Q_PROPERTY(QColor sliderActiveColor READ sliderActiveColor NOTIFY themeChanged)
    Q_PROPERTY(QColor sliderTrackColor READ sliderTrackColor NOTIFY themeChanged)
    Q_PROPERTY(QColor sliderHandleColor READ sliderHandleColor NOTIFY themeChanged)
    Q_PROPERTY(bool hideDropShadow READ hideDropShadow NOTIFY themeChanged)

    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY themeChanged)
    Q_PROPERTY(bool isAppBarTransparent READ isAppBarTransparent NOTIFY themeChanged)
    Q_PROPERTY(QString appBarFontFamily READ appBarFontFamily NOTIFY themeChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY themeChanged)
    // The root view's app bar and button styles.
    Q_PROPERTY(QColor appBarBackgroundColor READ appBarBackgroundColor NOTIFY themeChanged)
    Q_PROPERTY(QColor appBarForegroundColor READ appBarForegroundColor NOTIFY themeChanged)
    Q_PROPERTY(QFont appBarTitleFont READ appBarTitleFont NOTIFY themeChanged)
    Q_PROPERTY(qreal buttonWidth READ buttonWidth CONSTANT)
    Q_PROPERTY(qreal buttonHeight READ buttonHeight CONSTANT)
    Q_PROPERTY(qreal buttonRadius READ buttonRadius CONSTANT)
    Q_PROPERTY(qreal filledButtonElevation READ filledButtonElevation NOTIFY themeChanged)
    Q_PROPERTY(QColor outlinedButtonBorderColor READ outlinedButtonBorderColor NOTIFY themeChanged)
    Q_PROPERTY(qreal outlinedButtonBorderWidth READ outlinedButtonBorderWidth CONSTANT)

    Q_PROPERTY(QFont displayLarge READ displayLarge NOTIFY themeChanged)
    Q_PROPERTY(QFont displayMedium READ displayMedium NOTIFY themeChanged)
    Q_PROPERTY(QFont displaySmall READ displaySmall NOTIFY themeChanged)
    Q_PROPERTY(QFont headlineLarge READ headlineLarge NOTIFY themeChanged)
    Q_PROPERTY(QFont headlineMedium READ headlineMedium NOTIFY themeChanged)
    Q_PROPERTY(QFont headlineSmall READ headlineSmall NOTIFY themeChanged)
    Q_PROPERTY(QFont titleLarge READ titleLarge NOTIFY themeChanged)
    Q_PROPERTY(QFont titleMedium READ titleMedium NOTIFY themeChanged)
    Q_PROPERTY(QFont titleSmall READ titleSmall NOTIFY themeChanged)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge NOTIFY themeChanged)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium NOTIFY themeChanged)
    Q_PROPERTY(QFont bodySmall READ bodySmall NOTIFY themeChanged)
    Q_PROPERTY(QFont labelLarge READ labelLarge NOTIFY themeChanged)
    Q_PROPERTY(QFont labelMedium READ labelMedium NOTIFY themeChanged)
    Q_PROPERTY(QFont labelSmall READ labelSmall NOTIFY themeChanged)

public:
    // No default constructor on purpose: Qt 6.4 builds a default-constructible singleton itself and
    // only calls create() for types it cannot construct.
    explicit ThemeModel(QObject* parent);

    // When on, a later apply() moves every colour to its new value linearly over the root
    // styles' animation time instead of at once (the module's theme; tests keep it off).
    void setAnimatesChanges(bool animates) { _animatesChanges = animates; }
    // The font files text is drawn from: from here on, each text theme applied has its weights'
    // files registered first (the current one's at once). Not owned; null for none.
    void setFonts(KinloFonts* fonts);

    // The theme provided to `qmlEngine` (engine_services.h), which the caller keeps; without one a
    // default theme owned by the engine, so views still look right.
    static ThemeModel* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // Restyles every view that binds to `Theme`.
    void apply(const ColorTheme& colors, const TextTheme& text, Color primaryColor = Color(0xFF3E66B9),
               bool isAppBarTransparent = false,
               const QString& appBarFontFamily = QStringLiteral("Montserrat"));
    // Switches only the shadow rule (the host theme changes it through apply).
    void setHideDropShadow(bool hide);

    // The shadow a view draws for `color`, offset (dx, dy) and blur, or none when `hidden`:
    // {color, offsetX, offsetY, blur, radius, samples, visible}; radius and samples are DropShadow's.
    Q_INVOKABLE QVariantMap boxShadow(const QColor& color, qreal dx, qreal dy, qreal blur, bool hidden) const;
    // "assets/icon_close.svg" (or "icon_close.svg") as the resource URL of the packaged asset.
    Q_INVOKABLE QUrl asset(const QString& name) const;
    // Effect-free stand-ins for shadows, tints and rounded pictures (see kinlo_images.h).
    Q_INVOKABLE QString shadowImage(const QColor& color, qreal blur, qreal cornerRadius) const;
    Q_INVOKABLE int shadowMargin(qreal blur) const;
    Q_INVOKABLE QString textShadowImage(const QColor& color, qreal blur, const QString& text, const QFont& font,
                                        qreal width, qreal height, int alignment, bool wrap) const;
    Q_INVOKABLE QString tintedAsset(const QString& name, const QColor& color) const;
    Q_INVOKABLE QString roundedAsset(const QString& name, qreal cornerRadius) const;
    // The asset for an Image with fillMode PreserveAspectFit: drawn as from asset(name), read
    // without loading every image format plugin (a first page's cost).
    Q_INVOKABLE QString fittedAsset(const QString& name) const;

    QColor kinloBeige() const { return _kinloBeige; }
    QColor kinloNavy() const { return _kinloNavy; }
    QColor kinloBlack() const { return _kinloBlack; }
    QColor prescriptions() const { return _prescriptions; }
    QColor prescriptionsLight() const { return _prescriptionsLight; }
    QColor assessments() const { return _assessments; }
    QColor assessmentsLight() const { return _assessmentsLight; }
    QColor session() const { return _session; }
    QColor sessionLight() const { return _sessionLight; }
    QColor iconsColor() const { return _iconsColor; }
    QColor buttonBackgroundColor() const { return _buttonBackgroundColor; }
    QColor sliderInputColor() const { return _sliderInputColor; }
    QColor sliderInputBackgroundColor() const { return _sliderInputBackgroundColor; }
    QColor sliderInputIconColor() const { return _sliderInputIconColor; }
    QColor sliderActiveColor() const;
    QColor sliderTrackColor() const;
    QColor sliderHandleColor() const;
    bool hideDropShadow() const { return _hideDropShadow; }
    QColor primaryColor() const { return _primaryColor; }
    bool isAppBarTransparent() const { return _isAppBarTransparent; }
    QString appBarFontFamily() const { return _appBarFontFamily; }
    QColor textColor() const { return _kinloBlack; }
    QColor appBarBackgroundColor() const { return toQColor(_styles.appBarBackground); }
    QColor appBarForegroundColor() const { return toQColor(_styles.appBarForeground); }
    QFont appBarTitleFont() const;
    qreal buttonWidth() const { return _styles.buttonWidth; }
    qreal buttonHeight() const { return _styles.buttonHeight; }
    qreal buttonRadius() const { return _styles.buttonRadius; }
    qreal filledButtonElevation() const { return _styles.filledButtonElevation; }
    QColor outlinedButtonBorderColor() const { return toQColor(_styles.outlinedButtonBorder); }
    qreal outlinedButtonBorderWidth() const { return _styles.outlinedButtonBorderWidth; }

    QFont displayLarge() const { return _fonts[0]; }
    QFont displayMedium() const { return _fonts[1]; }
    QFont displaySmall() const { return _fonts[2]; }
    QFont headlineLarge() const { return _fonts[3]; }
    QFont headlineMedium() const { return _fonts[4]; }
    QFont headlineSmall() const { return _fonts[5]; }
    QFont titleLarge() const { return _fonts[6]; }
    QFont titleMedium() const { return _fonts[7]; }
    QFont titleSmall() const { return _fonts[8]; }
    QFont bodyLarge() const { return _fonts[9]; }
    QFont bodyMedium() const { return _fonts[10]; }
    QFont bodySmall() const { return _fonts[11]; }
    QFont labelLarge() const { return _fonts[12]; }
    QFont labelMedium() const { return _fonts[13]; }
    QFont labelSmall() const { return _fonts[14]; }

signals:
    void themeChanged();

private:
    using Colors = std::array<QColor, 15>;
    Colors colors() const;
    void setColors(const Colors& colors);
    void animateColors(const Colors& from, const Colors& to);

    QColor _kinloBeige;
    QColor _kinloNavy;
    QColor _kinloBlack;
    QColor _prescriptions;
    QColor _prescriptionsLight;
    QColor _assessments;
    QColor _assessmentsLight;
    QColor _session;
    QColor _sessionLight;
    QColor _iconsColor;
    QColor _buttonBackgroundColor;
    QColor _sliderInputColor;
    QColor _sliderInputBackgroundColor;
    QColor _sliderInputIconColor;
    bool _hideDropShadow = false;
    QColor _primaryColor;
    bool _isAppBarTransparent = false;
    QString _appBarFontFamily;
    std::array<QFont, kTextRoles.size()> _fonts;
    RootStyles _styles;
    bool _animatesChanges = false;
    KinloFonts* _kinloFonts = nullptr;
    std::set<int> _textWeights;
    QVariantAnimation* _colorAnimation = nullptr;
};

// A text style as the QFont QML draws with; a style without a size takes the role's standard size.
QFont toQFont(const TextStyle& style, double standardSize);

// Registers every Montserrat_*.ttf in `dir` with the application's font database at once; returns how
// many files were loaded (0 when the folder is missing or holds none), their ids appended to `ids`,
// for QFontDatabase::removeApplicationFont.
int loadKinloFonts(const QString& dir, QList<int>* ids = nullptr);

}  // namespace kinlo
