#include "input.h"

#include <gtest/gtest.h>

namespace kinlo::host {
namespace {

const QSizeF kPhone(390, 844);

struct OutsideCase {
    std::string label;
    QRectF content;
    std::optional<QPointF> expected;
};

class PointOutside : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(PointOutside, IsTheMiddleOfTheLargestFreeBand) {
    EXPECT_EQ(pointOutside(kPhone, GetParam().content), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, PointOutside,
    ::testing::Values(
        // A centred dialog, a little above the middle: the band below is larger.
        OutsideCase{"CentredDialog", QRectF(40, 300, 310, 200), QPointF(195, 672)},
        OutsideCase{"SheetAtTheBottom", QRectF(0, 500, 390, 344), QPointF(195, 250)},
        OutsideCase{"SideDrawer", QRectF(0, 0, 300, 844), QPointF(345, 422)},
        // Sticking out of the window counts only where it is inside.
        OutsideCase{"PartlyOffScreen", QRectF(-50, 100, 500, 844), QPointF(195, 50)},
        OutsideCase{"OffScreen", QRectF(400, 0, 100, 100), QPointF(195, 422)},
        OutsideCase{"FullScreen", QRectF(0, 0, 390, 844), std::nullopt},
        OutsideCase{"LeavesLessThanTwoPixels", QRectF(1, 1, 388, 842), std::nullopt}),
    [](const auto& info) { return info.param.label; });

struct SwipeCase {
    std::string label;
    QPointF start;
    Direction direction;
    QPointF expectedEnd;
};

class SwipeEnd : public ::testing::TestWithParam<SwipeCase> {};

TEST_P(SwipeEnd, GoesFortyPercentAcrossAndStaysInTheWindow) {
    EXPECT_EQ(swipeEnd(kPhone, GetParam().start, GetParam().direction), GetParam().expectedEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, SwipeEnd,
    ::testing::Values(SwipeCase{"Up", QPointF(195, 600), Direction::up, QPointF(195, 600 - 337.6)},
                      SwipeCase{"Down", QPointF(195, 100), Direction::down, QPointF(195, 100 + 337.6)},
                      SwipeCase{"Left", QPointF(300, 400), Direction::left, QPointF(144, 400)},
                      SwipeCase{"Right", QPointF(100, 400), Direction::right, QPointF(256, 400)},
                      SwipeCase{"UpFromNearTheTop", QPointF(195, 100), Direction::up, QPointF(195, 1)},
                      SwipeCase{"RightFromNearTheEdge", QPointF(350, 400), Direction::right, QPointF(389, 400)}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace kinlo::host
