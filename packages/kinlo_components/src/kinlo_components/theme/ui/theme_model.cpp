/*
 * Holds the current theme and hands it to QML as colours, fonts and styles, with helpers that turn
 * asset names and shadow parameters into URLs. apply() is the main way in: it stores the new
 * values, rebuilds fonts and root styles, and emits themeChanged so that bindings read them again.
 * When changes are animated, the colours are first set back to their old values and moved on by a
 * QVariantAnimation, while everything else switches at once. The constructor applies a default
 * theme, so the getters have values from the start.
 */
#include "kinlo_components/theme/ui/theme_model.h"

#include "kinlo_components/navigation/ui/engine_services.h"
#include "kinlo_components/theme/ui/kinlo_images.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtMath>
#include <tuple>

namespace kinlo {

namespace {

// Sizes a text role takes when the host's style for it has none (the toolkit's standard type scale).
constexpr std::array<double, kTextRoles.size()> kStandardRoleSizes{57, 45, 36, 32, 28, 24, 22, 16,
                                                                   14, 16, 14, 12, 14, 12, 11};

// No colour becomes an invalid QColor, which the slider getters and mix() test with isValid().
QColor optionalColor(const std::optional<ThemeColor>& color) {
    return color ? toQColor(color->color()) : QColor();
}

}  // namespace

QColor toQColor(Color color) {
    return QColor::fromRgba(color.value());
}

QFont toQFont(const TextStyle& style, double standardSize) {
    QFont font(QString::fromStdString(fontFamilyForDisplay(style.family)));
    // QFont takes only pixel sizes above zero, so a size that rounds to 0 is raised to 1.
    font.setPixelSize(qMax(1, qRound(style.size.value_or(standardSize))));
    font.setWeight(static_cast<QFont::Weight>(style.weight));
    return font;
}

ThemeModel::ThemeModel(QObject* parent) : QObject(parent) {
    // Neither animation nor fonts are set up yet, so this takes effect directly and registers no
    // font files.
    apply(ColorTheme{}, defaultTextTheme());
}

ThemeModel* ThemeModel::create(QQmlEngine* qmlEngine, QJSEngine*) {
    if (ThemeModel* provided = providedByEngine<ThemeModel>(qmlEngine)) {
        // C++ keeps the instance; the engine must not delete it.
        QJSEngine::setObjectOwnership(provided, QJSEngine::CppOwnership);
        return provided;
    }
    return new ThemeModel(qmlEngine);
}

// The order here must match setColors(), since the two pair the colours by position alone. A new
// animated colour needs a place in both and a larger Colors array.
ThemeModel::Colors ThemeModel::colors() const {
    return {_kinloBeige, _kinloNavy,  _kinloBlack,   _prescriptions, _prescriptionsLight,
            _assessments, _assessmentsLight, _session, _sessionLight,  _iconsColor,
            _buttonBackgroundColor, _sliderInputColor, _sliderInputBackgroundColor, _sliderInputIconColor,
            _primaryColor};
}

// Emits nothing; callers emit themeChanged once all the colours are in place.
void ThemeModel::setColors(const Colors& c) {
    std::tie(_kinloBeige, _kinloNavy, _kinloBlack, _prescriptions, _prescriptionsLight, _assessments,
             _assessmentsLight, _session, _sessionLight, _iconsColor, _buttonBackgroundColor, _sliderInputColor,
             _sliderInputBackgroundColor, _sliderInputIconColor, _primaryColor) =
        std::tie(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14]);
}

namespace {

// A colour part way from `a` to `b`; an unset colour on either side switches at the end.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    // A change from unset to red stays unset until t reaches 1, so a getter with a fallback shows
    // that fallback until the end.
    if (!a.isValid() || !b.isValid()) return t < 1 ? a : b;
    const auto lerp = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

}  // namespace

// Takes its duration from _styles, so apply() must have rebuilt the root styles before calling
// this.
void ThemeModel::animateColors(const Colors& from, const Colors& to) {
    if (_colorAnimation == nullptr) {
        _colorAnimation = new QVariantAnimation(this);
        _colorAnimation->setStartValue(0.0);
        _colorAnimation->setEndValue(1.0);
        _colorAnimation->setEasingCurve(QEasingCurve::Linear);
    }
    _colorAnimation->stop();
    // The earlier handler holds its own end colours; left connected, it would keep writing them
    // over the new change.
    _colorAnimation->disconnect(this);
    _colorAnimation->setDuration(_styles.themeAnimationMs);
    // `from` and `to` are captured by value because they are locals of apply(), gone before the
    // animation ends.
    connect(_colorAnimation, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant& value) {
        const qreal t = value.toReal();
        Colors now;
        for (std::size_t i = 0; i < now.size(); ++i) now[i] = mix(from[i], to[i], t);
        setColors(now);
        emit themeChanged();
    });
    // The members already hold the target colours, so they are set back before the first step, or
    // views would flash the final theme.
    setColors(from);
    _colorAnimation->start();
}

QFont ThemeModel::appBarTitleFont() const {
    QFont font = labelMedium();
    font.setFamily(_appBarFontFamily);
    return font;
}

// The order matters: the old colours are copied before they are overwritten, font files are
// ensured before fonts are built, and the root styles come after the shadow flag they depend on.
void ThemeModel::apply(const ColorTheme& colors, const TextTheme& text, Color primaryColor,
                       bool isAppBarTransparent, const QString& appBarFontFamily) {
    // A colour part way through a change moves on from where it is.
    const Colors from = this->colors();
    _kinloBeige = toQColor(colors.kinloBeige.color());
    _kinloNavy = toQColor(colors.kinloNavy.color());
    _kinloBlack = toQColor(colors.kinloBlack.color());
    _prescriptions = toQColor(colors.prescriptions.color());
    _prescriptionsLight = toQColor(colors.prescriptionsLight.color());
    _assessments = toQColor(colors.assessments.color());
    _assessmentsLight = toQColor(colors.assessmentsLight.color());
    _session = toQColor(colors.session.color());
    _sessionLight = toQColor(colors.sessionLight.color());
    _iconsColor = toQColor(colors.iconsColor.color());
    _buttonBackgroundColor = optionalColor(colors.buttonBackgroundColor);
    _sliderInputColor = optionalColor(colors.sliderInputColor);
    _sliderInputBackgroundColor = optionalColor(colors.sliderInputBackgroundColor);
    _sliderInputIconColor = optionalColor(colors.sliderInputIconColor);
    _hideDropShadow = colors.hideDropShadow;
    _primaryColor = toQColor(primaryColor);
    _isAppBarTransparent = isAppBarTransparent;
    _appBarFontFamily = appBarFontFamily;
    // Text laid out in a weight whose file comes later would keep the weight it fell back to.
    _textWeights = KinloFonts::weightsOf(text);
    if (_kinloFonts != nullptr) _kinloFonts->ensure(_textWeights);
    for (std::size_t i = 0; i < kTextRoles.size(); ++i) {
        // The index ties three lists together: kTextRoles, kStandardRoleSizes and the numbered
        // getters in the header, where _fonts[0] is displayLarge. Reordering one means reordering
        // all.
        _fonts[i] = toQFont(text.*kTextRoles[i].member, kStandardRoleSizes[i]);
    }
    _styles = rootStyles(primaryColor, isAppBarTransparent, _hideDropShadow);
    const Colors to = this->colors();
    if (_animatesChanges && from != to) animateColors(from, to);
    // Emitted even when the colours are equal or animated, because fonts, styles and flags may
    // have changed and take effect now.
    emit themeChanged();
}

void ThemeModel::setHideDropShadow(bool hide) {
    if (_hideDropShadow == hide) return;
    _hideDropShadow = hide;
    // Patches the one style value changed here instead of rebuilding the root styles; the next
    // apply() sets both from its own theme.
    _styles.filledButtonElevation = hide ? 0 : 6;
    emit themeChanged();
}

QColor ThemeModel::sliderActiveColor() const {
    return _sliderInputColor.isValid() ? _sliderInputColor : _assessments;
}

QColor ThemeModel::sliderTrackColor() const {
    return _sliderInputBackgroundColor.isValid() ? _sliderInputBackgroundColor : QColor(0xF6, 0xE0, 0xA6);
}

QColor ThemeModel::sliderHandleColor() const {
    return _sliderInputIconColor.isValid() ? _sliderInputIconColor : _assessments;
}

// A negative blur counts as 0.
QVariantMap ThemeModel::boxShadow(const QColor& color, qreal dx, qreal dy, qreal blur, bool hidden) const {
    const BoxShadow shadow = shadowOrNone(
        hidden, BoxShadow{Color(color.rgba()), double(dx), double(dy), double(qMax(0.0, blur)), 0});
    // A blur radius b is a Gaussian of sigma 0.57735 b + 0.5; DropShadow's radius r has sigma (r + 1) / 3.33.
    const qreal radius = shadow.blur > 0 ? qCeil((0.57735 * shadow.blur + 0.5) * 3.33 - 1) : 0;
    // For a blur of 10 the radius is ceil(6.2735 * 3.33 - 1) = 20, with 41 samples; without blur
    // they are 0 and 1.
    return {
        {QStringLiteral("color"), toQColor(shadow.color)},
        {QStringLiteral("offsetX"), shadow.dx},
        {QStringLiteral("offsetY"), shadow.dy},
        {QStringLiteral("blur"), shadow.blur},
        {QStringLiteral("radius"), radius},
        {QStringLiteral("samples"), int(2 * radius + 1)},
        {QStringLiteral("visible"), !hidden},
    };
}

QUrl ThemeModel::asset(const QString& name) const {
    const QUrl given(name);
    // A name that already has a scheme, such as "qrc:/x.svg", is a full URL and passes unchanged.
    if (!given.scheme().isEmpty()) return given;
    QString path = name;
    if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    if (!path.startsWith(QLatin1String("assets/"))) path.prepend(QLatin1String("assets/"));
    return QUrl(QStringLiteral("qrc:/kinlo/") + path);
}

// Only builds the URL; the picture is drawn when an Image loads it, which needs
// installKinloImages() to have run on that engine.
QString ThemeModel::shadowImage(const QColor& color, qreal blur, qreal cornerRadius) const {
    return shadowImageUrl(color, blur, cornerRadius);
}

// The kinlo:: is needed: the member hides the free function of the same name, and an unqualified
// call would call itself forever.
int ThemeModel::shadowMargin(qreal blur) const { return kinlo::shadowMargin(blur); }

QString ThemeModel::textShadowImage(const QColor& color, qreal blur, const QString& text, const QFont& font,
                                    qreal width, qreal height, int alignment, bool wrap) const {
    // The wrap flag travels in the same number as the alignment, as drawText takes both in one set
    // of flags.
    return textShadowUrl(color, blur, text, font, QSizeF(width, height),
                         alignment | (wrap ? Qt::TextWordWrap : 0));
}

// `name` must be a packaged asset. Unlike asset(), this doesn't pass full URLs through but puts
// "assets/" before them.
QString ThemeModel::tintedAsset(const QString& name, const QColor& color) const { return tintedAssetUrl(name, color); }

QString ThemeModel::fittedAsset(const QString& name) const { return fittedAssetUrl(name); }

QString ThemeModel::roundedAsset(const QString& name, qreal cornerRadius) const {
    return roundedAssetUrl(name, cornerRadius);
}

void ThemeModel::setFonts(KinloFonts* fonts) {
    _kinloFonts = fonts;
    // _textWeights is already filled by the apply() in the constructor, so fonts set later still
    // catch up with the theme in use.
    if (_kinloFonts != nullptr) _kinloFonts->ensure(_textWeights);
}

// The loader is a temporary that ends with this statement; the caller keeps only the count and the
// ids.
int loadKinloFonts(const QString& dir, QList<int>* ids) { return KinloFonts(dir, ids).loadRest(); }

}  // namespace kinlo
