// The settings of orvelo.exe: values of type REG_SZ under HKEY_CURRENT_USER\Software\orvelo,
// behind the small settings interface the page model reads and writes. A name's group becomes
// a subkey: "picture/fit" is the value "fit" of HKCU\Software\orvelo\picture.
#pragma once

#include <string>

#include "app/settings.h"
#include "win32/win32_common.h"

namespace orvelo::win32 {

inline constexpr const wchar_t* kSettingsKey = L"Software\\orvelo";

class RegistrySettings : public Settings {
public:
    // `key`: the key under HKEY_CURRENT_USER that holds the values (tests use one of their own).
    explicit RegistrySettings(std::wstring key = kSettingsKey);

    std::optional<std::string> Read(const std::string& name) const override;
    bool Write(const std::string& name, const std::string& value) override;

private:
    // The subkey and value name that `name` is stored under.
    void Locate(const std::string& name, std::wstring& subkey, std::wstring& value) const;

    std::wstring m_key;
};

}  // namespace orvelo::win32
