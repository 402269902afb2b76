/*
 * Converts text between UTF-8 and UTF-16 and puts system error codes into words. Both conversions
 * ask for the size first and then fill a string of that size; empty input, input longer than
 * INT_MAX units and a failed size query give an empty string.
 */
#include "platform/windows/win_text.h"

#include <climits>
#include <cstdio>

namespace orvelo::win {

std::wstring widen(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    // With an explicit length the input needs no terminator, and n counts none.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > INT_MAX) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                      nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::string error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer and stores its address through the cast pointer, so
    // LocalFree has to release it.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (n > 0 && buffer != nullptr) text = narrow(std::wstring_view(buffer, n));
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // Also reached when the message was only blanks and line ends; code 5 would then give "Unknown
    // error 0x5".
    if (text.empty()) {
        char fallback[48];
        std::snprintf(fallback, sizeof fallback, "Unknown error 0x%lX",
                      static_cast<unsigned long>(code));
        text = fallback;
    }
    return text;
}

}  // namespace orvelo::win
