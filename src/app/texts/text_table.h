// Every text the program shows exists in English and in Chinese. Each family of texts is an
// enum ending in kCount and one table with a row per value, in the enum's order; the table's
// size is checked against the enum when it is built, so a text added to one and not the other
// does not compile, and neither does a row that lacks one of its languages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvelo {

enum class Language : uint8_t { kEnglish, kChinese };

struct TextPair {
    std::string_view english;
    std::string_view chinese;

    constexpr std::string_view in(Language language) const {
        return language == Language::kChinese ? chinese : english;
    }
};

template <typename Id, size_t N>
class TextTable {
public:
    static_assert(N == static_cast<size_t>(Id::kCount), "a text table needs one row per text");

    constexpr explicit TextTable(const std::array<TextPair, N>& rows) : m_rows(rows) {}

    constexpr std::string_view operator()(Id id, Language language) const {
        return m_rows[static_cast<size_t>(id)].in(language);
    }

private:
    std::array<TextPair, N> m_rows;
};

namespace detail {
// Not constexpr: reached while a table is built, it stops the build.
inline void text_missing_in_a_language() {}
}  // namespace detail

// `constexpr auto kWords = text_table<Text>({{{"port is open", "已打开串口"}, …}});`
// Built while compiling: a row whose English or Chinese is empty does not compile either.
template <typename Id, size_t N>
consteval TextTable<Id, N> text_table(const TextPair (&rows)[N]) {
    std::array<TextPair, N> copy{};
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].english.empty() || rows[i].chinese.empty())
            detail::text_missing_in_a_language();
        copy[i] = rows[i];
    }
    return TextTable<Id, N>(copy);
}

}  // namespace orvelo
