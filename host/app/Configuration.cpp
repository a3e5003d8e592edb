/*
 * Collects the window defaults, the asset table, a drawn call key and the profile folder, throwing
 * when no folder is named.
 */
#include "app/Configuration.h"

#include "app/ProfileFolder.h"

#include <stdexcept>

namespace tovik::app {

Configuration buildConfiguration()
{
    auto folder = profileFolder();
    if (!folder)
        throw std::runtime_error("the system names no local application-data folder");
    return Configuration{WindowSettings{}, assets::embeddedAssets(), bridge::CallKey::draw(), std::move(*folder)};
}

}
