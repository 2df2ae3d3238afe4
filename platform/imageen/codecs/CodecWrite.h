// Stands in for the image library's writers.
// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// The metadata the writers put into the file of an upright picture fitted to `fitted`.
TPictureInfo MetadataForWriting(const TPictureInfo& info, QImage::Format fitted);

// The bytes of image's file in the given format (a file type with a writer; extension picks
// the variant: EPS or PS, PGM or PPM ...), with info's metadata, profile and quality where the
// format holds them. Empty on failure, with the writer's reason in error. Files are written
// by the picture store (WritePicture), which puts these bytes into its atomic file.
// The picture is first made to fit the format (FitToFormat: composed over white, reduced to 8
// bits); what that gave up is said in note, when given, on success.
QByteArray EncodePictureBytes(const QImage& image, int fileType, const QString& extension, const TPictureInfo& info,
    QString& error, QString* note = nullptr);

// WritePicture of image in the given format, raising Exception with the outcome's message on
// failure: for callers that report failures as exceptions.
void EncodePicture(const QImage& image, const QString& fileName, int fileType, const TPictureInfo& info = {});

// The picture as PNG bytes for the clipboard, in its deepest form (alpha, 16 bits, grey kept),
// with its resolution and the ICC profile icc
// (the picture's colour space's when icc is empty), so that a pasted picture keeps its colours.
QByteArray ClipboardPng(const QImage& image, const QByteArray& icc = {});

} // namespace Platform
