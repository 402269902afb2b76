// Why a picture was not taken, as a value: the kind of refusal and its details (a file name,
// a number, the system's own error text), worded only when shown, in the language of whoever
// shows it. orvelo-cli words every reason in English; the window in the language of its texts.
#pragma once

#include <cstdint>
#include <string>

#include "app/texts/text_table.h"
#include "picture/jpeg/jpeg_decoder.h"
#include "picture/picture_file.h"
#include "platform/file/output_failure.h"

namespace orvelo {

enum class RefusalKind : uint8_t {
    kNone,
    kCannotOpen,       // `file`, `system`
    kNotRegularFile,   // `type`
    kNamedAsOther,     // holds `held` but its name's `extension` says the other kind
    kNotTheKindAsked,  // holds `held`, not the `expected` kind
    kNotAPicture,      // a name the program does not take, content of no known kind
    kUnsupportedName,  // holds `held` but is named `extension`, which is not taken
    kNoMemory,
    kNoMemoryForWidth,  // `number`: the picture's width
    kJpeg,              // the decoder's `jpegCode` and `jpegRefusal`
    kTooLarge,          // `number`: the file's size
    kCannotRead,        // `file`, `system` (empty: the file became shorter while read)
    kGifHeader,
    kGifNoFrame,
    kAnimationFailed,  // `system`
    kCannotWrite,      // `output`
};

struct PictureRefusal {
    RefusalKind kind = RefusalKind::kNone;
    std::string file;
    std::string system;
    std::string extension;  // with its dot; empty when the name has none
    uint64_t number = 0;
    FileType type = FileType::kOther;
    PictureKind held = PictureKind::kOther;
    PictureKind expected = PictureKind::kOther;
    JpegResult jpegCode = DEC_OK;
    JpegRefusal jpegRefusal = JpegRefusal::None;
    OutputFailure output;
};

// The reason as one sentence; empty for kNone.
std::string refusal_words(const PictureRefusal& why, Language language);

// An output's failure in words, in either language.
std::string output_failure_words(const OutputFailure& why, Language language);

// The decoder's results in Chinese, as jpeg_result_text gives them in English.
std::string_view jpeg_result_text_chinese(JpegResult code, JpegRefusal refusal = JpegRefusal::None);

}  // namespace orvelo
