#pragma once

namespace tovik::dom {

// Installs the browser's document as the one views draw into.
void installWebDocument();

}
