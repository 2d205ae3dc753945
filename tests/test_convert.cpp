// Conversions between device, normalized and world coordinates.
#include <cmath>
#include <limits>
#include <string>

#include "test_support.h"

using namespace test_support;

namespace {

// Fixture that gives window 5 round numbers, so expected results can be worked out by hand. It is
// 200 pixels wide and high and its world spans 2, so a pixel is 0.01 world units. Device y grows
// downwards while normalized and world y grow upwards, which puts normalized y 0 on dev_bottom.
class Convert : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Window 5: device (100, 50) to (300, 250), world -1 to 1 both ways.
        GWINDOW& w = gwindows[5];
        w.dev_left = 100;
        w.dev_top = 50;
        w.dev_right = 300;
        w.dev_bottom = 250;
        w.min_x = w.min_y = -1;
        w.max_x = w.max_y = 1;
    }
};

// A normalized point and the pixel it must give. In window 5, x 0.25 gives 100 + 0.25 * 200 = 150,
// and y 0.75 gives 250 - 0.75 * 200 = 100.
struct ToDevice {
    int16_t window;
    double nx, ny;
    int16_t dx, dy;
};

// Window 0 spans 639 by 479 pixel steps here. For x -0.01 the product is -6.39, adding 0.5 leaves
// -5.89, and truncation gives -5, where a floor would give -6.
const ToDevice to_device_cases[] = {
    {0, 0, 1, 0, 0},
    {0, 1, 0, 639, 479},
    {0, 0.5, 0.5, 320, 240},  // halves go up
    {0, -0.001, 0, 0, 479},   // truncated toward zero after adding 0.5
    {0, -0.01, 1.01, -5, -4},
    {0, 100, 0, -1636, 479},  // 63900 keeps its low 16 bits
    {0, std::numeric_limits<double>::quiet_NaN(), 0.5, 0, 240},
    {5, 0.25, 0.75, 150, 100},
    {5, 0, 0, 100, 250},
};

TEST_F(Convert, NormalizedToDeviceRoundsToTheNearestPixel) {
    for (const ToDevice& c : to_device_cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.window << " " << c.nx << ", " << c.ny);
        // No case expects 1234, so a call that stores nothing fails the comparison.
        int16_t dx = 1234, dy = 1234;
        c_normalized_to_device(c.window, c.nx, c.ny, &dx, &dy);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
    }
}

struct FromDevice {
    int16_t window;
    int16_t dx, dy;
    double nx, ny, wx, wy;
};

// In window 5 the point (0, 350) gives (0 - 100) / 200 = -0.5 and (250 - 350) / 200 = -0.5, which
// in the world is -1 + 2 * -0.5 = -2.
const FromDevice from_device_cases[] = {
    {0, 0, 479, 0, 0, 0, 0},
    {0, 639, 0, 1, 1, 1, 1.0 / (640.0 / 480.0 * 0.7644628099173554)},
    {0, -639, 958, -1, -1, -1, -1.0 / (640.0 / 480.0 * 0.7644628099173554)},
    {5, 200, 150, 0.5, 0.5, 0, 0},
    {5, 100, 250, 0, 0, -1, -1},
    {5, 300, 50, 1, 1, 1, 1},
    {5, 150, 200, 0.25, 0.25, -0.5, -0.5},
    {5, 0, 350, -0.5, -0.5, -2, -2},  // outside the window: not clipped
};

TEST_F(Convert, DeviceToNormalizedAndToWorld) {
    for (const FromDevice& c : from_device_cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.window << " " << c.dx << ", " << c.dy);
        double nx = 9, ny = 9, wx = 9, wy = 9;
        c_device_to_normalized(c.window, c.dx, c.dy, &nx, &ny);
        c_device_to_world(c.window, c.dx, c.dy, &wx, &wy);
        EXPECT_DOUBLE_EQ(nx, c.nx);
        EXPECT_DOUBLE_EQ(ny, c.ny);
        EXPECT_DOUBLE_EQ(wx, c.wx);
        EXPECT_DOUBLE_EQ(wy, c.wy);
    }
}

TEST_F(Convert, NormalizedToWorld) {
    double wx = 0, wy = 0;
    c_normalized_to_world(5, 0.25, 0.75, &wx, &wy);
    EXPECT_DOUBLE_EQ(wx, -0.5);
    EXPECT_DOUBLE_EQ(wy, 0.5);
    // Normalized values beyond 0 to 1 are extended linearly: -1 + 2 * 2 = 3 and -1 + 2 * -1 = -3.
    c_normalized_to_world(5, 2, -1, &wx, &wy);
    EXPECT_DOUBLE_EQ(wx, 3);
    EXPECT_DOUBLE_EQ(wy, -3);
}

TEST_F(Convert, WindowsOutOfRangeAreReportedAndLeaveTheResults) {
    for (const int16_t window : {int16_t{16}, int16_t{-1}}) {
        const std::string number = std::to_string(window);
        double a = 7, b = 8;
        int16_t da = 7, db = 8;
        // One answer for each of the four reports below; the check of steps_left at the end shows
        // that all four were used.
        answer_errors(4);
        c_device_to_world(window, 1, 1, &a, &b);
        EXPECT_EQ(std::string(error_text),
                  "c_device_to_world: window " + number + " out of range\n");
        c_device_to_normalized(window, 1, 1, &a, &b);
        EXPECT_EQ(std::string(error_text),
                  "c_device_to_normalized: window " + number + " out of range\n");
        c_normalized_to_world(window, 1, 1, &a, &b);
        EXPECT_EQ(std::string(error_text),
                  "c_normalized_to_world: window " + number + " out of range\n");
        c_normalized_to_device(window, 1, 1, &da, &db);
        EXPECT_EQ(std::string(error_text),
                  "c_normalized_to_device: window " + number + " out of range\n");
        EXPECT_EQ(a, 7);
        EXPECT_EQ(b, 8);
        EXPECT_EQ(da, 7);
        EXPECT_EQ(db, 8);
        EXPECT_EQ(scripted->steps_left(), 0u);
    }
}

// The pen's device point of a world point converts back to that point, up
// to half a pixel.
TEST_F(Convert, DeviceToWorldInvertsThePensDevicePoint) {
    c_position_gwindow(1, 0, 1, 459.0 / 479, 76.0 / 479);
    c_map_gwindow(1, 4, "left", -0.5, "right", 0.5, "top", 0.25, "bottom", -0.25);
    const GWINDOW& w = gwindows[1];
    const double points[][2] = {{0, 0}, {0.123, -0.2}, {-0.49, 0.07}, {0.31, 0.249}, {0.5, -0.25}};
    for (const auto& p : points) {
        c_move(p[0], p[1], 0);
        c_draw(p[0], p[1], 0);
        double wx = 0, wy = 0;
        // last_x and last_y are relative to the window, so its device corner is added back before
        // converting.
        c_device_to_world(1, static_cast<int16_t>(w.dev_left + w.last_x),
                          static_cast<int16_t>(w.dev_top + w.last_y), &wx, &wy);
        // x_scale is in pixels per world unit, so 0.5 / x_scale is half a pixel in world units.
        // The 1e-12 leaves room for floating-point rounding.
        EXPECT_NEAR(wx, p[0], 0.5 / w.x_scale + 1e-12);
        EXPECT_NEAR(wy, p[1], 0.5 / w.y_scale + 1e-12);
    }
}

}  // namespace
