/*
 * Stores each setting as a string value in the registry. Read and Write both pass the name through
 * Locate, so a setting is looked for exactly where it was written.
 */
#include "win32/registry_settings.h"

#include <vector>

namespace orvelo::win32 {

namespace {

// More than any value this program writes; a longer one was not written by it.
constexpr DWORD kLongestValue = 4096;

}  // namespace

RegistrySettings::RegistrySettings(std::wstring key) : m_key(std::move(key)) {}

void RegistrySettings::Locate(const std::string& name, std::wstring& subkey,
                              std::wstring& value) const {
    // Only the last slash parts group from value: "a/b/c" becomes value "c" under m_key\a\b. A
    // name without a slash lies in m_key itself.
    const size_t slash = name.rfind('/');
    subkey = m_key;
    if (slash == std::string::npos) {
        value = widen(name);
        return;
    }
    std::wstring group = widen(name.substr(0, slash));
    for (wchar_t& c : group)
        if (c == L'/') c = L'\\';
    subkey += L"\\" + group;
    value = widen(name.substr(slash + 1));
}

std::optional<std::string> RegistrySettings::Read(const std::string& name) const {
    std::wstring subkey, value;
    Locate(name, subkey, value);
    // The first call only asks for the size; a missing value or one of another type ends here.
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr,
                     nullptr, &bytes) != ERROR_SUCCESS ||
        bytes > kLongestValue)
        return std::nullopt;
    // One spare character keeps the text terminated: 6 bytes give 6 / 2 + 1 = 4 characters. Should
    // the value outgrow this before the second call, that call fails and nothing is returned.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr,
                     text.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return narrow(text.data());
}

bool RegistrySettings::Write(const std::string& name, const std::string& value) {
    std::wstring subkey, valueName;
    Locate(name, subkey, valueName);
    // The stored size counts bytes with the terminator: "on" takes (2 + 1) * 2 = 6.
    const std::wstring text = widen(value);
    // RegSetKeyValueW makes the key (and those above it) when it is not there yet.
    return RegSetKeyValueW(HKEY_CURRENT_USER, subkey.c_str(), valueName.c_str(), REG_SZ,
                           text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
}

}  // namespace orvelo::win32
