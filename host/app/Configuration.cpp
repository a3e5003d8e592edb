#include "app/Configuration.h"

#include "app/ProfileFolder.h"

#include <cstdlib>
#include <stdexcept>

namespace tovik::app {

Configuration buildConfiguration()
{
    auto folder = profileFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!folder)
        throw std::runtime_error("no local data folder: neither XDG_DATA_HOME nor HOME is an absolute path");
    return Configuration{WindowSettings{}, assets::embeddedAssets(), bridge::CallKey::draw(), std::move(*folder)};
}

}
