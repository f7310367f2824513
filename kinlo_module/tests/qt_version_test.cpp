/*
 * Feeds pairs of version strings, one built against and one running, to kinlo::sameQtRelease and
 * compares each answer with the expected one. Equal text alone is not enough: the last rows pair
 * identical but malformed strings and expect a refusal.
 */
#include "qt_version.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct Case {
    std::string_view built;
    std::string_view running;
    bool accepted;
};

class SameQtRelease : public testing::TestWithParam<Case> {};

TEST_P(SameQtRelease, AcceptsOnlyTheReleaseItWasBuiltWith) {
    const Case& c = GetParam();
    // The streamed pair identifies the row when a check fails, since the suite gives its cases no
    // names of their own.
    EXPECT_EQ(kinlo::sameQtRelease(c.built, c.running), c.accepted) << c.built << " vs " << c.running;
}

// "6.4.20" begins with "6.4.2" and must still be refused, so the patch number counts as a whole;
// "6.10.12" shows that fields of two digits are accepted.
INSTANTIATE_TEST_SUITE_P(Versions, SameQtRelease,
                         testing::Values(Case{"6.4.2", "6.4.2", true},
                                         Case{"6.10.12", "6.10.12", true},
                                         Case{"6.4.2", "6.4.3", false},  // another patch
                                         Case{"6.4.2", "6.4.1", false},
                                         Case{"6.4.2", "6.5.2", false},  // another minor
                                         Case{"6.4.2", "7.4.2", false},
                                         Case{"6.4.2", "6.4.20", false},  // not a prefix match
                                         Case{"6.4.2", "6.4", false},     // malformed
                                         Case{"6.4.2", "6.4.2.1", false},
                                         Case{"6.4.2", "6.4.2-rc", false},
                                         Case{"6.4.2", "6..2", false},
                                         Case{"6.4.2", "6.4.-2", false},
                                         Case{"6.4.2", " 6.4.2", false},
                                         Case{"6.4.2", "", false},
                                         Case{"", "", false},  // malformed on both sides
                                         Case{"x.y.z", "x.y.z", false}));

}  // namespace
