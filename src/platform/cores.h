// How many cores this process may run on: a program confined to fewer cores than the machine
// has (an affinity mask, a container's CPU set) sees that number, so that it does not start
// threads that would only take turns on one core.
#pragma once

namespace orvelo {

// At least 1.
unsigned usable_cores();

}  // namespace orvelo
