// Stands in for the image library's SVG reader: the safe form of a picture that Qt SVG then draws.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// The SVG picture in data (plain or gzip-compressed) made self-contained: external
// references (href to files, other pictures or the network, embedded SVG pictures) are
// dropped, and so are embedded raster pictures that the program's own readers refuse (with
// a diagnostic), the document type and its entities are taken out, and entity expansion stops
// at a small limit, so the picture draws from these bytes alone. Empty with the reason in
// error when data is not well-formed XML or expands past the limits.
QByteArray SelfContainedSvg(const QByteArray& data, QString& error);

} // namespace Platform
