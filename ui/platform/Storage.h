#pragma once

#include <optional>
#include <string>

namespace tovik {

// The page's persistent key-value storage. Reads that fail count as absent; writes never fail
// towards the caller.
class KeyValueStorage {
public:
    virtual ~KeyValueStorage() = default;
    virtual std::optional<std::string> get(const std::string& key) const = 0;
    virtual void set(const std::string& key, const std::string& value) = 0;
    virtual void remove(const std::string& key) = 0;
};

}
