#pragma once

#include "app/Configuration.h"

namespace tovik::platform {

// Opens the window "main" with its web view and runs the event loop until the window closes or
// the process is asked to end. Returns the exit code; throws on failures to start.
int runApplication(int argc, char** argv, const app::Configuration& configuration);

}
