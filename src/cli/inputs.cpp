// The files orvelo-cli's commands read.
#include "app/texts/file_words.h"
#include "cli/cli.h"
#include "platform/file/file.h"

namespace orvelo::cli {

int refuse_missing_input(const std::string& path) {
    if (file_status(path).kind != FileKind::kMissing) return kExitOk;
    return report_error(missing_file_words(path, Language::kEnglish));
}

}  // namespace orvelo::cli
