// SPDX-License-Identifier: MIT
#include "Guarded.h"

#include <QDebug>

namespace Quorrel {

void HandleHandlerError(const std::exception_ptr& error)
{
    if (Platform::Application) {
        Platform::Application->HandleException(error);
        return;
    }
    // Without the application object (a test of a lone widget) the error is still not lost.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qWarning("Unhandled error in a handler: %s", e.what());
    } catch (...) {
        qWarning("Unhandled error in a handler");
    }
}

} // namespace Quorrel
