// SPDX-License-Identifier: MIT
#pragma once

#include "IEBitmap.h"
#include "ImageEnView.h"
#include "Types.h"

#include <QColor>

#include <atomic>
#include <memory>

namespace Platform {
class TStream;
}

namespace Korvex {

enum class TImageFitMode { Default = 0, Fit = 1, Crop = 2 };

// The image view every window of the program uses: it keeps its picture fitted whenever it
// is resized, updated or has loaded a picture, remembers which file an assigned picture came
// from, and never lets an error of a repaint escape.
class TImageEnView : public Platform::TImageEnView
{
    Q_OBJECT

public:
    explicit TImageEnView(QWidget* parent = nullptr);

    // Takes a copy of source; fileName names the file it came from (checked by its content).
    void Assign(const Platform::TIEBitmap& source, const QString& fileName = QString());
    void Assign(const QImage& source, const QString& fileName = QString());
    // A picture made later (see Platform::TImageEnView); it came from no file.
    void AssignDeferred(QSize size, TShownPart shown, std::function<QImage()> make);

    // The format code read from the assigned file, else the code of FileName's extension.
    int ImageFormat() const;
    QString FileName() const { return m_fileName; }

    TImageFitMode ImageFitMode() const { return FFitMode; }
    void SetImageFitMode(TImageFitMode mode);

    void ReZoom();
    void FitImage(bool cropping);
    virtual void ZoomToFit();
    virtual void ZoomToCrop();
    void ImageLoaded();

    void Update() override;

    QPoint ClientToBitMap(QPoint client) const { return ClientToBitmap(client); }

protected:
    void DoIONotify(int event) override;
    void Resize() override;

private:
    int FImgFormat = 0;
    TImageFitMode FFitMode = TImageFitMode::Default;
    QString m_fileName;

    // Shared by every view: stops ReZoom from running inside any ReZoom.
    static std::atomic<int> Nest;
};

// The platform's no-colour value.
constexpr quint32 clNone = 0x1FFFFFFF;

namespace TImageEnViewHelper {
// The selection in image pixels, right and bottom one past the last column and row; empty
// when nothing is selected.
Platform::TRect GetSel(const Platform::TImageEnView& view);
void SetSel(Platform::TImageEnView& view, const Platform::TRect& value);
// Empties the view: with clNone it shows a transparent 10 x 10 picture over the chessboard;
// with a colour a single opaque pixel of it, no selection, no file name, zoomed 1:1 and then
// one step out.
void Clear(TImageEnView& view, quint32 color = clNone);
} // namespace TImageEnViewHelper

namespace TIEBitMapHelper {
// A new bitmap read from the stream (imageFormat 0: detected from the content).
std::unique_ptr<Platform::TIEBitmap> Create(Platform::TStream& s, int imageFormat = 0);
// A new bitmap read from the bytes.
std::unique_ptr<Platform::TIEBitmap> Create(const QByteArray& data, int imageFormat = 0);
// Reads the stream into bitmap through this thread's reader; a file stream, or a stream on a
// descriptor with a path, gives the bitmap its file name. Raises Platform::Exception.
void Load(Platform::TIEBitmap& bitmap, Platform::TStream& s, int imageFormat = 0);
// Writes bitmap through this thread's reader in the format of fileName's extension.
void SaveToFile(const Platform::TIEBitmap& bitmap, const QString& fileName);
// The same with the metadata, profile and quality to write (those of the picture it came from).
void SaveToFile(const Platform::TIEBitmap& bitmap, const QString& fileName, const Platform::TPictureInfo& info);
// Copies all of source into bitmap with its top-left at (x, y); alpha is not copied and parts
// outside are skipped.
void Paste(Platform::TIEBitmap& bitmap, const Platform::TIEBitmap& source, int x, int y);
void SetSize(Platform::TIEBitmap& bitmap, int width, int height);
QSize GetSize(const Platform::TIEBitmap& bitmap);
} // namespace TIEBitMapHelper

} // namespace Korvex
