/*
 * Records how the process was started and later spawns it again with the same path, arguments and
 * environment. The recording has to come before the program changes its environment.
 */
#include "update/ProgramImage.h"

#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

extern char** environ;

namespace tovik::update {

ProgramImage currentProgramImage(int argc, char** argv)
{
    ProgramImage image;
    std::error_code error;
    // Once the running file is replaced, Linux shows this link's target with " (deleted)"
    // appended.
    image.path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error && argc > 0)
        image.path = argv[0];
    for (int i = 1; i < argc; ++i)
        image.arguments.emplace_back(argv[i]);
    for (char** variable = environ; *variable; ++variable)
        image.environment.emplace_back(*variable);
    return image;
}

bool startProgram(const ProgramImage& image)
{
    std::vector<char*> argv{const_cast<char*>(image.path.c_str())};
    for (const auto& argument : image.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> environment;
    // By reference, since the pointers are used in posix_spawn below: those of a loop copy would
    // dangle.
    for (const auto& variable : image.environment)
        environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    pid_t child = 0;
    return posix_spawn(&child, image.path.c_str(), nullptr, nullptr, argv.data(), environment.data()) == 0;
}

}
