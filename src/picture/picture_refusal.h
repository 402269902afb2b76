// Why a picture was not taken, as a value: the kind of refusal and its details (a file name,
// a number, the system's own error text), worded only when shown, in the language of whoever
// shows it (refusal_words in app/texts/picture_words.h). The picture code itself has no words.
#pragma once

#include <cstdint>
#include <string>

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
    kAnimationFailed,   // `system`
    kGifTooLargeToFit,  // `number`: the pixels of the GIF that would show
    kGifFitTooLarge,    // the fitted GIF outgrew what the device takes
    kGifFitFailed,      // `system`: giflib's words
    kCannotWrite,       // `output`
};

struct PictureRefusal {
    RefusalKind kind = RefusalKind::kNone;
    std::string file;
    std::string system;
    std::string extension;  // with its dot; empty when the name has none
    uint64_t number = 0;
    NodeKind type = NodeKind::kOther;
    PictureKind held = PictureKind::kOther;
    PictureKind expected = PictureKind::kOther;
    JpegResult jpegCode = DEC_OK;
    JpegRefusal jpegRefusal = JpegRefusal::None;
    OutputFailure output;
};

}  // namespace orvelo
