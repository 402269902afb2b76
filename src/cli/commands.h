// Every command of orvelo-cli; main.cpp lists them in its command table.
#pragma once

#include "cli/cli.h"

namespace orvelo::cli {

}  // namespace orvelo::cli
