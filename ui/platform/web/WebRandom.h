#pragma once

#include "platform/Random.h"

namespace tovik::web {

// The browser's cryptographic random source.
class WebRandom final : public RandomSource {
public:
    double next() override;
    std::string uuidV4() override;
};

}
