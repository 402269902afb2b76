// Puts the details of a message (a file name, a number, the system's own words) into a text of
// a table: "{0}", "{1}" … mark where each goes, so that every language orders them its own way.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace orvelo {

// `pattern` with each "{n}" replaced by the n-th of `values`, in one pass: braces inside a value
// stay as they are. A mark without a value is left in place.
std::string fill_in(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace orvelo
