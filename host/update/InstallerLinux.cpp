/*
 * Installs a downloaded Debian package by running dpkg and waiting for it to end. The file's first
 * bytes, not its name, decide whether it is accepted, and other formats are refused before a
 * process is started. Failures come back as text.
 */
#include "update/Installer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

extern char** environ;

namespace tovik::update {

namespace {

// Runs the command found on PATH and waits for it; empty when it ended with code 0.
std::optional<std::string> runAndWait(const std::vector<std::string>& command)
{
    // The pointers borrow from command, which must stay unchanged until the spawn returns.
    std::vector<char*> argv;
    for (const auto& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp returns the error number itself, so errno is not read here.
    if (const int error = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ); error != 0)
        return "could not start " + command[0] + ": " + std::strerror(error);
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR waits again.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return "lost the installer process: " + std::string(std::strerror(errno));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return std::nullopt;
    if (WIFEXITED(status))
        return command[0] + " failed with code " + std::to_string(WEXITSTATUS(status));
    return command[0] + " ended by a signal";
}

}

std::optional<std::string> installUpdate(const std::filesystem::path& file, const InstallRequest&)
{
    // Enough of the start of the file to tell the formats apart.
    std::vector<std::uint8_t> start(64);
    std::ifstream input(file, std::ios::binary);
    input.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    // A file shorter than 64 bytes sets eofbit and failbit but not badbit, so it passes here and
    // the buffer is cut to what was read.
    if (input.bad() || !input.is_open())
        return "could not read " + file.string();
    start.resize(static_cast<std::size_t>(input.gcount()));
    switch (recogniseInstaller(start)) {
    case InstallerFormat::DebianPackage:
        break;
    case InstallerFormat::Zip:
    case InstallerFormat::Executable:
    case InstallerFormat::CompoundFile:
        return std::string("the download is an installer for another system");
    case InstallerFormat::Unknown:
        return std::string("the download is not an installer format");
    }
    // Installing a system package needs root; pkexec asks the desktop user for it.
    std::vector<std::string> command{"dpkg", "-i", file.string()};
    // For a normal user the command becomes pkexec dpkg -i and the file, and failure texts then
    // name pkexec.
    if (geteuid() != 0)
        command.insert(command.begin(), "pkexec");
    return runAndWait(command);
}

}
