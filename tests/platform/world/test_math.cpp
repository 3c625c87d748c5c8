// Distances, smoothing towards a target and colour conversion.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Math.h"
#include "platform/world/Color.h"

using namespace Engine;

// Checks the vector, smoothing and colour helpers against values that can be worked out by hand.
// They need no world; the one piece of state carried between calls is the velocity that SmoothDamp
// reads and updates for its caller. The colour tests convert in both directions, so an error in
// either conversion shows.
TEST(VectorMath, DistancesAndClamping) {
    EXPECT_FLOAT_EQ(Distance(Vector3{0, 0, 0}, Vector3{3, 4, 0}), 5.0f);
    // The height difference of 9 is left out: 3 along x and 4 along z give 5.
    EXPECT_FLOAT_EQ(GroundDistance(Vector3{0, 7, 0}, Vector3{3, -2, 4}), 5.0f);
    EXPECT_FLOAT_EQ(Clamp(0.8f * 10, 2.5f, 4.0f), 4.0f);
    EXPECT_FLOAT_EQ(Clamp(0.8f * 2, 2.5f, 4.0f), 2.5f);
    EXPECT_FLOAT_EQ(Clamp01(1.7f), 1.0f);
    EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, 0.25f), 2.5f);
    // The sum rounds to the next float above 1, so the two values really differ.
    EXPECT_TRUE(Engine::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Engine::Approximately(1.0f, 1.001f));
}

// A critically damped step reaches a still target in about the smoothing time, never passes it, and
// carries its velocity from call to call.
TEST(VectorMath, SmoothDampReachesTargetWithoutOvershoot) {
    Vector3 position{0, 0, 0};
    Vector3 velocity{0, 0, 0};
    const Vector3 target{10, 0, -5};
    float closestSoFar = Distance(position, target);
    for (int frame = 0; frame < 120; ++frame) {
        position = SmoothDamp(position, target, velocity, 0.5f, 1.0f / 60);
        float remaining = Distance(position, target);
        ASSERT_LE(remaining, closestSoFar + 1e-5f) << "frame " << frame;
        // The walk starts at the origin, so the target vector is also the direction of travel. The
        // product turns negative once the position lies beyond the target.
        ASSERT_GE(glm::dot(target - position, target), -1e-4f) << "passed the target at frame " << frame;
        closestSoFar = remaining;
        if (frame == 29) {  // 0.5 s in
            // The start is about 11.18 away, so less than 6.71 may remain after 30 frames.
            EXPECT_LT(remaining, 0.6f * Distance(Vector3{0, 0, 0}, target));
        }
    }
    EXPECT_LT(Distance(position, target), 0.05f);  // 2 s: arrived
    // No frame time, no change.
    Vector3 still = SmoothDamp(position, Vector3{100, 0, 0}, velocity, 0.5f, 0.0f);
    EXPECT_EQ(still, position);
}

TEST(VectorMath, SmoothDampRespectsSpeedLimitWhenGiven) {
    Vector3 velocity{0, 0, 0};
    // A limit of 1 unit per second over a 0.1 s step allows at most 0.1 units.
    Vector3 position = SmoothDamp(Vector3{0, 0, 0}, Vector3{100, 0, 0}, velocity, 0.1f, 0.1f, 1.0f);
    EXPECT_LE(position.x, 0.1f + 1e-4f);
    Vector3 free{0, 0, 0};
    // The same step without a limit covers over 10 units, which shows that the limit did the work
    // above. It needs a fresh velocity, since the first call may have changed the other.
    EXPECT_GT(SmoothDamp(Vector3{0, 0, 0}, Vector3{100, 0, 0}, free, 0.1f, 0.1f).x, 10.0f);
}

TEST(Color, KnownHsvValues) {
    struct Case {
        Color rgb;
        Hsv hsv;
    };
    // Hue is a fraction of a full turn, so yellow at 60 degrees is 1/6. For {1, 0.6, 0} it is 36
    // degrees, or 0.1. Greys and black have no hue of their own and must report 0 for both hue and
    // saturation.
    const Case cases[] = {
        {{1, 0, 0, 1}, {0, 1, 1}},
        {{0, 1, 0, 1}, {1.0f / 3, 1, 1}},
        {{0, 0, 1, 1}, {2.0f / 3, 1, 1}},
        {{1, 1, 0, 1}, {1.0f / 6, 1, 1}},
        {{1, 0, 1, 1}, {5.0f / 6, 1, 1}},
        {{0.5f, 0.5f, 0.5f, 1}, {0, 0, 0.5f}},
        {{0, 0, 0, 1}, {0, 0, 0}},
        {{1, 0.6f, 0, 1}, {0.1f, 1, 1}},
        {{0.2f, 0.4f, 0.4f, 1}, {0.5f, 0.5f, 0.4f}},
    };
    for (const Case& c : cases) {
        Hsv hsv = RGBToHSV(c.rgb);
        EXPECT_NEAR(hsv.h, c.hsv.h, 1e-5f) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
        EXPECT_NEAR(hsv.s, c.hsv.s, 1e-5f);
        EXPECT_NEAR(hsv.v, c.hsv.v, 1e-5f);
        EXPECT_TRUE(
            ApproximatelyEqual(HSVToRGB(c.hsv.h, c.hsv.s, c.hsv.v), Color{c.rgb.r, c.rgb.g, c.rgb.b, 1}));
    }
}

TEST(Color, RoundTripsAndDarkening) {
    for (int r = 0; r <= 10; ++r)
        for (int g = 0; g <= 10; ++g)
            for (int b = 0; b <= 10; b += 2) {
                Color color{r / 10.0f, g / 10.0f, b / 10.0f, 1};
                float h, s, v;
                RGBToHSV(color, h, s, v);
                ASSERT_GE(h, 0.0f);
                // Hue is half open: a full turn has to come back as 0, never as 1.
                ASSERT_LT(h, 1.0f);
                ASSERT_TRUE(ApproximatelyEqual(HSVToRGB(h, s, v), color)) << r << " " << g << " " << b;
            }
    // A dying unit keeps hue and saturation and takes value 0.5: pure red becomes dark red.
    Hsv red = RGBToHSV(Color::Red());
    EXPECT_TRUE(ApproximatelyEqual(HSVToRGB(red.h, red.s, 0.5f), Color{0.5f, 0, 0, 1}));
    // Hue wraps; out-of-range saturation and value clamp.
    EXPECT_TRUE(ApproximatelyEqual(HSVToRGB(1.0f + 1.0f / 3, 2.0f, 1.5f), Color::Green()));
}
