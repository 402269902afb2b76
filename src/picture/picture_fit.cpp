#include "picture/picture_fit.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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

std::optional<double> parse_coordinate(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    if (!std::isfinite(value) || value < 0) return std::nullopt;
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
