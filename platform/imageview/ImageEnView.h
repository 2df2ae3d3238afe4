// Stands in for the image library's image view control.
// SPDX-License-Identifier: MIT
#pragma once

#include "IEBitmap.h"
#include "ImageEnIO.h"
#include "Types.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QScrollBar;

namespace Platform {

// Shows one bitmap scaled into its client area over a chessboard and lets the user drag a
// rectangular selection in image pixels. The bitmap stays at full resolution; painting uses
// a copy reduced to the shown size, rebuilt only when the picture or the shown size changes.
// The user may zoom (Ctrl+wheel about the pointer, ZoomIn/ZoomOut/Zoom100) and pan (scroll
// bars, the wheel, a middle-button or Space drag); the display copy then covers only the
// visible part, taken from a reduced copy of the picture when it is shown below 100 %.
class TImageEnView : public QWidget
{
    Q_OBJECT

public:
    explicit TImageEnView(QWidget* parent = nullptr);
    ~TImageEnView() override;

    // The picture shown, at full resolution. A deferred picture is made first; handing it out
    // for changes also ends its deferred display copies.
    TIEBitmap& IEBitmap();
    const TIEBitmap& IEBitmap() const;
    // The view's own reader/writer, attached to its bitmap.
    TImageEnIO& IO();

    // Takes a copy of source and shows it.
    void Assign(const TIEBitmap& source);
    void Assign(const QImage& source);
    // The picture's size, known for a deferred picture without making it.
    QSize PictureSize() const;
    // Makes a display copy of a deferred picture: its pixels `source` (the whole picture, or
    // the part a zoomed view shows) reduced to exactly `target`.
    using TShownPart = std::function<QImage(QSize target, QRect source)>;
    // Shows a picture of `size` before it exists: `shown` makes its display copies, and `make`
    // makes the picture itself the first time the bitmap is asked for. Both must describe the
    // same picture.
    void AssignDeferred(QSize size, TShownPart shown, std::function<QImage()> make);
    // Empties the view: no picture, no selection.
    void Clear();

    // Recomputes the layout of the picture and repaints.
    virtual void Update();

    // Fitting: with AutoFit the picture is scaled so that all of it is visible (or, with a
    // fit-cropping share of 1, so that it fills the view); AutoShrink allows smaller, AutoStretch
    // larger than 1:1.
    bool AutoFit() const { return m_autoFit; }
    void SetAutoFit(bool on);
    void SetAutoShrink(bool on) { m_autoShrink = on; }
    void SetAutoStretch(bool on) { m_autoStretch = on; }
    bool AutoShrink() const { return m_autoShrink; }
    bool AutoStretch() const { return m_autoStretch; }
    void SetFitCropping(double share) { m_fitCropping = share; }
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);

    // The zoom the user chose, over the fitting: while zoomed, the picture is shown at Zoom()
    // from Origin() (the picture point at the view's top-left corner) and scrolls.
    bool IsZoomed() const { return m_userZoom; }
    void ZoomIn();
    void ZoomOut();
    // Shows every pixel as one screen pixel (100 %).
    void Zoom100();
    // Back to fitting.
    void ZoomFit();
    // Zooms to zoom, keeping the picture point under anchor (a client point) in place.
    void ZoomAt(double zoom, QPointF anchor);
    QPointF Origin() const { return m_origin; }
    void ScrollTo(QPointF origin);

    // Selection, in image pixels with right and bottom one past the last column and row.
    bool HasSelection() const { return m_hasSelection; }
    TRect Selection() const { return m_selection; }
    // Replaces the selection by the given corners after putting them in order and holding
    // them within the picture; equal corners leave the selection as it was.
    void Select(int x1, int y1, int x2, int y2);
    void Deselect();
    // Whether dragging with the mouse selects a rectangle.
    void SetMouseSelects(bool on) { m_mouseSelects = on; }

    QString HelpKeyword() const { return m_helpKeyword; }
    void SetHelpKeyword(const QString& keyword) { m_helpKeyword = keyword; }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }

    // Keys the view's owner handles first (a key it takes goes no further).
    std::function<bool(QKeyEvent*)> OnKeyDown;

    // The menu shown on a right click; it remembers this view as the component it was opened on.
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    QMenu* PopupMenu() const { return m_popupMenu; }

    // Client point to image pixel (may lie outside the picture).
    QPoint ClientToBitmap(QPoint client) const;
    // Where the picture is drawn, in client coordinates.
    QRectF ImageRect() const { return m_imageRect; }
    QSize ClientSize() const { return size(); }

Q_SIGNALS:
    // The user released the mouse after changing the selection.
    void SelectionChanged();
    // The scale the picture is shown at has changed.
    void ZoomChanged(double zoom);

protected:
    // Called after the reader has loaded a picture; event 1 is "after load".
    virtual void DoIONotify(int event);
    // Called after every change of the view's size.
    virtual void Resize();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void layoutImage();
    void placeScrollBars();
    void scrollBarMoved();
    bool startPan(QMouseEvent* event);
    // The pixels source of the bitmap reduced to target, from the nearest reduced copy.
    QImage bitmapPart(QRect source, QSize target);
    void setZoomValue(double zoom);
    void paintFocusFrame(QPainter& painter);
    void makeDeferred() const;
    void endDeferred();
    void pictureChanged();
    void dragTo(QPoint client);
    const QImage& displayCopy();

    mutable TIEBitmap m_bitmap;
    std::unique_ptr<TImageEnIO> m_io;
    // A deferred picture: its size, its display copies and (until it is made) its maker.
    QSize m_deferredSize;
    TShownPart m_deferredShown;
    mutable std::function<QImage()> m_deferredMake;
    qint64 m_deferredKey = 0;
    bool m_autoFit = false;
    bool m_autoShrink = true;
    bool m_autoStretch = true;
    double m_fitCropping = 0.0;
    double m_zoom = 1.0;
    bool m_userZoom = false;
    QPointF m_origin;
    QRectF m_imageRect;
    QScrollBar* m_hScroll = nullptr;
    QScrollBar* m_vScroll = nullptr;
    bool m_placingBars = false;
    // Panning with the middle button or a Space drag: where it began.
    bool m_spaceHeld = false;
    bool m_panning = false;
    QPoint m_panFrom;
    QPointF m_panOrigin;
    double m_wheelZoomRest = 0;

    QImage m_display;
    qint64 m_displayKey = 0;
    QSize m_displaySize;
    // The picture pixels the display copy shows.
    QRect m_displaySource;
    // The bitmap halved again and again, for display copies below 100 %.
    std::vector<QImage> m_pyramid;
    qint64 m_pyramidKey = 0;

    bool m_hasSelection = false;
    TRect m_selection;
    bool m_mouseSelects = false;
    bool m_dragging = false;
    bool m_moved = false;
    QPoint m_anchor;

    QString m_helpKeyword;
    QPointer<QMenu> m_popupMenu;
};

} // namespace Platform
