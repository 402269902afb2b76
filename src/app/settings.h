// A few named values the program keeps between runs (the picture choices): read and written
// by name, as text. Each window puts its platform's store behind it (Qt's settings on Linux,
// the registry under HKCU\Software\orvelo on Windows); orvelo-cli and the tests keep them in
// memory. A name is made of words joined by '/', the first naming the group ("picture/fit").
#pragma once

#include <map>
#include <optional>
#include <string>

namespace orvelo {

class Settings {
public:
    virtual ~Settings() = default;

    // The value stored under `name`; nullopt when there is none or it cannot be read.
    virtual std::optional<std::string> Read(const std::string& name) const = 0;
    // Stores `value` under `name`, replacing what was there. False when it could not be
    // stored; the program goes on with the value it has.
    virtual bool Write(const std::string& name, const std::string& value) = 0;
};

// Values that live as long as the object: for orvelo-cli, the tests and the screenshots,
// which must neither read nor change what the user chose.
class MemorySettings : public Settings {
public:
    std::optional<std::string> Read(const std::string& name) const override;
    bool Write(const std::string& name, const std::string& value) override;

private:
    std::map<std::string, std::string> m_values;
};

}  // namespace orvelo
