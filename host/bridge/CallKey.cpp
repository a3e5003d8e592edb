/*
 * Draws the call key from the system's random source and checks a candidate against the key's hex
 * form.
 */
#include "bridge/CallKey.h"

#include "bridge/SystemRandom.h"

namespace tovik::bridge {

CallKey CallKey::draw()
{
    std::array<unsigned char, 16> bytes{};
    systemRandomBytes(bytes.data(), bytes.size());
    return CallKey(bytes);
}

std::string CallKey::hex() const
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (const auto b : bytes_) {
        // The high half comes first and leading zeros stay, so 0x0A gives "0a" and the length is
        // always 32.
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

bool CallKey::matches(std::string_view candidate) const
{
    const auto expected = hex();
    // The length is fixed and no secret, so this early return tells nothing; the loop below
    // gathers all differences without stopping at the first.
    if (candidate.size() != expected.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ candidate[i]);
    return difference == 0;
}

}
