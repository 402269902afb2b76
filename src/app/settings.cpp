/*
 * Answers reads and writes from one map, so a stored empty text reads back as a value, not as
 * nullopt.
 */
#include "app/settings.h"

namespace orvelo {

std::optional<std::string> MemorySettings::Read(const std::string& name) const {
    const auto found = m_values.find(name);
    if (found == m_values.end()) return std::nullopt;
    return found->second;
}

bool MemorySettings::Write(const std::string& name, const std::string& value) {
    m_values[name] = value;
    return true;
}

}  // namespace orvelo
