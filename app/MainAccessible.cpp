// SPDX-License-Identifier: MIT
#include "MainAccessible.h"

#include "BandDocument.h"
#include "ImageEnView.h"
#include "Main.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

namespace Quorrel {

namespace {

// The views are plain widgets to Qt, which tells assistive tools nothing about them; as
// pictures (images to AT-SPI) a screen reader says what they are.
QAccessibleInterface* viewAsPicture(const QString& className, QObject* object)
{
    if (className != QLatin1String("Platform::TImageEnView") || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
}

void name(QWidget* widget, const QString& name, const QString& description)
{
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

QString rows(const Platform::TRect& band)
{
    return QStringLiteral("rows %1 to %2 (%3 rows)").arg(band.Top).arg(band.Bottom - 1).arg(band.Height());
}

QString pixels(QSize size)
{
    return QStringLiteral("%1 by %2 pixels").arg(size.width()).arg(size.height());
}

// A menu as a screen reader announces it when it opens: by the title of the item that opens it.
void nameMenus(const QList<QAction*>& items)
{
    for (QAction* item : items) {
        if (QMenu* menu = item->menu()) {
            menu->setAccessibleName(QString(item->text()).remove(QLatin1Char('&')));
            nameMenus(menu->actions());
        }
    }
}

void describeViews(TMainForm& form)
{
    const BandDocument& document = *form.Document;
    const QImage& master = document.master();
    const Platform::TRect band = document.band();
    const bool hasBand = !master.isNull() && !band.IsEmpty();
    if (master.isNull())
        form.Master->setAccessibleDescription(QStringLiteral("No picture: open one with File, Open."));
    else
        form.Master->setAccessibleDescription(QStringLiteral("The picture, %1. %2. Drag across it to choose the band.")
                                                  .arg(pixels(master.size()),
                                                      hasBand ? QStringLiteral("The band: ") + rows(band)
                                                              : QStringLiteral("No band chosen")));
    if (!document.hasResult()) {
        form.Selection->setAccessibleDescription(QStringLiteral("No band: drag across the picture to choose one."));
        form.Final->setAccessibleDescription(QStringLiteral("No result yet."));
        return;
    }
    form.Selection->setAccessibleDescription(
        QStringLiteral("The band as it is, %1 of the picture, %2.").arg(rows(band), pixels(document.bandSize())));
    form.Final->setAccessibleDescription(QStringLiteral("The picture with the band at %1 percent, %2.")
                                             .arg(document.scale())
                                             .arg(pixels(document.resultSize())));
}

} // namespace

void DescribeForScreenReaders(TMainForm& form)
{
    static const bool installed = [] {
        QAccessible::installFactory(viewAsPicture);
        return true;
    }();
    Q_UNUSED(installed);

    const QString step = QStringLiteral(" one row; five with Shift held.");
    name(form.Taller, QStringLiteral("Taller"), QStringLiteral("Moves the band's top edge up") + step);
    name(form.Shorter, QStringLiteral("Shorter"), QStringLiteral("Moves the band's top edge down") + step);
    name(form.Up, QStringLiteral("Up"), QStringLiteral("Moves the whole band up") + step);
    name(form.Down, QStringLiteral("Down"), QStringLiteral("Moves the whole band down") + step);
    name(form.Scale, QStringLiteral("Scale"), QStringLiteral("The band's new height, %1 of its height.").arg(Quorrel::BandOperation::scaleRangeText()));
    form.Label2->setBuddy(form.Scale);
    name(form.Master, QStringLiteral("Picture"), QString());
    name(form.Selection, QStringLiteral("Band"), QString());
    name(form.Final, QStringLiteral("Result"), QString());
    form.MasterPopupMenu->setAccessibleName(QStringLiteral("Picture menu"));
    form.FinalPopupMenu->setAccessibleName(QStringLiteral("Result menu"));
    // Parts of the window add their menus after this: they are named once it is built.
    QTimer::singleShot(0, &form, [&form] { nameMenus(form.menuBar()->actions()); });

    describeViews(form);
    BandDocument* document = form.Document;
    const auto follow = [&form] { describeViews(form); };
    QObject::connect(document, &BandDocument::masterChanged, &form, follow);
    QObject::connect(document, &BandDocument::bandChanged, &form, follow);
    QObject::connect(document, &BandDocument::resultChanged, &form, follow);
    QObject::connect(document, &BandDocument::scaleChanged, &form, follow);
}

} // namespace Quorrel
