// The cost of one asset request (lookup + brotli decode) for every embedded asset.
#include "assets/AssetServing.h"
#include "assets/ServingMemory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <time.h>

namespace {

// CPU time of this thread: on a machine shared with other work, wall time also counts the waits
// for a core, which say nothing about the cost of a request.
double threadCpuMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

}

int main()
{
    using Clock = std::chrono::steady_clock;
    tovik::assets::keepServingBuffersMapped();  // as the program does at start-up
    const auto table = tovik::assets::embeddedAssets();
    std::printf("%-28s %10s %10s %14s %14s %8s\n", "asset", "stored B", "served B", "wall us/req", "cpu us/req", "target");
    bool allMet = true;
    for (const auto& entry : table) {
        const std::string target(entry.path);
        std::size_t served = 0;
        // Repeat until at least 200 ms have passed, so small assets are timed over many requests.
        long iterations = 0;
        const auto start = Clock::now();
        const auto cpuStart = threadCpuMicros();
        auto elapsed = Clock::duration::zero();
        do {
            const auto response = tovik::assets::serveAsset(table, target);
            served = response.body.size();
            ++iterations;
            elapsed = Clock::now() - start;
        } while (elapsed < std::chrono::milliseconds(200) || iterations < 5);
        const double cpu = (threadCpuMicros() - cpuStart) / static_cast<double>(iterations);
        const double micros = std::chrono::duration<double, std::micro>(elapsed).count() / static_cast<double>(iterations);
        const bool applies = entry.originalSize < 1024 * 1024;
        const bool met = !applies || cpu < 1000.0;
        allMet = allMet && met;
        std::printf("%-28s %10zu %10zu %14.1f %14.1f %8s\n", target.c_str(), entry.compressedSize, served, micros, cpu,
            applies ? (met ? "< 1 ms" : "MISSED") : "n/a");
    }
    std::printf("every asset under 1 MB answered in under 1 ms of CPU time: %s\n", allMet ? "yes" : "no");
    return 0;
}
