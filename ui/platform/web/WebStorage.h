#pragma once

#include "platform/Storage.h"

namespace tovik::web {

// window.localStorage. The browser may refuse it (blocked storage, full quota): reads then count
// as absent and writes are dropped.
class WebStorage final : public KeyValueStorage {
public:
    std::optional<std::string> get(const std::string& key) const override;
    void set(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;
};

}
