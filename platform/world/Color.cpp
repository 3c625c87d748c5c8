/*
 * Converts colours between RGB and HSV and compares them within a tolerance. The hue circle is
 * split into six sectors: RGBToHSV finds the position from the dominant component, and HSVToRGB
 * picks the component order from the sector. Inputs are clamped to [0, 1], except the hue, which
 * wraps.
 */
#include "platform/world/Color.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}
}  // namespace

Hsv RGBToHSV(const Color& color) {
    float r = Clamp01(color.r);
    float g = Clamp01(color.g);
    float b = Clamp01(color.b);
    float max = std::max({r, g, b});
    float min = std::min({r, g, b});
    float delta = max - min;
    Hsv hsv;
    hsv.v = max;
    hsv.s = max > 0 ? delta / max : 0;
    // Greys leave with hue 0, because the sector formulas divide by delta.
    if (delta <= 0)
        return hsv;
    float sector;
    if (max == r)
        sector = (g - b) / delta;  // between yellow and magenta
    else if (max == g)
        sector = 2 + (b - r) / delta;
    else
        sector = 4 + (r - g) / delta;
    // Magenta (1, 0, 1) gives sector -1 and h = -1/6, which wraps to 5/6.
    float h = sector / 6.0f;
    if (h < 0)
        h += 1;
    // Adding 1 to a tiny negative hue can round to exactly 1, which is red again.
    hsv.h = h >= 1 ? 0 : h;
    return hsv;
}

void RGBToHSV(const Color& color, float& h, float& s, float& v) {
    Hsv hsv = RGBToHSV(color);
    h = hsv.h;
    s = hsv.s;
    v = hsv.v;
}

Color HSVToRGB(float h, float s, float v) {
    s = Clamp01(s);
    v = Clamp01(v);
    h = h - std::floor(h);
    float scaled = h * 6.0f;
    // Hue 0.25 with s = v = 1 scales to 1.5: sector 1, f = 0.5, result (0.5, 1, 0). The remainder
    // sends a hue that rounded up to 1 back to sector 0.
    int sector = static_cast<int>(scaled) % 6;
    float f = scaled - std::floor(scaled);
    float p = v * (1 - s);
    float q = v * (1 - s * f);
    float t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}

bool ApproximatelyEqual(const Color& a, const Color& b, float tolerance) {
    return std::fabs(a.r - b.r) < tolerance && std::fabs(a.g - b.g) < tolerance &&
           std::fabs(a.b - b.b) < tolerance && std::fabs(a.a - b.a) < tolerance;
}

}  // namespace Engine
