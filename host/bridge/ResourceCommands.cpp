/*
 * Lets the page release a host object by its handle; the handler keeps a reference to the table,
 * which must outlive it.
 */
#include "bridge/ResourceCommands.h"

#include "bridge/Arguments.h"

namespace tovik::bridge {

void addResourceCommands(CommandDispatcher& dispatcher, ResourceTable& resources)
{
    dispatcher.add("close_resource", [&resources](const nlohmann::json& arguments, const Responder& responder) {
        const auto rid = integerArgument(arguments, "close_resource", "rid");
        if (const auto* error = std::get_if<std::string>(&rid))
            return responder.reject(*error);
        const auto value = std::get<std::int64_t>(rid);
        // The range is checked before narrowing: 4294967297 would otherwise become handle 1 and
        // close another object.
        if (value < 0 || value > UINT32_MAX || !resources.close(static_cast<ResourceTable::Rid>(value)))
            return responder.reject("resource id " + std::to_string(value) + " is invalid");
        responder.resolve("null");
    });
}

}
