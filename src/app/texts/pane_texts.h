// The texts the status bar's panes show in normal use, for the windows that size their panes to
// the widest: every status text and every page text has its place written down once, beside
// its family, and a text added to a family without its place does not compile.
#pragma once

#include <string>
#include <vector>

namespace orvelo {

// Every text a pane shows in normal use, in the current language; a running text with its
// widest percentage. A refused picture's reason is left out: it is as long as the reason, and
// the line under the preview shows it whole.
std::vector<std::string> pane_texts();

}  // namespace orvelo
