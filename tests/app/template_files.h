// Readers of the two kinds of window template, as far as the tests of the page descriptions
// need them: the controls of one dialog in a Windows resource script (.rc) and the widgets of
// a Qt Designer file (.ui), each with its identifier, class and caption. Not general parsers:
// they read the subset this program's templates are written in, and say so when they meet
// something else.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace orvelo::test {

// One control statement of a dialog template.
struct RcControl {
    int id = 0;
    std::string keyword;    // PUSHBUTTON, LTEXT, COMBOBOX, CONTROL ...
    std::string className;  // a CONTROL's window class ("Static", "msctls_progress32")
    std::string caption;    // UTF-8, "" when the statement has none
    std::string statement;  // the whole statement, its styles included
};

struct RcTemplate {
    bool found = false;
    std::vector<RcControl> controls;
    std::string error;  // what could not be read: a statement or an identifier
};

// The #defines of `header` and of the headers it includes (looked for in `includeDirs`) whose
// value is a number.
std::map<std::string, int> read_defines(const std::string& header,
                                        const std::vector<std::string>& includeDirs);

// The controls of the DIALOGEX whose identifier is `templateId`, identifiers resolved through
// `defines`.
RcTemplate read_rc_template(const std::string& rcText, const std::map<std::string, int>& defines,
                            int templateId);

// One widget of a .ui file and its own properties (not those of the widgets inside it), each
// property's value as written.
struct UiWidget {
    std::string className;  // as written, custom classes included
    std::string baseClass;  // the Qt class a custom widget extends; className for Qt's own
    std::string name;
    std::map<std::string, std::string> properties;
};

struct UiFile {
    std::vector<UiWidget> widgets;
    std::string error;
};

UiFile read_ui_file(const std::string& uiText);

}  // namespace orvelo::test
