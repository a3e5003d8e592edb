// The desktop program: builds its configuration on a thread with a large stack, then runs the
// window. Start-up failures end the process with a message on standard error and no dialog.
#include "app/Configuration.h"
#include "app/StackThread.h"
#include "platform/Application.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

namespace {

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "tovik: %s\n", message.c_str());
    std::exit(1);
}

}

int main(int argc, char** argv)
{
    using namespace tovik;
    std::optional<app::Configuration> configuration;
    std::string buildFailure;
    try {
        app::runOnThreadWithStack(app::kContextStackBytes, [&] {
            try {
                configuration = app::buildConfiguration();
            } catch (const std::exception& e) {
                buildFailure = e.what();
            }
        });
    } catch (const app::ThreadStartError& e) {
        fail(std::string("unable to create thread with 8MiB stack: ") + e.what());
    }
    if (!configuration)
        fail("the generated application context failed during creation: " + buildFailure);
    try {
        return platform::runApplication(argc, argv, *configuration);
    } catch (const std::exception& e) {
        fail(std::string("error while running the application: ") + e.what());
    }
}
