/*
 * Carries an update from check to restart, publishing each step in reactive fields. `check` and
 * `install` write the same `stage`, so the later write wins when they overlap. During a download,
 * messages from the host's channel move the progress while `install` is suspended.
 */
#include "update/UpdateStore.h"

#include "platform/Platform.h"
#include "update/UpdaterClient.h"

#include <memory>

namespace tovik {

// Adding half the divisor before the division rounds halves up: 333 of 1000 is 67600 / 2000 = 33,
// and 666 is 134200 / 2000 = 67. `total` must not be zero, and `received` × 200 + `total` must fit
// in 64 bits.
int progressPercent(std::uint64_t received, std::uint64_t total)
{
    return static_cast<int>((received * 200 + total) / (total * 2));
}

Future<Done> UpdateStore::check()
{
    if (!platform().hostBridge.present())
        co_return Done {};
    stage.set(UpdateStage::Checking);
    auto found = co_await checkForUpdate();
    if (found.ok() && found.value()) {
        const auto& update = *found.value();
        batch([&] {
            stage.set(UpdateStage::Available);
            version.set(update.version);
            notes.set(update.body);
        });
    } else {
        // A failed check looks like one that found nothing.
        stage.set(UpdateStage::Idle);
    }
    co_return Done {};
}

Future<Done> UpdateStore::install()
{
    if (!platform().hostBridge.present() || stage.peek() == UpdateStage::Downloading)
        co_return Done {};
    // Set before the first suspension, so a second call returns at the guard above. A retry also
    // starts its bar from 0.
    batch([&] {
        stage.set(UpdateStage::Downloading);
        progress.set(0);
    });

    // A fresh check: the update of an earlier one may be gone or superseded.
    auto fresh = co_await checkForUpdate();
    if (!fresh.ok()) {
        stage.set(UpdateStage::Failed);
        co_return Done {};
    }
    if (!fresh.value()) {
        stage.set(UpdateStage::Idle);
        co_return Done {};
    }

    struct Counts {
        std::uint64_t total = 0;
        std::uint64_t received = 0;
    };
    // Shared, so that copies of the handler add to the same sums.
    auto counts = std::make_shared<Counts>();
    // Named, not a temporary inside the co_await: GCC 12 destroys lambda temporaries of a co_await
    // expression twice, which released the shared counts while the channel still held them.
    std::function<void(const UpdateProgressEvent&)> onEvent = [this, counts](const UpdateProgressEvent& event) {
        switch (event.kind) {
        case UpdateProgressEvent::Kind::Started:
            counts->total = event.contentLength.value_or(0);
            break;
        case UpdateProgressEvent::Kind::Progress:
            counts->received += event.chunkLength;
            // With no announced length the total stays 0: this avoids a division by zero, and
            // progress waits for Finished.
            if (counts->total > 0)
                progress.set(progressPercent(counts->received, counts->total));
            break;
        case UpdateProgressEvent::Kind::Finished:
            batch([&] {
                progress.set(100);
                stage.set(UpdateStage::Ready);
            });
            break;
        }
    };
    auto installed = co_await fresh.value()->downloadAndInstall(std::move(onEvent));
    if (!installed.ok()) {
        stage.set(UpdateStage::Failed);
        co_return Done {};
    }
    auto relaunched = co_await relaunch();
    if (!relaunched.ok())
        stage.set(UpdateStage::Failed);
    co_return Done {};
}

UpdateStore& updateStore()
{
    static UpdateStore store;
    return store;
}

}
