/*
 * Builds JSON text by appending to one string, without checking that calls nest properly. Keys,
 * values and opening brackets first go through Separate, which writes a comma unless m_first is
 * set, as it is at the start of a container and right after a key. The caller must pair each Begin
 * with its End and put a Key before each member's value.
 */
#include "web/json_text.h"

#include <cstdio>

namespace orvelo::web {

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

void JsonWriter::Separate() {
    if (!m_first) m_text += ',';
    m_first = false;
}

JsonWriter& JsonWriter::BeginObject() {
    Separate();
    m_text += '{';
    m_first = true;
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    m_text += '}';
    // The closed object is an item of its parent, so whatever follows it needs a comma, even when
    // the object was empty.
    m_first = false;
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    Separate();
    m_text += '[';
    m_first = true;
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    m_text += ']';
    m_first = false;
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    Separate();
    m_text += json_string(name);
    m_text += ':';
    m_first = true;  // the value follows without a comma
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
    Separate();
    m_text += json_string(text);
    return *this;
}

JsonWriter& JsonWriter::Number(int64_t value) {
    Separate();
    m_text += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    Separate();
    m_text += value ? "true" : "false";
    return *this;
}

}  // namespace orvelo::web
