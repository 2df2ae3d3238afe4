// SPDX-License-Identifier: MIT
// What the JSON suites check of a failure: the exception a body raises, as its text.
#pragma once

#include "Exceptions.h"

#include <QString>

// Runs body and answers the exception's class name and message ("" when nothing was raised).
template<typename F>
QString raised(F&& body)
{
    try {
        body();
    } catch (const Platform::Exception& e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
    return QString();
}
