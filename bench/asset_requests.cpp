// The cost of one asset request (lookup + brotli decode) for every embedded asset.
#include "assets/AssetServing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

int main()
{
    using Clock = std::chrono::steady_clock;
    const auto table = tovik::assets::embeddedAssets();
    std::printf("%-34s %12s %12s %14s %8s\n", "asset", "stored B", "served B", "us/request", "target");
    bool allMet = true;
    for (const auto& entry : table) {
        const std::string target(entry.path);
        std::size_t served = 0;
        // Repeat until at least 200 ms have passed, so small assets are timed over many requests.
        long iterations = 0;
        const auto start = Clock::now();
        auto elapsed = Clock::duration::zero();
        do {
            const auto response = tovik::assets::serveAsset(table, target);
            served = response.body.size();
            ++iterations;
            elapsed = Clock::now() - start;
        } while (elapsed < std::chrono::milliseconds(200) || iterations < 5);
        const double micros = std::chrono::duration<double, std::micro>(elapsed).count() / static_cast<double>(iterations);
        const bool applies = entry.originalSize < 1024 * 1024;
        const bool met = !applies || micros < 1000.0;
        allMet = allMet && met;
        std::printf("%-34s %12zu %12zu %14.1f %8s\n", target.c_str(), entry.compressedSize, served, micros,
            applies ? (met ? "< 1 ms" : "MISSED") : "n/a");
    }
    std::printf("every asset under 1 MB answered in under 1 ms: %s\n", allMet ? "yes" : "no");
    return 0;
}
