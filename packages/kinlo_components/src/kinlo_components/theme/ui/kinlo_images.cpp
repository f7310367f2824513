#include "kinlo_components/theme/ui/kinlo_images.h"

#include <QFileInfo>
#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QtMath>
#include <memory>
#include <vector>

namespace kinlo {

namespace {

// Colours travel as AARRGGBB hex digits: a "#" would end the URL's path.
QColor colorOf(const QString& hex) { return QColor::fromRgba(hex.toUInt(nullptr, 16)); }

// A blur of 10 gives a sigma of about 6.27; zero or less gives 0, which blurAlpha takes as "leave
// the shape sharp".
double sigmaOf(double blur) { return blur > 0 ? 0.57735 * blur + 0.5 : 0; }

// Three box blurs approximate a Gaussian; done on the alpha channel only.
void blurAlpha(std::vector<float>& alpha, int width, int height, double sigma) {
    if (sigma <= 0) return;
    // Three boxes of width w have a joint variance of (w * w - 1) / 4, so w is sqrt(4 * sigma *
    // sigma + 1) and the radius is about half of it. For sigma 6.27, w is 12.59 and the radius 6,
    // a box of 13 samples.
    const int radius = std::max(1, int(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2)));
    std::vector<float> line(std::max(width, height));
    // Blurs `count` lines of `length` samples each. `at` returns a reference, so the same accessor
    // reads the samples and writes the result back.
    auto pass = [&](int count, int length, auto at) {
        for (int c = 0; c < count; ++c) {
            float sum = 0;
            // Samples outside the line count as 0 while the divisor stays the full box width, so
            // the shape fades out at the image's edges.
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? at(c, i) : 0;
            // The sum slides along instead of being added up anew, so the cost doesn't grow with
            // the radius. With radius 6, going from i = 10 to 11 drops sample 4 and adds sample
            // 17. Results go to `line` first, because the samples that leave the window must still
            // hold their old values.
            for (int i = 0; i < length; ++i) {
                line[i] = sum / float(2 * radius + 1);
                const int out = i - radius;
                const int in = i + radius + 1;
                if (out >= 0) sum -= at(c, out);
                if (in < length) sum += at(c, in);
            }
            for (int i = 0; i < length; ++i) at(c, i) = line[i];
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(height, width, [&](int y, int x) -> float& { return alpha[y * width + x]; });
        pass(width, height, [&](int x, int y) -> float& { return alpha[y * width + x]; });
    }
}

// The alpha of `shape` blurred and filled with `color`.
QImage blurredInColor(const QImage& shape, const QColor& color, double blur) {
    // `shape` must be Format_Alpha8: its rows are read as one byte per pixel.
    const int width = shape.width();
    const int height = shape.height();
    std::vector<float> alpha(std::size_t(width) * height);
    // Rows are fetched one by one because a QImage may pad them; the float buffer has no padding.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) alpha[y * width + x] = shape.constScanLine(y)[x] / 255.0f;
    blurAlpha(alpha, width, height, sigmaOf(blur));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The running sum can drift slightly past 0 or 1 through float rounding, hence the
            // clamp before the colour's own alpha is applied.
            const float a = std::clamp(alpha[y * width + x], 0.0f, 1.0f) * float(color.alphaF());
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(std::lround(a * 255))));
        }
    }
    return image;
}

// The shape is as small as a nine-patch allows: margin, corner, one middle pixel to stretch,
// corner, margin. Blur 10 with corner radius 8 gives a margin of 19 and a side of 2 * (19 + 8) + 1
// = 55, with a rectangle of 17 inside.
QImage shadowImage(const QColor& color, double blur, double cornerRadius) {
    const int margin = shadowMargin(blur);
    const int radius = int(std::ceil(std::max(0.0, cornerRadius)));
    const int side = 2 * (margin + radius) + 1;
    QImage shape(side, side, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(margin, margin, side - 2 * margin, side - 2 * margin), radius, radius);
    }
    return blurredInColor(shape, color, blur);
}

// Sizes beyond this are no text of ours: refuse them rather than allocate them.
constexpr int kMaxTextShadowSide = 4096;

// Gives a null image for an empty or oversized box. `alignment` goes to drawText as its flags, so
// it may carry Qt::TextWordWrap besides the alignment.
QImage textShadow(const QColor& color, double blur, const QSize& box, int alignment, const QFont& font,
                  const QString& text) {
    const int margin = shadowMargin(blur);
    if (box.isEmpty() || box.width() > kMaxTextShadowSide || box.height() > kMaxTextShadowSide) return {};
    QImage shape(box.width() + 2 * margin, box.height() + 2 * margin, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(margin, margin, box.width(), box.height()), alignment, text);
    }
    return blurredInColor(shape, color, blur);
}

// A reader of the packaged asset `path`, in the format its name says. Left to guess, or even only to
// confirm a format it reads itself (PNG), the reader loads and asks every image format plugin
// installed: a few milliseconds on the first page.
std::unique_ptr<QImageReader> assetReader(const QString& path) {
    auto reader = std::make_unique<QImageReader>(QStringLiteral(":/kinlo/") + path, QFileInfo(path).suffix().toLatin1());
    reader->setAutoDetectImageFormat(false);
    return reader;
}

// Scales while decoding. For a 40x20 asset and a requested 24x24, `crop` gives 48x24, which covers
// the box, and otherwise 24x12, which fits inside it. Without a usable requested size the asset
// keeps its own.
QImage readAsset(const QString& path, const QSize& size, bool crop) {
    const auto readerOwner = assetReader(path);
    QImageReader& reader = *readerOwner;
    if (size.isValid() && !size.isEmpty()) {
        const QSize natural = reader.size();
        if (natural.isValid() && !natural.isEmpty())
            reader.setScaledSize(natural.scaled(size, crop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio));
        else
            reader.setScaledSize(size);
    }
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// An asset as an Image with fillMode PreserveAspectFit reads it from its file: scaled, in proportion,
// by the requested side (the larger factor when both are given); at its own size when none is.
QImage fittedAsset(const QString& path, const QSize& size) {
    const auto readerOwner = assetReader(path);
    QImageReader& reader = *readerOwner;
    const QSize natural = reader.size();
    if (natural.isValid() && !natural.isEmpty()) {
        double factor = 0;
        if (size.width() > 0) factor = double(size.width()) / natural.width();
        // A 40x20 asset requested at 80x30 has factors 2 and 1.5 and is read at 80x40. A side of 0
        // or less has no say.
        if (size.height() > 0) factor = std::max(factor, double(size.height()) / natural.height());
        if (factor > 0) reader.setScaledSize(QSize(qRound(natural.width() * factor), qRound(natural.height() * factor)));
    }
    return reader.read();
}

QImage tintedAsset(const QColor& color, const QString& path, const QSize& size) {
    QImage image = readAsset(path, size, false);
    if (image.isNull()) return image;
    QPainter painter(&image);
    // SourceIn replaces the asset's colours with `color` and multiplies in the alpha already
    // there, so only the asset's outline survives.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

QImage roundedAsset(double cornerRadius, const QString& path, const QSize& size) {
    const QImage picture = readAsset(path, size, true);
    // Without a box to fill there is nothing to crop to, so the picture comes back whole, with
    // square corners.
    if (picture.isNull() || !size.isValid() || size.isEmpty()) return picture;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the corners outside the clip are never painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), cornerRadius, cornerRadius);
    // Whatever falls outside the box is lost: a 48x24 picture in a 24x24 box is drawn at x = -12
    // and loses 12 pixels on either side.
    painter.setClipPath(clip);
    // Centred crop, as a picture filling its box.
    painter.drawImage(QPointF((size.width() - picture.width()) / 2.0, (size.height() - picture.height()) / 2.0),
                      picture);
    return image;
}

}  // namespace

// Three sigmas, rounded up: 19 pixels for a blur of 10. Views and the drawing code must both take
// the margin from here, or the shadow would sit off its shape.
int shadowMargin(double blur) { return int(std::ceil(3 * sigmaOf(blur))); }

namespace {
// Padded to eight digits, since number() drops leading zeros: 0x05102030 would come out as
// "5102030".
QString hexOf(const QColor& color) { return QString::number(color.rgba(), 16).rightJustified(8, QLatin1Char('0')); }
// "/icon_close.svg", "icon_close.svg" and "assets/icon_close.svg" all become
// "assets/icon_close.svg".
QString assetPathOf(QString name) {
    if (name.startsWith(QLatin1Char('/'))) name.remove(0, 1);
    if (!name.startsWith(QLatin1String("assets/"))) name.prepend(QLatin1String("assets/"));
    return name;
}
}  // namespace

// The radius is rounded up as shadowImage does it, so radii 7.2 and 8 share one URL and one
// picture.
QString shadowImageUrl(const QColor& color, double blur, double cornerRadius) {
    return QStringLiteral("image://kinlo/shadow/%1/%2/%3").arg(hexOf(color)).arg(blur).arg(std::ceil(cornerRadius));
}

QString tintedAssetUrl(const QString& assetPath, const QColor& color) {
    // Both strings go in through one arg() call, so a "%1" inside the path is not taken for a
    // placeholder.
    return QStringLiteral("image://kinlo/tint/%1/%2").arg(hexOf(color), assetPathOf(assetPath));
}

QString fittedAssetUrl(const QString& assetPath) {
    return QStringLiteral("image://kinlo/fitted/%1").arg(assetPathOf(assetPath));
}

QString roundedAssetUrl(const QString& assetPath, double cornerRadius) {
    return QStringLiteral("image://kinlo/rounded/%1/%2").arg(cornerRadius).arg(assetPathOf(assetPath));
}

// The box is rounded up to whole pixels, 120.3 by 18 becoming "121x18", so the text isn't given
// less room than it was measured for.
QString textShadowUrl(const QColor& color, double blur, const QString& text, const QFont& font, const QSizeF& size,
                      int alignment) {
    // Font and text as hex digits: neither may change the URL's path.
    return QStringLiteral("image://kinlo/text/%1/%2/%3x%4/%5/%6/%7")
        .arg(hexOf(color))
        .arg(blur)
        .arg(int(std::ceil(size.width())))
        .arg(int(std::ceil(size.height())))
        .arg(alignment)
        .arg(QString::fromLatin1(font.toString().toUtf8().toHex()), QString::fromLatin1(text.toUtf8().toHex()));
}

QImage KinloImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // The kind and its parameters come first; an asset path may itself hold slashes.
    const QString kind = id.section(QLatin1Char('/'), 0, 0);
    QImage image;
    if (kind == QLatin1String("shadow")) {
        // A number that can't be parsed reads as 0, so an unreadable colour becomes fully
        // transparent.
        image = shadowImage(colorOf(id.section(QLatin1Char('/'), 1, 1)), id.section(QLatin1Char('/'), 2, 2).toDouble(),
                            id.section(QLatin1Char('/'), 3, 3).toDouble());
    } else if (kind == QLatin1String("tint")) {
        image = tintedAsset(colorOf(id.section(QLatin1Char('/'), 1, 1)), id.section(QLatin1Char('/'), 2), requestedSize);
    } else if (kind == QLatin1String("fitted")) {
        image = fittedAsset(id.section(QLatin1Char('/'), 1), requestedSize);
    } else if (kind == QLatin1String("rounded")) {
        image = roundedAsset(id.section(QLatin1Char('/'), 1, 1).toDouble(), id.section(QLatin1Char('/'), 2),
                             requestedSize);
    } else if (kind == QLatin1String("text")) {
        const QStringList box = id.section(QLatin1Char('/'), 3, 3).split(QLatin1Char('x'));
        QFont font;
        const bool fontRead =
            font.fromString(QString::fromUtf8(QByteArray::fromHex(id.section(QLatin1Char('/'), 5, 5).toLatin1())));
        // A malformed box or font leaves the image null, as an unknown kind does.
        if (box.size() == 2 && fontRead) {
            image = textShadow(colorOf(id.section(QLatin1Char('/'), 1, 1)), id.section(QLatin1Char('/'), 2, 2).toDouble(),
                               QSize(box[0].toInt(), box[1].toInt()), id.section(QLatin1Char('/'), 4, 4).toInt(), font,
                               QString::fromUtf8(QByteArray::fromHex(id.section(QLatin1Char('/'), 6, 6).toLatin1())));
        }
    }
    if (size) *size = image.size();
    return image;
}

void installKinloImages(QQmlEngine& engine) {
    // The engine takes ownership of the provider. The check lets this be called repeatedly without
    // replacing the one in use.
    if (engine.imageProvider(QStringLiteral("kinlo")) == nullptr)
        engine.addImageProvider(QStringLiteral("kinlo"), new KinloImageProvider);
}

}  // namespace kinlo
