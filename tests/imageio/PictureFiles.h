// SPDX-License-Identifier: MIT
// Helpers of the picture-fidelity suites: test pictures, real tools run as processes, and
// pixel comparisons.
#pragma once

#include "CodecRead.h"
#include "TestFiles.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace PictureFiles {

// A picture no turn or mirror leaves alike: colour changes along both axes, and a corner mark.
inline QImage pattern(int w, int h, bool alpha = false)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = alpha ? 40 + (x * 215) / std::max(1, w - 1) : 255;
            const bool mark = x < w / 4 && y < h / 4;
            image.setPixel(x, y, qRgba(mark ? 250 : (x * 255) / std::max(1, w - 1), (y * 255) / std::max(1, h - 1), mark ? 10 : 128, a));
        }
    return image;
}

using TestFiles::readBytes;
using TestFiles::writeBytes;

// Runs a tool to its end; its standard output, or a null array when it failed.
inline QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "failed:" << process.readAllStandardError();
        return {};
    }
    const QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

inline bool have(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

inline Platform::TDecoded decodeFile(const QString& path, int hint = 0)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Platform::TDecoded failed;
        failed.error = file.errorString();
        return failed;
    }
    return Platform::DecodePicture(&file, hint);
}

struct Difference
{
    int max = 0;
    double mean = 0;
};

// Per channel over RGBA; pictures of different sizes differ by 256.
inline Difference difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return { 256, 256 };
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    Difference d;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 4; ++i) {
            const int diff = std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
            d.max = std::max(d.max, diff);
            sum += diff;
        }
    d.mean = sum / (double(x.width()) * x.height() * 4);
    return d;
}

} // namespace PictureFiles
