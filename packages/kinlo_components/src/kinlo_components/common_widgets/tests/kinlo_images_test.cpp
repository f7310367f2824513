// The CPU stand-ins for shader effects: what they draw, not how.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>

#include "kinlo_components/theme/ui/kinlo_images.h"
#include "kinlo_view_testing/ui/view_harness.h"

namespace kinlo {
namespace {

// Asks the provider directly, with the URL cut down to the part after the provider's name, which
// is what Qt hands to an image provider. A default QSize is invalid and stands for no requested
// size. The size check covers failures too: `actual` starts as -1 by -1 and a null image measures
// 0 by 0, so the provider must write the size even when it has no image to give.
QImage request(const QString& url, QSize size = {}) {
    testing::ViewHarness::ensureApp();
    KinloImageProvider provider;
    QSize actual;
    QImage image = provider.requestImage(url.mid(QStringLiteral("image://kinlo/").size()), &actual, size);
    EXPECT_EQ(actual, image.size());
    return image;
}

TEST(KinloImages, ShadowIsANinePatchDarkInsideAndFadingToNothing) {
    const QImage shadow = request(shadowImageUrl(QColor::fromRgba(0x29000000), 6, 20));
    const int margin = shadowMargin(6);
    // Each side takes the margin plus 20 pixels, and the one pixel between the two is what a
    // nine-patch stretches. Integer division below lands exactly on it: a width of 2n + 1 gives
    // index n.
    ASSERT_EQ(shadow.width(), 2 * (margin + 20) + 1);
    const int middle = shadow.width() / 2;
    EXPECT_NEAR(qAlpha(shadow.pixel(middle, middle)), 0x29, 1) << "the colour's own alpha inside the shape";
    EXPECT_EQ(qAlpha(shadow.pixel(0, middle)), 0) << "nothing left at the margin's outer edge";
    // The shape begins at x = margin. On that edge the blur has taken part of the alpha but not
    // all of it, so the value lies strictly between 0 and 0x29.
    EXPECT_GT(qAlpha(shadow.pixel(margin, middle)), 0) << "the blur reaches over the shape's edge";
    EXPECT_LT(qAlpha(shadow.pixel(margin, middle)), 0x29);
}

TEST(KinloImages, NoBlurNoMargin) {
    EXPECT_EQ(shadowMargin(0), 0);
    EXPECT_GT(shadowMargin(12), shadowMargin(6));
}

TEST(KinloImages, TextShadowIsTheBlurredTextWithRoomForTheBlur) {
    QFont font(QStringLiteral("Montserrat"));
    font.setPixelSize(40);
    font.setWeight(QFont::Bold);
    const QSize box(60, 50);
    const QImage shadow = request(
        textShadowUrl(QColor::fromRgba(0x80000000), 2, QStringLiteral("|||"), font, box, Qt::AlignHCenter | Qt::AlignVCenter));
    const int margin = shadowMargin(2);
    // The box grows by the blur's margin on all four sides, so a blurred glyph at the box's edge
    // is not cut off.
    ASSERT_EQ(shadow.size(), box + QSize(2 * margin, 2 * margin));
    int darkest = 0;
    for (int y = 0; y < shadow.height(); ++y)
        for (int x = 0; x < shadow.width(); ++x) darkest = std::max(darkest, qAlpha(shadow.pixel(x, y)));
    // More than half of the colour's alpha of 0x80 has to survive the blur somewhere in the
    // picture.
    EXPECT_GT(darkest, 0x40) << "the glyphs' strokes cast the shadow";
    EXPECT_LE(darkest, 0x80) << "never darker than the colour's own alpha";
    EXPECT_EQ(qAlpha(shadow.pixel(0, 0)), 0) << "nothing where there is no text";
    EXPECT_EQ(qAlpha(shadow.pixel(shadow.width() - 1, shadow.height() - 1)), 0);
}

TEST(KinloImages, TextShadowOfAnEmptyOrHugeBoxOrABadFontIsNoImage) {
    const QFont font(QStringLiteral("Montserrat"));
    EXPECT_TRUE(request(textShadowUrl(Qt::black, 2, QStringLiteral("x"), font, QSizeF(0, 20), 0)).isNull());
    // A box 100000 wide is refused with a null image, just like one of zero width.
    EXPECT_TRUE(request(textShadowUrl(Qt::black, 2, QStringLiteral("x"), font, QSizeF(100000, 20), 0)).isNull());
    EXPECT_TRUE(request(QStringLiteral("image://kinlo/text/ff000000/2/10x10/0/zz/78")).isNull());
}

TEST(KinloImages, TintKeepsTheShapeAndTakesTheColour) {
    const QImage icon = request(tintedAssetUrl(QStringLiteral("assets/icon_close.svg"), QColor("#F05449")), {40, 40});
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(40, 40));
    int painted = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = QColor::fromRgba(icon.pixel(x, y));
            if (pixel.alpha() < 255) continue;  // edge pixels carry premultiplication rounding
            ++painted;
            EXPECT_EQ(pixel.rgb(), QColor("#F05449").rgb());
        }
    // Without this count the loop above would pass on an icon that has no opaque pixel at all.
    EXPECT_GT(painted, 20);
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "the outside stays transparent";
}

TEST(KinloImages, RoundedPictureFillsItsBoxWithTransparentCorners) {
    const QImage picture =
        request(roundedAssetUrl(QStringLiteral("assets/assessments_thumbnail.png"), 10), {260, 220});
    ASSERT_EQ(picture.size(), QSize(260, 220));
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    // The last pixel of a 260 by 220 picture; with the first one it covers two opposite corners.
    EXPECT_EQ(qAlpha(picture.pixel(259, 219)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(130, 110)), 255);
    EXPECT_EQ(qAlpha(picture.pixel(130, 0)), 255) << "only the corners are cut";
}

TEST(KinloImages, UnknownRequestsGiveNoImage) {
    EXPECT_TRUE(request(QStringLiteral("image://kinlo/sparkle/1/2")).isNull());
    // The URL is well formed and the size valid, so the asset that cannot be found is the only
    // reason for a null image.
    EXPECT_TRUE(request(tintedAssetUrl(QStringLiteral("assets/missing.svg"), Qt::red), {10, 10}).isNull());
}

}  // namespace
}  // namespace kinlo
