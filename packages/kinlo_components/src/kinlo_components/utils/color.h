/*
 * Defines the Qt-free colour values that the theme code works with. Color packs alpha, red, green
 * and blue into one 32-bit number and is immutable apart from assignment: the with... methods
 * return a new value. MaterialColor adds ten shades, looked up by key. Out-of-range opacities and
 * unknown shade keys throw instead of being adjusted.
 */
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kinlo {

// A 32-bit ARGB colour value.
class Color {
public:
    constexpr Color() = default;
    // Explicit, so a plain integer never turns into a colour unnoticed.
    constexpr explicit Color(std::uint32_t argb) : _value(argb) {}

    constexpr std::uint32_t value() const { return _value; }
    // The narrowing cast drops the higher bits, so no mask is needed: 0xFF3E66B9 splits into FF,
    // 3E, 66 and B9.
    constexpr std::uint8_t a() const { return static_cast<std::uint8_t>(_value >> 24); }
    constexpr std::uint8_t r() const { return static_cast<std::uint8_t>(_value >> 16); }
    constexpr std::uint8_t g() const { return static_cast<std::uint8_t>(_value >> 8); }
    constexpr std::uint8_t b() const { return static_cast<std::uint8_t>(_value); }

    constexpr Color withAlpha(std::uint8_t alpha) const {
        return Color((_value & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha) << 24));
    }
    // Opacity 0..1 becomes alpha round(255 * opacity); 0.1 gives 0x1A.
    Color withOpacity(double opacity) const {
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too.
        if (!(opacity >= 0.0 && opacity <= 1.0)) {
            throw std::invalid_argument("Color::withOpacity: opacity must be within 0 and 1");
        }
        return withAlpha(static_cast<std::uint8_t>(std::lround(opacity * 255.0)));
    }

    // "#AARRGGBB", upper case.
    std::string toHex() const {
        static constexpr std::string_view kDigits = "0123456789ABCDEF";
        std::string text = "#";
        // Goes from the top four bits down and always writes eight digits, leading zeros included.
        for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(_value >> shift) & 0xFu];
        return text;
    }

    friend constexpr bool operator==(Color, Color) = default;

private:
    // The default is fully transparent black.
    std::uint32_t _value = 0;
};

// A colour with its ten shades 50, 100, 200, ... 900; `value` is the colour the swatch stands for.
struct MaterialColor {
    static constexpr std::array<int, 10> kShadeKeys{50, 100, 200, 300, 400, 500, 600, 700, 800, 900};

    Color value;
    std::array<Color, 10> shades{};  // in the order of kShadeKeys

    // The shade stored under `key` (50, 100, ... 900).
    Color shade(int key) const {
        // Finds the key's position and returns the shade at the same index: key 200 is index 2. A
        // key such as 150 matches nothing and throws.
        for (std::size_t i = 0; i < kShadeKeys.size(); ++i) {
            if (kShadeKeys[i] == key) return shades[i];
        }
        throw std::out_of_range("MaterialColor::shade: no shade " + std::to_string(key) +
                                "; shades are 50 and 100 to 900 in steps of 100");
    }

    std::string toString() const { return "MaterialColor(" + value.toHex() + ")"; }

    // Equal only if the main colour and all ten shades agree.
    friend bool operator==(const MaterialColor&, const MaterialColor&) = default;
};

}  // namespace kinlo
