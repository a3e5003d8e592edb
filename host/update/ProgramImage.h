#pragma once

#include <string>
#include <vector>

namespace tovik::update {

// How this program was started: its executable's path, read once at start-up (so a restart after
// a package update starts the newly installed file at that path), and its arguments.
struct ProgramImage {
    std::string path;
    std::vector<std::string> arguments;
};

ProgramImage currentProgramImage(int argc, char** argv);

// Starts the program anew with the same arguments, without waiting for it. False when it could not
// be started.
bool startProgram(const ProgramImage& image);

}
