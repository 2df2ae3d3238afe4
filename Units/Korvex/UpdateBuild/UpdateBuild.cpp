// SPDX-License-Identifier: MIT
// The updater's build-time values. Compiled once per flavour: the program's own (the key and
// address of the CMake options, pkexec) and the tests' (the test key, an elevation stand-in the
// test names), so the shipped program can never accept the test key.
#include "Korvex.AutoUpdate.Build.h"

#include <QtGlobal>

namespace Korvex {

QByteArray UpdatePublicKey()
{
    const QByteArray key = QByteArray::fromBase64(QByteArrayLiteral(KORVEX_UPDATE_PUBLIC_KEY));
    return key.size() == 32 ? key : QByteArray();
}

QString UpdateDefaultBaseURL()
{
    return QStringLiteral(KORVEX_UPDATE_BASE_URL);
}

QString UpdateElevationProgram()
{
#ifdef KORVEX_UPDATE_TEST_ELEVATION
    // The test flavour only: the tests' stand-in for pkexec.
    return qEnvironmentVariable("KORVEX_TEST_ELEVATION");
#else
    return QStringLiteral("/usr/bin/pkexec");
#endif
}

} // namespace Korvex
