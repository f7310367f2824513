#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

namespace kinlo {

// Images the views would otherwise draw with shader effects, made once on the CPU and cached by
// the image cache: drop shadows as nine-patches, tinted icons, pictures with rounded corners; and
// assets as Qt Quick reads them from their files, without what its file loading brings in on first
// use (it loads every image format plugin there is).
//   image://kinlo/shadow/<AARRGGBB>/<blur>/<corner radius>
//   image://kinlo/tint/<AARRGGBB>/<asset path>         (drawn at the requested size)
//   image://kinlo/rounded/<corner radius>/<asset path> (cropped to fill the requested size)
//   image://kinlo/fitted/<asset path>                  (as an Image with fillMode PreserveAspectFit
//                                                      reads the file at the requested size)
//   image://kinlo/text/<AARRGGBB>/<blur>/<width>x<height>/<alignment>/<hex font>/<hex UTF-8 text>
//                                                      (a text's blurred shadow, margins around it)
class KinloImageProvider final : public QQuickImageProvider {
public:
    KinloImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// Room a shadow of `blur` needs around its shape.
int shadowMargin(double blur);

QString shadowImageUrl(const QColor& color, double blur, double cornerRadius);
QString tintedAssetUrl(const QString& assetPath, const QColor& color);
QString roundedAssetUrl(const QString& assetPath, double cornerRadius);
QString fittedAssetUrl(const QString& assetPath);
// The shadow of `text` laid out in a box of `size` with Qt::Alignment `alignment`; the image has
// shadowMargin(blur) pixels around that box.
QString textShadowUrl(const QColor& color, double blur, const QString& text, const QFont& font, const QSizeF& size,
                      int alignment);

// Gives an engine the provider; every engine that shows the module's views needs it.
void installKinloImages(QQmlEngine& engine);

}  // namespace kinlo
