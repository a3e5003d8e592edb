#pragma once

#include <string>
#include <vector>

namespace tovik::update {

// How this program was started: its executable's path, read once at start-up (so a restart after
// a package update starts the newly installed file at that path), and its arguments.
struct ProgramImage {
    std::string path;
    std::vector<std::string> arguments;
    // On Linux, the environment as the program found it ("NAME=value"), which a restart is given:
    // the program adds the web engine's switches to its own, naming ports of this process only.
    // A start on Windows inherits the current one, which the program leaves as it found it.
    std::vector<std::string> environment;
};

ProgramImage currentProgramImage(int argc, char** argv);

// Starts the program anew with the same arguments, without waiting for it. False when it could not
// be started.
bool startProgram(const ProgramImage& image);

}
