#pragma once

#include <string>

namespace tovik {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Uniform in [0, 1).
    virtual double next() = 0;
    // A random version-4 UUID in its 36-character text form.
    virtual std::string uuidV4() = 0;
};

}
