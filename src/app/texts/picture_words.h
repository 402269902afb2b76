// Why a picture was not taken (picture/picture_refusal.h) and what the decoder made of it, in
// words, in either language: orvelo-cli words every reason in English, the window in the
// language of its texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/texts/text_table.h"
#include "picture/jpeg/jpeg_decoder.h"
#include "picture/picture_refusal.h"

namespace orvelo {

struct ConversionResult;

// The reason as one sentence; empty for RefusalKind::kNone.
std::string refusal_words(const PictureRefusal& why, Language language);

// The decoder's result: "can be converted", or why not.
std::string_view jpeg_result_words(JpegResult code, JpegRefusal refusal, Language language);

// What the device does with a GIF larger than its screen, for the window's GIF line and for
// orvelo-cli inspect: "this GIF is 1165 × 859: the device shows its top-left 160 × 128".
std::string gif_corner_words(uint32_t width, uint32_t height, Language language);
// The same GIF rewritten to fit the screen ("fit to screen"): "this GIF is 1165 × 859: the
// device shows it fitted to its 160 × 128 screen".
std::string gif_fitted_words(uint32_t width, uint32_t height, Language language);

// Why a conversion was refused, in English: what orvelo-cli prints.
std::string conversion_reason(const ConversionResult& result);

}  // namespace orvelo
