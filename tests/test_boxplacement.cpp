// Where the native window puts its message boxes among the monitors: the arithmetic alone, with
// layouts no test machine has (win32/placement.cpp needs no Windows).
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "placement.h"

namespace {

struct Layout {
    const char* name;
    std::vector<TMonitorArea> monitors;
    TArea owner;  // the window that owns the box
    long width;   // the box's size
    long height;
    TCorner expected;
};

// Two 1920 x 1080 monitors side by side, each with a 40-pixel taskbar at the bottom.
const std::vector<TMonitorArea> sideBySide{
    {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
    {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}},
};
// A second monitor left of the primary one and lower, with its taskbar on the left.
const std::vector<TMonitorArea> leftAndLower{
    {{0, 0, 2560, 1440}, {0, 0, 2560, 1400}},
    {{-1280, 400, 0, 1424}, {-1220, 400, 0, 1424}},
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class BoxPlacement : public testing::TestWithParam<Layout> {};

TEST_P(BoxPlacement, CentredOnTheWorkAreaOfTheMonitorHoldingTheWindow) {
    const Layout& layout = GetParam();
    EXPECT_EQ(BoxPlace(layout.width, layout.height, layout.owner, layout.monitors),
              layout.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BoxPlacement,
    testing::Values(
        Layout{"OneMonitor", {sideBySide[0]}, {100, 100, 900, 700}, 400, 200, {760, 420}},
        Layout{"OnTheRightMonitor", sideBySide, {2000, 100, 2800, 700}, 400, 200, {2680, 420}},
        // Not the middle of both together, which is the seam between them.
        Layout{
            "MostlyOnTheRightMonitor", sideBySide, {1800, 100, 2600, 700}, 400, 200, {2680, 420}},
        Layout{"MostlyOnTheLeftMonitor", sideBySide, {1400, 100, 2000, 700}, 400, 200, {760, 420}},
        Layout{"OnAMonitorAtNegativeCoordinates",
               leftAndLower,
               {-1000, 500, -200, 1100},
               400,
               200,
               {-810, 812}},
        // Exactly as much on each: the first of equals holds it, as the system decides.
        Layout{"HalfOnEach", sideBySide, {1520, 100, 2320, 700}, 400, 200, {760, 420}},
        // Off every monitor (dragged out to the right): the nearest holds it.
        Layout{"OffEveryMonitor", sideBySide, {4000, 100, 4400, 500}, 400, 200, {2680, 420}},
        // Off every monitor, the first one nearest: overlapping each equally (not at all) does not
        // hand it to the last.
        Layout{"OffEveryMonitorNearestTheFirst",
               sideBySide,
               {-900, 100, -500, 500},
               400,
               200,
               {760, 420}},
        Layout{
            "BelowTheLowerMonitor", leftAndLower, {-900, 1500, -300, 1900}, 400, 200, {-810, 812}},
        // Larger than the work area: held at its corner, so the caption stays reachable.
        Layout{"LargerThanTheWorkArea",
               leftAndLower,
               {-1000, 500, -200, 1100},
               1400,
               1200,
               {-1220, 400}}),
    [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
