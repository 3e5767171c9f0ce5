#pragma once

#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

// Exceptions must never unwind through Qt's frames. Every slot, timer
// callback and event-handler body that can fail runs through guarded(): an
// exception is logged at error level (which shows it in the error banner)
// and stops there. Returns false when fn threw.
bool guarded(const QString &loggerName, const std::function<void()> &fn) noexcept;

// Wraps a callable for connect(): the returned functor runs it guarded. A
// callable that takes no arguments ignores the signal's arguments.
template <typename F> auto guard(const QString &loggerName, F &&fn)
{
    return [loggerName, fn = std::forward<F>(fn)](auto &&...args) mutable {
        guarded(loggerName, [&]() {
            if constexpr (std::is_invocable_v<F &, decltype(args)...>)
                fn(std::forward<decltype(args)>(args)...);
            else
                fn();
        });
    };
}
