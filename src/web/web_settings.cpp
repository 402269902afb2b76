/*
 * Answers reads from an in-memory map and sends each write to both the map and the page, so later
 * reads already see it.
 */
#include "web/web_settings.h"

#include "web/web_page_view.h"

namespace orvelo::web {

std::optional<std::string> WebSettings::Read(const std::string& name) const {
    auto found = m_values.find(name);
    if (found == m_values.end()) return std::nullopt;
    return found->second;
}

bool WebSettings::Write(const std::string& name, const std::string& value) {
    m_values[name] = value;
    m_view.StoreSetting(name, value);
    return true;
}

}  // namespace orvelo::web
