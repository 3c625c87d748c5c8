#pragma once
// The coroutine library types under one name, Engine::Coro: the standard <coroutine> where the standard
// library has it, else the Coroutines TS header that older libc++ releases (emscripten's among them)
// still ship in its place. The compiler side is the same C++20 coroutine support either way.

#if __has_include(<coroutine>)
#include <coroutine>
namespace Engine::Coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace Engine::Coro
#else
#include <experimental/coroutine>
namespace Engine::Coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace Engine::Coro
#endif
