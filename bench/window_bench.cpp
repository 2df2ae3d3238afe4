// SPDX-License-Identifier: MIT
// The window as the user meets it, on the 24-MP and the 108-MP photograph.
// BM_FirstPicture: the program's window started on a JPEG, from the window's first show until
// the Master view has painted a picture (the reduced one while the rest is read).
// BM_WindowClick: a click on Taller or Shorter in the real window until the views have painted their new
// pixels, on the 24-MP and the 108-MP photograph: the button's click, the document's preview,
// the views' display copies and the window's paint and flush, as the user waits for them.
// Clicks come back to back, after the full-size result of the previous one has been made and
// shown, or while a worker is making it.
// BM_WindowClickLayout: the same click back to back on the 24-MP photograph in each layout a
// picture keeps through the stretch (8-bit RGB and RGBA, 16-bit RGB and RGBA, grey).
// BM_WindowClickZoomed: the same click back to back with the Master and Final views zoomed, at
// every zoom step from a sixteenth to 400 %.
// Runs on whatever Qt platform is set (offscreen when there is no display); its settings and
// files live in a temporary folder.
#include "CodecPictures.h"
#include "Common.h"
#include "Korvex.CommandLine.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Main.h"
#include "System.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using FormPtr = std::unique_ptr<TMainForm, Platform::TForm::Deleter>;

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// The scratch file of a picture, written once.
QString pictureFile(int kind)
{
    const QString file = scratch().filePath(QStringLiteral("picture-%1.jpg").arg(kind));
    if (!QFileInfo::exists(file) && !BenchPictures::Picture(kind).save(file, "JPEG", 90))
        return {};
    return file;
}

// The command line of a start on fileName.
void startOn(const QString& fileName)
{
    static QByteArray program("quorrel");
    static QByteArray argument;
    argument = fileName.toLocal8Bit();
    static char* argv[3];
    argv[0] = program.data();
    argv[1] = argument.data();
    argv[2] = nullptr;
    Platform::SetProcessArguments(fileName.isEmpty() ? 1 : 2, argv);
    Korvex::InitCommandLine();
}

// When the window is first shown, and when a picture is first painted in a view (the
// moment its paint event has been handled).
class FirstPaint : public QObject
{
public:
    QElapsedTimer clock;
    qint64 shownAt = -1;
    qint64 paintedAt = -1;
    // Runs until the picture is painted: waiting in the event loop leaves the cores to the
    // program, where polling would take one of them.
    QEventLoop waiting;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && shownAt < 0 && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow())
            shownAt = clock.nsecsElapsed();
        // An empty view holds a transparent 10 x 10 picture.
        auto* view = qobject_cast<Platform::TImageEnView*>(watched);
        if (event->type() == QEvent::Paint && paintedAt < 0 && view && view->PictureSize().width() > 10)
            QTimer::singleShot(0, this, [this] {
                if (paintedAt < 0)
                    paintedAt = clock.nsecsElapsed();
                waiting.quit();
            });
        return false;
    }
};

void BM_FirstPicture(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const QString file = pictureFile(kind);
    if (file.isEmpty()) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    Settings::SetAutoUpdate(false);
    double mappedMs = 0;
    for (auto _ : state) {
        Settings::SetMasterFile(QString());
        Settings::SetSelection(QString());
        startOn(file);
        FirstPaint watch;
        watch.clock.start();
        FormPtr form = Platform::MakeForm<TMainForm>();
        form->installEventFilter(&watch);
        form->Master->installEventFilter(&watch);
        form->show();
        if (watch.paintedAt < 0)
            watch.waiting.exec();
        state.SetIterationTime(double(watch.paintedAt - watch.shownAt) / 1e9);
        mappedMs += double(watch.shownAt) / 1e6;
        // The full picture is read before the next start.
        if (!QTest::qWaitFor([&] { return !form->Document->isBusy(); }, 60000)) {
            state.SkipWithError("the full picture did not arrive");
            return;
        }
    }
    state.counters["created_to_shown_ms"] = benchmark::Counter(mappedMs, benchmark::Counter::kAvgIterations);
    state.SetLabel(BenchPictures::Label(kind));
}

BENCHMARK(BM_FirstPicture)
    ->Arg(BenchPictures::Jpeg24)
    ->Arg(BenchPictures::Jpeg108)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Counts the paint events a view receives.
class PaintCounter : public QObject
{
public:
    int painted = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++painted;
        return false;
    }
};

// The layouts a picture keeps through the stretch, as uncompressed TIFF files of the 24-MP
// photograph (alpha a diagonal ramp through every level).
enum FileLayout { Rgb8, Rgba8, Rgb16, Rgba16, Grey8, Grey16 };

QString layoutFile(int layout)
{
    const QString file = scratch().filePath(QStringLiteral("layout-%1.tif").arg(layout));
    if (QFileInfo::exists(file))
        return file;
    QImage image = BenchPictures::Picture(BenchPictures::Jpeg24).convertToFormat(QImage::Format_ARGB32);
    if (layout == Rgba8 || layout == Rgba16)
        for (int y = 0; y < image.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = (row[x] & 0x00FFFFFFu) | (uint32_t((x + y) & 0xFF) << 24);
        }
    static const QImage::Format formats[] = { QImage::Format_RGB888, QImage::Format_RGBA8888, QImage::Format_RGBX64,
        QImage::Format_RGBA64, QImage::Format_Grayscale8, QImage::Format_Grayscale16 };
    if (!image.convertToFormat(formats[layout]).save(file, "TIFF"))
        return {};
    return file;
}

// The window with the picture open and a band over its middle half, shown and painted once.
FormPtr openWindowOn(const QString& file)
{
    if (file.isEmpty())
        return nullptr;
    startOn(QString());
    Settings::SetAutoUpdate(false);
    Settings::SetMasterFile(QString());
    Settings::SetSelection(QString());
    FormPtr form = Platform::MakeForm<TMainForm>();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()) || !form->Document->open(file).succeeded())
        return nullptr;
    const int height = form->Document->master().height();
    Korvex::TImageEnViewHelper::SetSel(*form->Master, Platform::TRect { 0, height / 4, 1, height * 3 / 4 });
    form->MasterSelectionChange();
    QCoreApplication::processEvents();
    return form;
}

FormPtr openWindow(int kind)
{
    return openWindowOn(pictureFile(kind));
}

enum Pace { BackToBack, AfterMade, WhileMaking };

// Clicks Taller or Shorter; the seconds until both views have painted their new pixels (they
// paint when the window's update request is handled).
double clickUntilPainted(TMainForm& form, bool taller, const PaintCounter& selectionPaints, const PaintCounter& finalPaints)
{
    const int selectionBefore = selectionPaints.painted;
    const int finalBefore = finalPaints.painted;
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(taller ? form.Taller : form.Shorter, Qt::LeftButton);
    while (selectionPaints.painted == selectionBefore || finalPaints.painted == finalBefore)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(clock.nsecsElapsed()) / 1e9;
}

// Runs the event loop for ms milliseconds.
void runEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void BM_WindowClick(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const auto pace = Pace(state.range(1));
    FormPtr form = openWindow(kind);
    if (!form) {
        state.SkipWithError("the picture could not be written or opened");
        return;
    }
    PaintCounter selectionPaints;
    PaintCounter finalPaints;
    form->Selection->installEventFilter(&selectionPaints);
    form->Final->installEventFilter(&finalPaints);
    bool taller = true;
    for (auto _ : state) {
        state.PauseTiming();
        if (pace == AfterMade) {
            while (!form->Document->isResultMade())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            runEvents(20); // the views repaint from the full-size result
        } else if (pace == WhileMaking) {
            runEvents(Quorrel::BandDocument::kMakeDelayMs + 5);
        }
        state.ResumeTiming();
        state.SetIterationTime(clickUntilPainted(*form, taller, selectionPaints, finalPaints));
        taller = !taller;
    }
    static const char* const paces[] = { "back to back", "after the result is made", "while it is made" };
    state.SetLabel(std::string(BenchPictures::Label(kind)) + ", " + paces[pace]);
}

BENCHMARK(BM_WindowClick)
    ->ArgsProduct({ { BenchPictures::Jpeg24, BenchPictures::Jpeg108 }, { BackToBack, AfterMade, WhileMaking } })
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Each iteration one click, Taller and Shorter in turn, the one after the other.
void clickBackToBack(benchmark::State& state, TMainForm& form)
{
    PaintCounter selectionPaints;
    PaintCounter finalPaints;
    form.Selection->installEventFilter(&selectionPaints);
    form.Final->installEventFilter(&finalPaints);
    bool taller = true;
    for (auto _ : state) {
        state.SetIterationTime(clickUntilPainted(form, taller, selectionPaints, finalPaints));
        taller = !taller;
    }
}

// The same click back to back on the 24-MP photograph in each layout; the label names the
// format the picture was read in.
void BM_WindowClickLayout(benchmark::State& state)
{
    FormPtr form = openWindowOn(layoutFile(int(state.range(0))));
    if (!form) {
        state.SkipWithError("the picture could not be written or opened");
        return;
    }
    clickBackToBack(state, *form);
    const QPixelFormat read = form->Document->master().pixelFormat();
    state.SetLabel(QStringLiteral("read as %1 bits a pixel%2")
                       .arg(read.bitsPerPixel())
                       .arg(read.alphaUsage() == QPixelFormat::UsesAlpha ? QStringLiteral(", alpha") : QString())
                       .toStdString());
}

BENCHMARK(BM_WindowClickLayout)
    ->DenseRange(Rgb8, Grey16)
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same click with the Master and Final views zoomed: fitted (0), at each step from a
// sixteenth to 100 % and above it (the argument in thousandths). A zoomed view's display copy
// covers only its visible part, so the cost must stay that of the fitted view.
void BM_WindowClickZoomed(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const double zoom = double(state.range(1)) / 1000.0;
    FormPtr form = openWindow(kind);
    if (!form) {
        state.SkipWithError("the picture could not be written or opened");
        return;
    }
    for (Platform::TImageEnView* view : { static_cast<Platform::TImageEnView*>(form->Master),
             static_cast<Platform::TImageEnView*>(form->Final) }) {
        if (zoom > 0)
            view->ZoomAt(zoom, QRectF(view->rect()).center());
    }
    runEvents(50);
    clickBackToBack(state, *form);
    state.SetLabel(std::string(BenchPictures::Label(kind)) + ", "
        + (zoom > 0 ? QStringLiteral("%1 %").arg(zoom * 100).toStdString() : std::string("fitted")));
}

BENCHMARK(BM_WindowClickZoomed)
    ->ArgsProduct({ { BenchPictures::Jpeg24, BenchPictures::Jpeg108 }, { 0, 62, 125, 250, 500, 1000, 2000, 4000 } })
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Settings, runtime files and the update log stay in the scratch folder.
void isolate()
{
    const QByteArray root = scratch().path().toLocal8Bit();
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" })
        setenv(name, root.constData(), 1);
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    isolate();
    startOn(QString());
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
