#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tovik::bridge {

// Settles one bridge call exactly once: with the JSON text of the result, or with a rejection text.
// Later attempts are ignored, so a handler cannot answer twice.
class Responder {
public:
    using Settle = std::function<void(bool ok, std::string text)>;
    explicit Responder(Settle settle);

    void resolve(std::string resultJson) const;
    void reject(std::string reason) const;
    bool settled() const;

private:
    struct State {
        Settle settle;
        bool done = false;
    };
    std::shared_ptr<State> state_;
};

}
