#include "app/texts/file_words.h"

#include "app/texts/text_fill.h"

namespace orvelo {

namespace {

// {0} is the file as the user named it. In our own words rather than the system's, which
// differ from one system (and one C library call) to the next.
enum class FileText { kMissing, kCount };

constexpr auto kFileTexts = text_table<FileText>({
    {"cannot open '{0}': there is no such file", "无法打开“{0}”：没有这个文件"},
});

}  // namespace

std::string missing_file_words(std::string_view file, Language language) {
    return fill_in(kFileTexts(FileText::kMissing, language), {file});
}

}  // namespace orvelo
