// SPDX-License-Identifier: MIT
// Quorrel's side of bench/peers.sh: makes the shared test pictures and times Quorrel's band
// stretch, decoders and PNG writer in this process, printing "name value" lines (times in
// milliseconds, medians of the repetitions) for the driver to set beside the peers.
//
//   quorrel_peer make DIR             the pictures (kept when they exist)
//   quorrel_peer stretch FILE REPS    a new process's first call, the first click after the
//                                     picture is prepared, the steady call, the warm copy floor
//   quorrel_peer decode FILE REPS     a full decode from the file
//   quorrel_peer savepng IN OUT REPS  a PNG save of IN (its time and OUT's size)
//   quorrel_peer huge FILE SIDE       a SIDE x SIDE photograph PNG, written row by row (kept
//                                     when it exists): a picture larger than the memory
#include "BandStretch.h"
#include "CodecPngWrite.h"
#include "CodecRead.h"
#include "ImageEnIO.h"
#include "Resampler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

double now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double timeOnce(const std::function<void()>& work)
{
    const double start = now();
    work();
    return now() - start;
}

double medianOf(int reps, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < reps; ++i)
        times.push_back(timeOnce(work));
    return median(times);
}

// Row y of a photograph stand-in: smooth gradients in each channel with fine noise of
// 2^noiseBits levels in every sample, so that no codec finds long repeats.
void photographRow(uchar* row, int width, int height, int y, int noiseBits, uint32_t& state)
{
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) {
            state = state * 1664525u + 1013904223u;
            const int gradient = c == 0 ? int(qint64(x) * 200 / width)
                : c == 1                ? int(qint64(y) * 200 / height)
                                        : int((qint64(x) + y) * 200 / (qint64(width) + height));
            row[3 * x + c] = uchar(gradient + 20 + int(state >> (32 - noiseBits)));
        }
    }
}

// The photograph stand-in with noise of 16 levels.
QImage photograph(int width, int height, uint32_t seed)
{
    QImage p(width, height, QImage::Format_RGB888);
    uint32_t state = seed;
    for (int y = 0; y < height; ++y)
        photographRow(p.scanLine(y), width, height, y, 4, state);
    return p;
}

// A screenshot stand-in: flat panels and bars, lines of text-like glyphs with grey
// antialiased edges, a few icons in strong colours.
QImage screenshot(int width, int height)
{
    QImage p(width, height, QImage::Format_RGB888);
    p.fill(QColor(236, 236, 236));
    QPainter painter(&p);
    uint32_t state = 777;
    const auto next = [&state](int range) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % uint32_t(range));
    };
    for (int i = 0; i < 12; ++i) {
        const QRect panel(next(width), next(height), 300 + next(width / 2), 200 + next(height / 2));
        painter.fillRect(panel, QColor(250, 250, 250));
        painter.fillRect(QRect(panel.topLeft(), QSize(panel.width(), 28)), QColor(60 + next(60), 90, 150));
        painter.setPen(QColor(180, 180, 180));
        painter.drawRect(panel);
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (int line = 40; line + 14 < panel.height(); line += 18) {
            int x = panel.left() + 10;
            while (x < panel.right() - 20) {
                const int word = 2 + next(8);
                for (int g = 0; g < word; ++g, x += 8) {
                    const QPoint at(x, panel.top() + line);
                    painter.setPen(QPen(QColor(30, 30, 30), 1.3));
                    switch (next(4)) {
                    case 0: painter.drawEllipse(QRectF(at, QSizeF(6, 8))); break;
                    case 1: painter.drawLine(at, at + QPoint(0, 10)); break;
                    case 2: painter.drawLine(at + QPoint(0, 10), at + QPoint(6, 0)); break;
                    default: painter.drawArc(QRectF(at, QSizeF(6, 10)), 0, 270 * 16); break;
                    }
                }
                x += 8;
            }
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (int k = 0; k < 6; ++k)
            painter.fillRect(QRect(panel.right() - 30 - 26 * k, panel.top() + 6, 18, 16),
                QColor(next(256), next(256), next(256)));
    }
    return p;
}

bool save(const QImage& image, const QString& path, const char* format, int quality = -1)
{
    if (QFileInfo::exists(path))
        return true;
    QImageWriter writer(path + QStringLiteral(".part"), format);
    writer.setQuality(quality);
    return writer.write(image) && QFile::rename(path + QStringLiteral(".part"), path);
}

int make(const QString& dir)
{
    if (!QDir().mkpath(dir + QStringLiteral("/batch")))
        return 1;
    bool ok = true;
    for (const auto& [name, width, height] : { std::tuple { "photo24", 6000, 4000 }, { "photo108", 12000, 9000 } }) {
        const QString base = dir + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(base + QStringLiteral(".png")) && QFileInfo::exists(base + QStringLiteral(".jpg")))
            continue;
        const QImage picture = photograph(width, height, 12345);
        ok = ok && save(picture, base + QStringLiteral(".png"), "png") && save(picture, base + QStringLiteral(".jpg"), "jpeg", 90);
    }
    ok = ok && save(screenshot(3840, 2160), dir + QStringLiteral("/screen.png"), "png");
    for (int i = 0; i < 40; ++i) {
        const QString path = dir + QStringLiteral("/batch/p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(path))
            ok = ok && save(photograph(3000, 2000, uint32_t(1000 + i)), path, "jpeg", 90);
    }
    return ok ? 0 : 1;
}

// Noise of four levels keeps a 50000 x 50000 file below the 4 GiB a picture file may take.
int huge(const QString& path, int side)
{
    if (QFileInfo::exists(path))
        return 0;
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    Platform::TPngRowWriter writer(&file, QSize(side, side), false, 0, 0);
    std::vector<uchar> row(size_t(side) * 3);
    uint32_t state = 777;
    for (int y = 0; y < side; ++y) {
        photographRow(row.data(), side, side, y, 2, state);
        if (!writer.addRow(row.data()))
            break;
    }
    if (!writer.finish()) {
        std::fprintf(stderr, "%s\n", qPrintable(writer.error()));
        file.remove();
        return 1;
    }
    file.close();
    return QFile::rename(path + QStringLiteral(".part"), path) ? 0 : 1;
}

QImage load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Platform::DecodePicture(&file, Platform::ioUnknown).image;
}

int stretch(const QString& path, int reps)
{
    const QImage picture = load(path).convertToFormat(QImage::Format_RGB888);
    if (picture.isNull())
        return 1;
    const int top = picture.height() / 4;
    const int bottom = picture.height() * 3 / 4;
    Quorrel::BandStretcher::Preview out;
    // The process's very first call, on fresh pages; then the editor's: the document prepares
    // its stretcher once a picture is in, before the first click.
    const double first = timeOnce([&] { Quorrel::BandStretcher().stretch(picture, top, bottom, 90, out); });
    out = {};
    Quorrel::BandStretcher stretcher;
    stretcher.prepare(picture);
    const double click = timeOnce([&] { stretcher.stretch(picture, top, bottom, 90, out); });
    const double steady = medianOf(reps, [&] { stretcher.stretch(picture, top, bottom, 90, out); });
    const size_t bytes = out.result.sizeInBytes();
    std::vector<uint8_t> target(bytes, 1);
    const double floor = medianOf(reps, [&] {
        std::memcpy(target.data(), picture.constBits(), std::min(bytes, size_t(picture.sizeInBytes())));
    });
    std::printf("first %.2f\nclick %.2f\nsteady %.2f\nfloor %.2f\n", first, click, steady, floor);
    return 0;
}

int decode(const QString& path, int reps)
{
    bool ok = true;
    const double ms = medianOf(reps, [&] { ok = ok && !load(path).isNull(); });
    std::printf("decode %.2f\n", ms);
    return ok ? 0 : 1;
}

int savePng(const QString& in, const QString& out, int reps)
{
    const QImage picture = load(in);
    if (picture.isNull())
        return 1;
    bool ok = true;
    const double ms = medianOf(reps, [&] {
        QFile file(out);
        QString error;
        ok = ok && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && Platform::WritePng(picture, &file, error);
    });
    std::printf("save %.2f\nbytes %lld\n", ms, static_cast<long long>(QFileInfo(out).size()));
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // QPainter's text-free drawing and QImageWriter need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Platform::RaiseDecoderAllocationLimit();
    Platform::SetResampleThreads(0);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    const int reps = std::max(1, args.value(command == QStringLiteral("savepng") ? 4 : 3).toInt());
    if (command == QStringLiteral("make") && args.size() == 3)
        return make(args[2]);
    if (command == QStringLiteral("stretch") && args.size() == 4)
        return stretch(args[2], reps);
    if (command == QStringLiteral("decode") && args.size() == 4)
        return decode(args[2], reps);
    if (command == QStringLiteral("savepng") && args.size() == 5)
        return savePng(args[2], args[3], reps);
    if (command == QStringLiteral("huge") && args.size() == 4)
        return huge(args[2], args[3].toInt());
    std::fprintf(stderr,
        "usage: quorrel_peer make DIR | stretch FILE REPS | decode FILE REPS | savepng IN OUT REPS | huge FILE SIDE\n");
    return 2;
}
