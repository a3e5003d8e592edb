#pragma once

#include <cstdint>
#include <optional>

namespace tovik {

// The program's own short signal for a new message: a 660 Hz note, then an 880 Hz one 0.09 s
// later, each 0.12 s long with a 10 ms rise to 0.12 and a fall to silence at its end, on the same
// audio output as the ring. A burst of messages sounds once: the tone waits quietMs after it played.
class MessageTone {
public:
    static constexpr std::int64_t quietMs = 1000;

    // Plays the tone unless it played less than quietMs ago; without audio nothing sounds.
    void play();

private:
    std::optional<std::int64_t> m_playedAt;
};

}
