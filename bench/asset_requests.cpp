// What one asset request costs the loopback server, for every embedded asset: the first request of a
// run (lookup, brotli decode, answer bytes), every later one (the kept answer's bytes), and a
// revalidation by a client that holds the current copy (entity tag compared, a 304 without decoding).
#include "assets/AssetCache.h"
#include "assets/AssetServing.h"
#include "assets/HttpExchange.h"

#include <chrono>
#include <cstdio>
#include <functional>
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

// CPU microseconds per call, repeated until at least 200 ms have passed.
double cpuPerCall(const std::function<void()>& request)
{
    using Clock = std::chrono::steady_clock;
    long iterations = 0;
    const auto start = Clock::now();
    const auto cpuStart = threadCpuMicros();
    do {
        request();
        ++iterations;
    } while (Clock::now() - start < std::chrono::milliseconds(200) || iterations < 5);
    return (threadCpuMicros() - cpuStart) / static_cast<double>(iterations);
}

constexpr std::string_view kOrigin = "http://tovik.localhost";

}

int main()
{
    const auto table = tovik::assets::embeddedAssets();
    std::printf("%-28s %10s %10s %12s %12s %12s %8s\n", "asset", "stored B", "served B", "first us", "again us", "304 us",
        "target");
    bool allMet = true;
    for (const auto& entry : table) {
        const std::string target(entry.path);
        std::size_t sent = 0;
        const double first = cpuPerCall([&] {
            sent = tovik::assets::assetResponseBytes(tovik::assets::serveAsset(table, target), kOrigin, true, true).size();
        });
        tovik::assets::AssetCache cache(table);
        cache.serve(target);
        const double again = cpuPerCall([&] { sent = tovik::assets::assetResponseBytes(*cache.serve(target), kOrigin, true, true).size(); });
        const std::string ifNoneMatch = "\"" + std::string(entry.entityTag) + "\"";
        const double revalidated = cpuPerCall([&] {
            const auto tag = cache.entityTagFor(target);
            if (tovik::assets::namesEntityTag(ifNoneMatch, tag))
                sent = tovik::assets::notModifiedBytes(tag, kOrigin, true).size();
        });
        const bool met = again < 1000.0 && revalidated < 1000.0;
        allMet = allMet && met;
        std::printf("%-28s %10zu %10zu %12.1f %12.1f %12.1f %8s\n", target.c_str(), entry.compressedSize, entry.originalSize,
            first, again, revalidated, met ? "< 1 ms" : "MISSED");
    }
    std::printf("CPU time per request; the first request of an asset in a run decodes it once.\n");
    std::printf("every request after the first, and every revalidation, under 1 ms: %s\n", allMet ? "yes" : "no");
    return 0;
}
