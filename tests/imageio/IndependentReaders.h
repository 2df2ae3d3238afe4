// SPDX-License-Identifier: MIT
// What other projects' tools read in a written picture file: its layout and its samples.
#pragma once

#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace IndependentReaders {

inline QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(tool.readAllStandardError()));
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// What an independent reader finds in a file: "srgba 16 True" (channels, bits a sample,
// alpha). ImageMagick, or for AVIF and JPEG XL, whose alpha or whole files it does not read
// here, their own libraries' tools.
inline QString identified(const QString& file)
{
    if (file.endsWith(QLatin1String(".avif"))) {
        const QString info = runTool(QStringLiteral("avifdec"), { QStringLiteral("--info"), file });
        const QString depth = QRegularExpression(QStringLiteral("Bit Depth *: (\\d+)")).match(info).captured(1);
        const bool alpha = !QRegularExpression(QStringLiteral("Alpha *: Absent")).match(info).hasMatch();
        return QStringLiteral("yuv %1 %2").arg(depth, alpha ? QStringLiteral("True") : QStringLiteral("False"));
    }
    if (file.endsWith(QLatin1String(".jxl"))) {
        const QRegularExpressionMatch kind = QRegularExpression(QStringLiteral("(\\d+)-bit (RGBA|RGB)\\b"))
                                                 .match(runTool(QStringLiteral("jxlinfo"), { file }));
        const bool alpha = kind.captured(2) == QLatin1String("RGBA");
        return QStringLiteral("%1 %2 %3").arg(alpha ? QStringLiteral("srgba") : QStringLiteral("srgb"), kind.captured(1),
            alpha ? QStringLiteral("True") : QStringLiteral("False"));
    }
    return runTool(QStringLiteral("identify"), { QStringLiteral("-format"), QStringLiteral("%[channels] %z %A"), file });
}

// A file ImageMagick reads: AVIF and JPEG XL decoded to 16-bit PNG by their own tools.
inline QString readable(const QString& file)
{
    const QString png = file + QStringLiteral(".png");
    if (file.endsWith(QLatin1String(".avif")))
        runTool(QStringLiteral("avifdec"), { QStringLiteral("--depth"), QStringLiteral("16"), file, png });
    else if (file.endsWith(QLatin1String(".jxl")))
        runTool(QStringLiteral("djxl"), { file, png, QStringLiteral("--bits_per_sample=16") });
    else
        return file;
    return png;
}

// ImageMagick's samples of the first pixel, at 16 bits (grey ones as red, green and blue).
inline QList<int> firstPixel(const QString& file)
{
    const QString text = runTool(QStringLiteral("convert"), { file, QStringLiteral("-depth"), QStringLiteral("16"), QStringLiteral("txt:-") });
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\n0,0: \\(([0-9,]+)\\)")).match(text);
    QList<int> samples;
    for (const QString& sample : match.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        samples << sample.toInt();
    return samples;
}

// The bits a sample of what identified() says ("srgba 16 True" holds 16); 0 when it read nothing.
inline int identifiedBits(const QString& file)
{
    return identified(file).section(QLatin1Char(' '), 1, 1).toInt();
}

} // namespace IndependentReaders
