#include "picture/picture_fit.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>

namespace orvelo {

namespace {

// Crop: the largest area of the screen's shape inside the picture, around the centre asked
// for, moved back inside where the centre is too near an edge.
FitPlacement place_crop(double w, double h, const PictureOptions& options, int cw, int ch) {
    FitPlacement p{0, 0, w, h, 0, 0, cw, ch};
    if (w * ch > h * cw) {
        p.sw = h * cw / ch;
    } else {
        p.sh = w * ch / cw;
    }
    const double cx = options.cropAt ? (*options.cropAt)[0] : w / 2;
    const double cy = options.cropAt ? (*options.cropAt)[1] : h / 2;
    // std::clamp would pass a NaN through; a NaN centre is taken as the picture's centre.
    auto inside = [](double centre, double size, double whole) {
        const double start = std::isfinite(centre) ? centre - size / 2 : (whole - size) / 2;
        return std::min(std::max(start, 0.0), whole - size);
    };
    p.sx = inside(cx, p.sw, w);
    p.sy = inside(cy, p.sh, h);
    return p;
}

// Fit: the whole picture, as large as the screen allows, centred; its other side rounded to
// whole pixels, never below one.
FitPlacement place_fit(uint32_t width, uint32_t height, int cw, int ch) {
    FitPlacement p{0, 0, static_cast<double>(width), static_cast<double>(height), 0, 0, cw, ch};
    const uint64_t wide = static_cast<uint64_t>(width) * static_cast<uint64_t>(ch);
    const uint64_t tall = static_cast<uint64_t>(height) * static_cast<uint64_t>(cw);
    if (wide >= tall) {
        p.dh = static_cast<int>(std::lround(static_cast<double>(height) * cw / width));
        p.dh = std::clamp(p.dh, 1, ch);
    } else {
        p.dw = static_cast<int>(std::lround(static_cast<double>(width) * ch / height));
        p.dw = std::clamp(p.dw, 1, cw);
    }
    p.dx = (cw - p.dw) / 2;
    p.dy = (ch - p.dh) / 2;
    return p;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

size_t count_digits(std::string_view text, size_t at) {
    size_t n = 0;
    while (at + n < text.size() && text[at + n] >= '0' && text[at + n] <= '9') ++n;
    return n;
}

// A plain decimal number as std::from_chars reads one: an optional minus, digits with an
// optional point (a digit on at least one side), an optional exponent; nothing before or after.
bool is_decimal_number(std::string_view text) {
    size_t at = text.starts_with('-') ? 1 : 0;
    size_t digits = count_digits(text, at);
    at += digits;
    if (at < text.size() && text[at] == '.') {
        const size_t fraction = count_digits(text, at + 1);
        digits += fraction;
        at += 1 + fraction;
    }
    if (digits == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const size_t exponent = count_digits(text, at);
        if (exponent == 0) return false;
        at += exponent;
    }
    return at == text.size();
}

// Not std::from_chars: the C++ library of the WebAssembly build has none for floating point.
// The stream reads the checked text in the "C" locale, whatever locale the window has set,
// rounded as from_chars rounds.
std::optional<double> parse_coordinate(std::string_view text) {
    if (!is_decimal_number(text)) return std::nullopt;
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    if (in.fail() || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

}  // namespace

FitPlacement place_picture(uint32_t width, uint32_t height, const PictureOptions& options,
                           int canvasWidth, int canvasHeight) {
    if (width == 0 || height == 0 || canvasWidth <= 0 || canvasHeight <= 0)
        return FitPlacement{0, 0, 0, 0, 0, 0, 0, 0};
    const double w = width;
    const double h = height;
    switch (options.fit) {
        case FitMode::Crop:
            return place_crop(w, h, options, canvasWidth, canvasHeight);
        case FitMode::Fit:
            return place_fit(width, height, canvasWidth, canvasHeight);
        case FitMode::Stretch:
        case FitMode::kCount:
            break;
    }
    return FitPlacement{0, 0, w, h, 0, 0, canvasWidth, canvasHeight};
}

std::optional<FitMode> parse_fit_mode(std::string_view name) {
    for (FitMode mode : kFitModes)
        if (name == fit_mode_name(mode)) return mode;
    return std::nullopt;
}

std::optional<uint32_t> parse_background(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    uint32_t rgb = 0;
    for (char c : text) {
        const int digit = hex_digit(c);
        if (digit < 0) return std::nullopt;
        rgb = rgb << 4 | static_cast<uint32_t>(digit);
    }
    return rgb;
}

std::string format_background(uint32_t rgb) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(6, '0');
    for (int i = 5; i >= 0; --i, rgb >>= 4) text[static_cast<size_t>(i)] = kDigits[rgb & 15];
    return text;
}

std::optional<std::array<double, 2>> parse_crop_at(std::string_view text) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::optional<double> x = parse_coordinate(text.substr(0, comma));
    const std::optional<double> y = parse_coordinate(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return std::array<double, 2>{*x, *y};
}

}  // namespace orvelo
