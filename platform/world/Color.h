#pragma once
// RGBA colours with components in [0, 1], and conversion between RGB and HSV.

namespace Engine {

struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    bool operator==(const Color&) const = default;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

/// Hue, saturation and value, each in [0, 1] (hue 0 is red, 1/3 green, 2/3 blue).
struct Hsv {
    float h = 0;
    float s = 0;
    float v = 0;
};

/// The usual hexcone model: v = max(r, g, b), s = (max - min) / max (0 for black), h from the dominant
/// component (0 for greys). Alpha is ignored. Components outside [0, 1] are clamped first.
Hsv RGBToHSV(const Color& color);
void RGBToHSV(const Color& color, float& h, float& s, float& v);
/// The inverse of RGBToHSV, with alpha 1. Hue wraps (1.25 is 0.25); s and v are clamped to [0, 1].
Color HSVToRGB(float h, float s, float v);

/// True when every component differs by less than `tolerance`.
bool ApproximatelyEqual(const Color& a, const Color& b, float tolerance = 1e-4f);

}  // namespace Engine
