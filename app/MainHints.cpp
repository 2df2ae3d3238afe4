// SPDX-License-Identifier: MIT
// The hints in the empty views: what to do first, instead of a bare chessboard.
#include "Main.h"
#include "MainDesktop.h"

#include <QEvent>
#include <QLabel>

namespace Quorrel {

namespace {

const char* const kHintName = "EmptyViewHint";

void addHint(Korvex::TImageEnView* view, const QString& text)
{
    auto* hint = new QLabel(text, view);
    hint->setObjectName(QLatin1String(kHintName));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Readable on the chessboard's light and dark squares alike.
    hint->setStyleSheet(QStringLiteral("QLabel { background: rgba(255, 255, 255, 215); color: #202020; "
                                       "border-radius: 6px; padding: 8px; }"));
}

// A cleared view holds a small, wholly transparent picture: nothing to see either.
bool showsNothing(const Korvex::TImageEnView* view)
{
    // Told by the size alone where possible: a picture still to be made stays unmade.
    const QSize size = view->PictureSize();
    if (size.isEmpty())
        return true;
    if (size.width() > 32 || size.height() > 32)
        return false;
    const QImage& image = view->IEBitmap().Image();
    if (!image.hasAlphaChannel())
        return false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace

QLabel* EmptyViewHint(const Korvex::TImageEnView* view)
{
    return view->findChild<QLabel*>(QLatin1String(kHintName), Qt::FindDirectChildrenOnly);
}

void DesktopIntegration::createHints()
{
    addHint(m_form.Master, QStringLiteral("Open a picture with Ctrl+O or drop it here"));
    addHint(m_form.Final, QStringLiteral("Drag across the picture on the left to choose a band"));
    m_form.Master->installEventFilter(this);
    placeHint(m_form.Master);
    placeHint(m_form.Final);
}

void DesktopIntegration::placeHint(Korvex::TImageEnView* view)
{
    QLabel* hint = EmptyViewHint(view);
    if (!hint)
        return;
    const bool empty = showsNothing(view);
    if (hint->isVisibleTo(view) != empty)
        hint->setVisible(empty);
    if (!empty)
        return;
    const int width = std::max(40, std::min(view->width() - 16, 260));
    hint->resize(width, hint->heightForWidth(width));
    hint->move((view->width() - hint->width()) / 2, (view->height() - hint->height()) / 2);
}

bool DesktopIntegration::hintEvent(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint && event->type() != QEvent::Resize)
        return false;
    if (watched == m_form.Master || watched == m_form.Final)
        placeHint(static_cast<Korvex::TImageEnView*>(watched));
    return false;
}

} // namespace Quorrel
