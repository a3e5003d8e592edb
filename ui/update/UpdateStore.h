#pragma once

#include "base/Future.h"
#include "base/Reactive.h"
#include "base/Result.h"

#include <cstdint>

#include <optional>
#include <string>

namespace tovik {

enum class UpdateStage { Idle, Checking, Available, Downloading, Ready, Failed };

// The update flow: finds a newer version through the host, downloads and installs it with
// progress, and restarts the program. Exists only inside the desktop host: without the host
// bridge `check` and `install` change nothing. Operations never fail towards their callers; the
// outcome lands in `stage`.
class UpdateStore {
public:
    Field<UpdateStage> stage { UpdateStage::Idle };
    // The version offered by the last check that found one, and its release notes.
    Field<std::optional<std::string>> version;
    Field<std::optional<std::string>> notes;
    // Download progress in percent; above 100 when the body outgrows its announced length.
    Field<int> progress { 0 };
    // The user closed the banner; it stays closed for the rest of the process.
    Field<bool> dismissed { false };

    Future<Done> check();
    // Checks afresh, downloads, installs and restarts. Ignored while a download runs.
    Future<Done> install();
    void dismiss() { dismissed.set(true); }
};

// The process's update store.
UpdateStore& updateStore();

// received × 100 ÷ total, rounded to the nearest whole number with halves upwards.
int progressPercent(std::uint64_t received, std::uint64_t total);

}
