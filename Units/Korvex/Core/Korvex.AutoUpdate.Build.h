// SPDX-License-Identifier: MIT
// What a build fixes for the updater: the publisher's signing key, the default download
// address and the elevation program. They are defined by the build flavour object linked into
// each executable (UpdateBuild/UpdateBuild.cpp), never read from anything a user can write.
#pragma once

#include <QByteArray>
#include <QString>

namespace Korvex {

// The publisher's Ed25519 public key (32 bytes), or empty when the build carries none: then
// no update is ever offered.
QByteArray UpdatePublicKey();

// The download server's base address used when the settings name none; may be empty.
QString UpdateDefaultBaseURL();

// The program that restarts the installer with the rights the install folder needs.
QString UpdateElevationProgram();

} // namespace Korvex
