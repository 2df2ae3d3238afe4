// Stands in for the image library's readers of the variants the general readers get wrong.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// true when a reader of our own settles the data of this file type: decoded into image, or
// refused with error; false leaves the data to the format's usual readers.
bool DecodeVariant(int fileType, const QByteArray& bytes, QImage& image, QString& error);

} // namespace Platform
