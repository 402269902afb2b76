// A little JSON for what the core hands the page's JavaScript: objects of strings, numbers,
// booleans and arrays, written as they are added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvelo::web {

// `text` as a JSON string, quotes included (UTF-8 passes as it is).
std::string json_string(std::string_view text);

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The name of the next member of an object.
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view text);
    JsonWriter& Number(int64_t value);
    JsonWriter& Bool(bool value);

    const std::string& Text() const { return m_text; }

private:
    void Separate();

    std::string m_text;
    bool m_first = true;  // no comma before the next value
};

}  // namespace orvelo::web
