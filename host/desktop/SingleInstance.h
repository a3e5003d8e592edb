#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovik::desktop {

// The program runs once per user. The first start owns the user's instance channel; a later start
// hands its arguments to it (desktop/HandOver.h) and ends, and the running copy comes to the front.
// Nothing of it outlives a crash: a new start takes over a channel whose owner is gone.
//
// Linux (platform/SingleInstanceQt.cpp): a local socket named `name` in the user's runtime folder
// ($XDG_RUNTIME_DIR), readable and writable by the user alone; a socket file that nobody answers
// on is a crashed program's and is replaced.
// Windows (desktop/SingleInstanceWindows.cpp): the named pipe \\.\pipe\<name>-<the user's SID>,
// created as the first instance of that name (so two starts at once cannot both own it), refusing
// remote clients; a pipe goes with its process, so a crash leaves nothing behind.
class SingleInstance {
public:
    // Arguments a later start handed over. Linux: called on the event loop's thread; Windows: on
    // the channel's own thread, so the caller passes them on to its event loop.
    using Arrived = std::function<void(std::vector<std::string> arguments)>;

    // What became of a start's claim.
    enum class RunningCopy {
        None,          // no other copy runs
        TookArguments, // another copy runs and took the arguments: this start ends
        DidNotAnswer,  // another copy holds the channel but took nothing: this start ends too
    };
    struct Claim {
        // This start owns the channel and listens for later starts while this lives. Empty also
        // when no copy runs but the channel could not be made (no runtime folder, say): the
        // program then runs on its own.
        std::unique_ptr<SingleInstance> channel;
        RunningCopy runningCopy = RunningCopy::None;
    };

    // Hands `arguments` to the running copy when there is one; otherwise takes the channel.
    // Linux: needs the toolkit's application object.
    static Claim claim(const std::string& name, const std::vector<std::string>& arguments, Arrived arrived);

    virtual ~SingleInstance() = default;
};

}
