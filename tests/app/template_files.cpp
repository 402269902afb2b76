/*
 * Turns the text of resource scripts and .ui files into flat lists of controls and widgets by
 * scanning lines and tags. For a script, read_defines builds a map from names to numbers, and
 * read_rc_template uses it to find one template, join its continued lines into statements and
 * split those into fields. For a .ui file, read_ui_file cuts the text into tags and the text
 * between them and hands both to a UiReader, whose stacks tell which widget and property a text
 * belongs to. Both readers stop at the first error and return it beside what they had gathered.
 */
#include "template_files.h"

#include <cctype>
#include <sstream>

#include "support/test_files.h"

namespace orvelo::test {

namespace {

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A number as C writes it (decimal or 0x hex); -1 when it is none.
int parse_number(const std::string& text) {
    if (text.empty()) return -1;
    size_t used = 0;
    try {
        // Base 0 lets the prefix decide: "0x3E9" gives 1001 and "010" gives 8. `used` must reach
        // the end, so "12L" is refused, and the range check keeps -1 free to mean "none".
        const long value = std::stol(text, &used, 0);
        return used == text.size() && value >= 0 && value <= 0xFFFF ? static_cast<int>(value) : -1;
    } catch (...) {
        // std::stol throws both for a word without digits and for a value too large for long;
        // either way it is no number.
        return -1;
    }
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Text with CR LF ends keeps the '\r' on each line; the users drop it by trimming or by
    // reading words with >>.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

std::map<std::string, int> read_defines(const std::string& header,
                                        const std::vector<std::string>& includeDirs) {
    std::map<std::string, int> defines;
    for (const std::string& raw : lines_of(read_file_text(header))) {
        std::istringstream line(trim(raw));
        std::string directive, name, value;
        line >> directive;
        if (directive == "#define") {
            // Only the first word of the value is read. An include guard has none, so parse_number
            // gets "" and the name is left out.
            line >> name >> value;
            const int number = parse_number(value);
            if (number >= 0) defines[name] = number;
        } else if (directive == "#include") {
            line >> name;
            // Names in angle brackets are passed over; only quoted includes are followed.
            if (name.size() < 2 || name.front() != '"') continue;
            const std::string file = name.substr(1, name.size() - 2);
            for (const std::string& dir : includeDirs) {
                const std::string path = dir + "/" + file;
                if (read_file_bytes(path).empty()) continue;
                // merge keeps the entries already here, so a name defined above the include wins
                // over the included one, while a #define below it overwrites both.
                defines.merge(read_defines(path, includeDirs));
                break;
            }
        }
    }
    return defines;
}

namespace {

// The fields of a statement after its keyword, split at the commas outside quotes; a quoted
// field keeps its quotes, with "" standing for one quote inside them.
std::vector<std::string> fields_of(const std::string& rest) {
    // Starts with one empty field, so the result is never empty and the caller may read fields[0]
    // unchecked.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        // A doubled quote flips the state twice, so a comma after it still counts as inside: "a
        // ""b"", c",5 gives two fields.
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            fields.emplace_back();
            continue;
        }
        fields.back() += c;
    }
    for (std::string& f : fields) f = trim(f);
    return fields;
}

bool is_quoted(const std::string& field) {
    // The length check keeps a lone quote from passing as both the opening and the closing one.
    return field.size() >= 2 && field.front() == '"' && field.back() == '"';
}

std::string unquote(const std::string& field) {
    std::string text;
    // Drops the first and last character without looking at them, so the field should be a quoted
    // one. With its quotes, "say ""hi""" becomes say "hi"; backslash sequences stay as written.
    for (size_t i = 1; i + 1 < field.size(); ++i) {
        text += field[i];
        if (field[i] == '"') ++i;  // "" is one quote
    }
    return text;
}

// The statements between BEGIN and END, a statement continued on the next line when its line
// ends in a comma or a '|'.
std::vector<std::string> template_statements(const std::vector<std::string>& lines, size_t begin) {
    std::vector<std::string> statements;
    bool continued = false;
    for (size_t i = begin; i < lines.size(); ++i) {
        const std::string line = trim(lines[i]);
        if (line == "END") break;
        // Skipped without touching `continued`, so a statement goes on past a blank or comment
        // line. It also guarantees that line.back() below has a character to read.
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        if (continued)
            statements.back() += " " + line;
        else
            statements.push_back(line);
        continued = line.back() == ',' || line.back() == '|';
    }
    return statements;
}

// The template's header line: "<identifier> DIALOGEX ...".
bool opens_template(const std::string& line, const std::map<std::string, int>& defines, int id) {
    std::istringstream words(line);
    std::string name, keyword;
    words >> name >> keyword;
    if (keyword != "DIALOGEX" && keyword != "DIALOG") return false;
    const auto found = defines.find(name);
    // The name may be a define or a literal number. An unknown name gives -1, so templateId must
    // not be negative.
    return (found != defines.end() ? found->second : parse_number(name)) == id;
}

}  // namespace

RcTemplate read_rc_template(const std::string& rcText, const std::map<std::string, int>& defines,
                            int templateId) {
    RcTemplate result;
    const std::vector<std::string> lines = lines_of(rcText);
    size_t at = 0;
    while (at < lines.size() && !opens_template(lines[at], defines, templateId)) ++at;
    while (at < lines.size() && trim(lines[at]) != "BEGIN") ++at;
    // A missing template, or one without BEGIN, leaves `found` false and `error` empty, so a
    // caller has to look at both.
    if (at == lines.size()) return result;
    result.found = true;
    for (const std::string& statement : template_statements(lines, at + 1)) {
        RcControl control;
        control.statement = statement;
        const size_t space = statement.find_first_of(" \t");
        control.keyword = statement.substr(0, space);
        const std::vector<std::string> fields =
            fields_of(space == std::string::npos ? "" : statement.substr(space));
        // A caption first, or straight the identifier (COMBOBOX, EDITTEXT ...).
        size_t idField = 0;
        if (is_quoted(fields[0])) {
            control.caption = unquote(fields[0]);
            idField = 1;
        }
        // Reached only when the caption is the sole field, as in LTEXT "Name", since fields_of
        // returns at least one.
        if (idField >= fields.size()) {
            result.error = "a statement without an identifier: " + statement;
            return result;
        }
        const std::string& id = fields[idField];
        const auto found = defines.find(id);
        control.id = found != defines.end() ? found->second : parse_number(id);
        // Covers unknown names and also a literal -1, which parse_number does not accept. The
        // controls before this statement stay in the result.
        if (control.id < 0) {
            result.error = "an identifier that is not defined: " + id;
            return result;
        }
        // A CONTROL names its window class right after the identifier: in CONTROL
        // "",IDC_BAR,"Static",0 the identifier is field 1 and the class field 2.
        if (control.keyword == "CONTROL" && idField + 1 < fields.size())
            control.className = unquote(fields[idField + 1]);
        result.controls.push_back(control);
    }
    return result;
}

namespace {

std::string decode_entities(const std::string& text) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    // One pass that never rereads its own output: "&amp;lt;" becomes "&lt;" and not "<". Entities
    // outside the table, numeric ones included, are copied as they stand.
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : kEntities) {
            if (text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                out += c;
                i += std::char_traits<char>::length(entity);
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// Reads a tag from just after its '<' to just after its '>'. False when the tag does not end.
bool read_tag(const std::string& text, size_t& at, Element& element, bool& selfClosing) {
    const size_t end = text.find('>', at);
    if (end == std::string::npos) return false;
    std::string inside = text.substr(at, end - at);
    at = end + 1;
    // The slash has to go before the name is cut out, or <tag/> would be named "tag/".
    selfClosing = !inside.empty() && inside.back() == '/';
    if (selfClosing) inside.pop_back();
    size_t i = inside.find_first_of(" \t\r\n");
    element.name = inside.substr(0, i);
    while (i != std::string::npos && i < inside.size()) {
        const size_t equals = inside.find('=', i);
        if (equals == std::string::npos) break;
        const std::string name = trim(inside.substr(i, equals - i));
        const size_t open = inside.find('"', equals);
        // Passes a missing opening quote on as npos, so the one check below covers both quotes.
        const size_t close = open == std::string::npos ? open : inside.find('"', open + 1);
        if (close == std::string::npos) return false;
        element.attributes[name] = decode_entities(inside.substr(open + 1, close - open - 1));
        i = close + 1;
    }
    return true;
}

// What the widgets read so far stand on while the file is read.
struct UiReader {
    UiFile file;
    std::vector<Element> open;                   // the elements open at this point, outermost first
    std::vector<size_t> widgets;                 // the open widgets, by index into file.widgets
    std::string property;                        // the property being read, "" outside one
    std::map<std::string, std::string> extends;  // custom widget class -> its Qt class

    void Open(const Element& element) {
        const std::string parent = open.empty() ? "" : open.back().name;
        if (element.name == "widget") {
            UiWidget widget;
            widget.className =
                element.attributes.count("class") ? element.attributes.at("class") : "";
            widget.name = element.attributes.count("name") ? element.attributes.at("name") : "";
            // The index is taken before the push, so it is the new widget's own. Indexes stay
            // valid when the vector grows, where pointers would not.
            widgets.push_back(file.widgets.size());
            file.widgets.push_back(widget);
        } else if (element.name == "property" && parent == "widget") {
            property = element.attributes.count("name") ? element.attributes.at("name") : "";
            // Creates the entry at once, so a property without any text is still listed, with an
            // empty value. The parent is an open widget, so `widgets` cannot be empty here.
            file.widgets[widgets.back()].properties[property];
        }
        // Pushed last, because the code above needs back() to be the parent.
        open.push_back(element);
    }

    void Close(const std::string& name) {
        // Only the innermost element may close. The error set here ends the loop in read_ui_file.
        if (open.empty() || open.back().name != name) {
            file.error = "</" + name + "> closes no open <" + name + ">";
            return;
        }
        open.pop_back();
        if (name == "widget") widgets.pop_back();
        if (name == "property") property.clear();
        // Reset so that a class without <extends> cannot pair with the next custom widget's base.
        if (name == "customwidget") custom = {};
    }

    // Gets each run of text between tags, white space included. Values are appended because a
    // comment inside one splits it into two runs. A number in <rect><x> lies one level too deep to
    // be taken.
    void Text(const std::string& text) {
        if (open.empty()) return;
        const std::string& element = open.back().name;
        // A property's value is the text of the one element inside it (<string>, <number> ...).
        if (!property.empty() && open.size() >= 2 && open[open.size() - 2].name == "property" &&
            !widgets.empty())
            file.widgets[widgets.back()].properties[property] += decode_entities(text);
        // The parent is checked because <class> can also stand elsewhere, such as directly under
        // <ui>.
        if (element == "class" && open.size() >= 2 && open[open.size() - 2].name == "customwidget")
            custom.first = trim(text);
        if (element == "extends") custom.second = trim(text);
        if (!custom.first.empty() && !custom.second.empty()) extends[custom.first] = custom.second;
    }

    std::pair<std::string, std::string> custom;  // the custom widget being read
};

}  // namespace

UiFile read_ui_file(const std::string& uiText) {
    UiReader reader;
    size_t at = 0;
    while (at < uiText.size() && reader.file.error.empty()) {
        const size_t tag = uiText.find('<', at);
        // The text goes in before the tag is handled, while the element it belongs to is still on
        // top of the stack.
        reader.Text(uiText.substr(at, (tag == std::string::npos ? uiText.size() : tag) - at));
        if (tag == std::string::npos) break;
        at = tag + 1;
        // Skipped as a whole before read_tag sees it, since a comment may hold tags and '>' of its
        // own.
        if (uiText.compare(at, 3, "!--") == 0 || uiText.compare(at, 1, "?") == 0) {
            const std::string end = uiText[at] == '?' ? "?>" : "-->";
            const size_t close = uiText.find(end, at);
            if (close == std::string::npos) {
                reader.file.error = "a comment or declaration that does not end";
                break;
            }
            at = close + end.size();
            continue;
        }
        const bool closing = uiText[at] == '/';
        if (closing) ++at;
        Element element;
        bool selfClosing = false;
        if (!read_tag(uiText, at, element, selfClosing)) {
            reader.file.error = "a tag that does not end";
            break;
        }
        if (closing) {
            reader.Close(element.name);
            continue;
        }
        reader.Open(element);
        // A self-closing tag is opened and closed like any other, which keeps the stacks balanced.
        if (selfClosing) reader.Close(element.name);
    }
    if (reader.file.error.empty() && !reader.open.empty())
        reader.file.error = "<" + reader.open.back().name + "> is never closed";
    // Waits for the end of the file because the custom widgets may be declared after the widgets
    // that use them. A class extending QLabel gets "QLabel"; one without an entry keeps its own
    // name.
    for (UiWidget& widget : reader.file.widgets) {
        const auto base = reader.extends.find(widget.className);
        widget.baseClass = base != reader.extends.end() ? base->second : widget.className;
    }
    return reader.file;
}

}  // namespace orvelo::test
