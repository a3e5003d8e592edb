#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tovik::bridge {

// The key every bridge call must carry: 16 random bytes drawn once per run and placed in the page
// before its scripts run. Calls with any other key are dropped.
class CallKey {
public:
    static CallKey draw();
    explicit CallKey(const std::array<unsigned char, 16>& bytes) : bytes_(bytes) {}

    // 32 lower-case hex characters, as the page receives it.
    std::string hex() const;
    // Compares in constant time so the answer's timing says nothing about the key.
    bool matches(std::string_view hex) const;

private:
    std::array<unsigned char, 16> bytes_;
};

}
