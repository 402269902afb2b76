// The settings interface over the page's storage: the values the page read from its storage at
// start, and every write handed back to the page, which stores it (localStorage).
#pragma once

#include <map>
#include <string>

#include "app/settings.h"

namespace orvelo::web {

class WebPageView;

class WebSettings : public Settings {
public:
    WebSettings(std::map<std::string, std::string> stored, WebPageView& view)
        : m_values(std::move(stored)), m_view(view) {}

    std::optional<std::string> Read(const std::string& name) const override;
    bool Write(const std::string& name, const std::string& value) override;

private:
    std::map<std::string, std::string> m_values;
    WebPageView& m_view;
};

}  // namespace orvelo::web
