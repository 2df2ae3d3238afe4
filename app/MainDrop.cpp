// SPDX-License-Identifier: MIT
// Pictures dropped on the window are opened; the result dragged out of the Final view goes to
// other programs as a PNG file.
#include "Main.h"
#include "MainDesktop.h"

#include "Korvex.FileHelpers.h"
#include "PictureFiles.h"
#include "RuntimeDir.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace Quorrel {

namespace {

QStringList localFiles(const QMimeData* data)
{
    QStringList files;
    if (!data)
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

bool isPicture(const QString& file)
{
    using namespace Korvex;
    return QFileInfo(file).isFile()
        && TExtStrHelper::IsImageType(TNameStrHelper::Extension(TPathStrHelper::NameOnly(file)));
}

QString firstPicture(const QStringList& files)
{
    for (const QString& file : files)
        if (isPicture(file))
            return file;
    return {};
}

} // namespace

bool DesktopIntegration::dropEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // The window's own result dragged back onto it is no picture to open.
        if (drag->source() == nullptr && !firstPicture(localFiles(drag->mimeData())).isEmpty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = localFiles(drop->mimeData());
        const QString picture = firstPicture(files);
        if (picture.isEmpty())
            return true;
        drop->acceptProposedAction();
        // After the drop has ended: the question must not hold up the program it came from.
        QMetaObject::invokeMethod(
            this,
            [this, files, picture] {
                if (openPicture(picture))
                    reportUnopened(files, picture);
            },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

std::unique_ptr<QMimeData> DesktopIntegration::resultMimeData()
{
    auto data = std::make_unique<QMimeData>();
    const QImage result = m_form.Document->waitForResult();
    if (result.isNull())
        return data;
    data->setImageData(result);
    if (!m_dragFolder)
        m_dragFolder
            = std::make_unique<QTemporaryDir>(Platform::RuntimeDir() + QStringLiteral("/drag-XXXXXX"));
    const QString base = m_form.SaveName().trimmed().isEmpty()
        ? QStringLiteral("Final")
        : QFileInfo(m_form.SaveName()).completeBaseName() + QStringLiteral("-stretched");
    const QString file = m_dragFolder->filePath(base + QStringLiteral(".png"));
    // Without the file the picture itself still goes.
    if (!m_dragFolder->isValid() || !Quorrel::WriteDragFile(result, file, m_form.Document->masterInfo()).succeeded())
        return data;
    QFile png(file);
    if (png.open(QIODevice::ReadOnly))
        data->setData(QStringLiteral("image/png"), png.readAll());
    data->setUrls({ QUrl::fromLocalFile(file) });
    return data;
}

bool DesktopIntegration::dragOutEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_dragArmed = mouse->button() == Qt::LeftButton && m_form.Document->hasResult();
        m_dragStart = mouse->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_dragArmed || !(mouse->buttons() & Qt::LeftButton)
            || (mouse->position().toPoint() - m_dragStart).manhattanLength()
                < QApplication::startDragDistance())
            return false;
        m_dragArmed = false;
        auto* drag = new QDrag(m_form.Final);
        drag->setMimeData(resultMimeData().release());
        const QImage& result = m_form.Document->waitForResult();
        drag->setPixmap(
            QPixmap::fromImage(result.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        drag->exec(Qt::CopyAction);
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_dragArmed = false;
        return false;
    default:
        return false;
    }
}

} // namespace Quorrel
