// SPDX-License-Identifier: MIT
#pragma once

#include "Application.h"

#include <concepts>
#include <exception>
#include <utility>

namespace Quorrel {

// Passes an error that escapes a handler to the application's error handler (a message box,
// nothing for the silent abort), so that no exception unwinds through Qt's signal and slot
// frames, which are not made for it.
void HandleHandlerError(const std::exception_ptr& error);

// The one adaptor around every handler wired to a signal or a menu item.
template<class Handler>
auto Guarded(Handler handler)
{
    // Constrained, so that Qt passes the handler only the leading signal arguments it takes.
    return [handler = std::move(handler)]<class... Args>(
        Args && ... args) requires std::invocable<const Handler&, Args...>
    {
        try {
            handler(std::forward<Args>(args)...);
        } catch (...) {
            HandleHandlerError(std::current_exception());
        }
    };
}

} // namespace Quorrel
