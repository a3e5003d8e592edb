// A restart starts the program with the environment it found at its own start: the web engine's
// switches it added since (naming ports of the process that ends) never reach the new one.
#include "update/ProgramImage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace tovik::update;

namespace {

std::string readWhenWritten(const std::filesystem::path& file)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("end") != std::string::npos)
            return text.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "(nothing written)";
}

}

TEST(ProgramImage, ARestartIsGivenTheEnvironmentTheProgramStartedWith)
{
    ::setenv("TOVIK_PROBE", "as started", 1);
    ::unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    char name[] = "tovik";
    char* argv[] = {name, nullptr};
    auto image = currentProgramImage(1, argv);
    ASSERT_NE(std::find(image.environment.begin(), image.environment.end(), "TOVIK_PROBE=as started"), image.environment.end());

    // What the program does to its own environment after its start.
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--host-resolver-rules=\"MAP tovik.localhost 127.0.0.1:1\"", 1);
    ::setenv("TOVIK_PROBE", "changed", 1);

    const auto out = std::filesystem::temp_directory_path() / ("tovik-restart-" + std::to_string(::getpid()));
    image.path = "/bin/sh";
    image.arguments = {"-c", "printf '%s|%s|end' \"$TOVIK_PROBE\" \"${QTWEBENGINE_CHROMIUM_FLAGS-unset}\" > \"$0\"", out.string()};
    ASSERT_TRUE(startProgram(image));
    EXPECT_EQ(readWhenWritten(out), "as started|unset|end");
    std::filesystem::remove(out);
    ::unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}
