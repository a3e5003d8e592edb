/*
 * Runs a callable on a new pthread with a chosen stack size and blocks until it returns, which is
 * why the callable can be passed by address.
 */
#include "app/StackThread.h"

#include <cstring>
#include <pthread.h>
#include <string>

namespace tovik::app {

namespace {

void* runWork(void* work)
{
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

}

void runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work)
{
    pthread_attr_t attributes;
    if (const int error = pthread_attr_init(&attributes))
        throw ThreadStartError(std::strerror(error));
    int error = pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread{};
    if (!error)
        error = pthread_create(&thread, &attributes, runWork, const_cast<std::function<void()>*>(&work));
    // Reached on success and failure alike, so the attributes are released before the throw below.
    pthread_attr_destroy(&attributes);
    if (error)
        throw ThreadStartError(std::strerror(error));
    pthread_join(thread, nullptr);
}

}
