// Stands in for the image library's guard of the WebP reader (Qt's WebP plugin).
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// Whether reading the WebP data fits the decode budget, from its header: a still picture at
// four bytes a pixel; an animation's canvas as Qt's reader composes it, with its copy and a
// frame of up to the canvas's size beside it. Data libwebp cannot parse passes (the reader
// fails on it); on refusal error names the claim.
bool WebpFitsDecodeBudget(const QByteArray& data, QString& error);

} // namespace Platform
