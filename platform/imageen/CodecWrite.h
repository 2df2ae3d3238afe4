// Stands in for the image library's writers.
// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// Writes image to fileName in the given format (a file type with a writer). The picture is
// written beside the target and renamed over it only when complete, so a failed write leaves
// an existing file as it was. Raises Exception with the writer's reason on failure.
// info carries what the source picture had (metadata, profile, quality) into formats that
// can hold it.
void EncodePicture(const QImage& image, const QString& fileName, int fileType, const TPictureInfo& info = {});

// The picture as PNG bytes for the clipboard, with its resolution and the ICC profile icc
// (the picture's colour space's when icc is empty), so that a pasted picture keeps its colours.
QByteArray ClipboardPng(const QImage& image, const QByteArray& icc = {});

} // namespace Platform
