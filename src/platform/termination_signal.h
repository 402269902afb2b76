// Ctrl+C in the terminal and the system's request to end (SIGINT, SIGTERM) turned into a byte
// on a descriptor, so that the UI thread's event loop can watch it and close the window the
// same way as its close box does. A signal handler may do nothing more than write that byte.
#pragma once

namespace orvelo {

// Installs the handlers once and returns the descriptor to watch for reading; -1 when no
// pipe could be had (the default handlers then stay).
int termination_signal_fd();
// Reads what the handlers wrote; returns the last signal number seen, 0 when none.
int take_termination_signal();

}  // namespace orvelo
