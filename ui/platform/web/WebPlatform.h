#pragma once

namespace tovik {

// Installs the browser's services as the platform for the rest of the run.
void installWebPlatform();

}
