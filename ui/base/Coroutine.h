#pragma once

// libc++ 13 (emscripten) only has <experimental/coroutine>; GCC has the standard header.
#if __has_include(<coroutine>) && !defined(__EMSCRIPTEN__)
#include <coroutine>
namespace tovik::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}
#else
#include <experimental/coroutine>
namespace tovik::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}
#endif

namespace tovik::coro {

// clang 14 miscompiles resume() inlined into await_suspend on wasm ("tail-call feature not enabled"),
// so every resumption goes through this out-of-line helper.
[[gnu::noinline]] void resume(coroutine_handle<> handle);

}
