// SPDX-License-Identifier: MIT
// The tool bar with the band's exact rows: its first row and its height, in two number boxes
// that follow the band (dragged, moved by the buttons or typed) and change it when typed into.
// A typed band is held within the picture, and a tool tip at the box and the status bar say why
// when it had to be.
#include "Main.h"

#include "BandRowsInput.h"
#include "Common.h"
#include "Guarded.h"
#include "Korvex.VCL.Helpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolTip>

#include <limits>

namespace {

constexpr int kReasonShownMs = 10000;

// Short-cuts of the window that a row box's line edit would take for itself: Ctrl+Z and
// Ctrl+Shift+Z are the commit history's, Ctrl+A is "Save as". Left unaccepted, the short-cut
// override goes on to the window's short-cut of that key.
class WindowKeysFirst : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
                || key->matches(QKeySequence::SelectAll)) {
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// A row box: any number can be typed, so that a row past the picture is held within it with a
// reason instead of being refused without one; it takes the number on Enter or when left.
QSpinBox* rowBox(const char* name, const QString& accessibleName, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, std::numeric_limits<int>::max());
    box->setKeyboardTracking(false);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 28);
    box->setMaximumWidth(box->minimumWidth());
    box->setAccessibleName(accessibleName);
    auto* keys = new WindowKeysFirst(box);
    box->installEventFilter(keys);
    box->findChild<QLineEdit*>()->installEventFilter(keys);
    return box;
}

QLabel* boxLabel(const QString& text, QSpinBox* box, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(box);
    label->setContentsMargins(8, 0, 4, 0);
    return label;
}

} // namespace

void TMainForm::createRowsBar()
{
    RowsBar = new QToolBar(QStringLiteral("Band rows"), this);
    RowsBar->setObjectName(QStringLiteral("RowsBar"));
    RowsBar->setAccessibleName(QStringLiteral("Band rows"));
    RowsBar->setMovable(false);
    RowsBar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, RowsBar);

    FirstRow = rowBox("FirstRow", QStringLiteral("First row of the band"), RowsBar);
    FirstRow->setAccessibleDescription(
        QStringLiteral("The band's first row, counted from 0 at the top; the band keeps its height"));
    BandRows = rowBox("BandRows", QStringLiteral("Rows in the band"), RowsBar);
    BandRows->setRange(1, std::numeric_limits<int>::max());
    BandRows->setAccessibleDescription(
        QStringLiteral("The band's height in rows; its first row stays, its last row moves"));
    RowsBar->addWidget(boxLabel(QStringLiteral("First &row:"), FirstRow, RowsBar));
    RowsBar->addWidget(FirstRow);
    RowsBar->addWidget(boxLabel(QStringLiteral("Ro&ws:"), BandRows, RowsBar));
    RowsBar->addWidget(BandRows);

    using Quorrel::Guarded;
    connect(FirstRow, &QSpinBox::valueChanged, this, Guarded([this] { firstRowTyped(); }));
    connect(BandRows, &QSpinBox::valueChanged, this, Guarded([this] { bandRowsTyped(); }));
    using Quorrel::BandDocument;
    connect(Document, &BandDocument::bandChanged, this, Guarded([this] { showRows(); }));
    connect(Document, &BandDocument::masterChanged, this, Guarded([this] { showRows(); }));
    connect(Document, &BandDocument::busyChanged, this, Guarded([this] { showRows(); }));
    showRows();
}

namespace {

// Makes typed the band, tells why it differs from what was typed, and keeps it for the next
// start as a dragged band is kept.
void takeTyped(TMainForm& form, QSpinBox* box, const Quorrel::TypedBand& typed)
{
    // Beside the box, where the eyes are, and in the status bar until the next message.
    if (!typed.reason.isEmpty()) {
        form.statusBar()->showMessage(typed.reason, kReasonShownMs);
        QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), typed.reason, box, {}, kReasonShownMs);
    }
    if (!typed.rows.isEmpty()
        && form.Document->setBandRows(typed.rows.top, typed.rows.bottom).succeeded())
        Settings::SetSelection(Korvex::TRectHelper::ToString(form.Document->band()));
}

} // namespace

void TMainForm::firstRowTyped()
{
    takeTyped(*this, FirstRow,
        Quorrel::BandFromFirstRow(FirstRow->value(), BandRows->value(), Document->master().height()));
    // The boxes show the band in use, also when the typed one was held or refused.
    showRows();
}

void TMainForm::bandRowsTyped()
{
    takeTyped(*this, BandRows,
        Quorrel::BandFromHeight(FirstRow->value(), BandRows->value(), Document->master().height()));
    showRows();
}

void TMainForm::showRows()
{
    const int height = Document->master().height();
    const bool open = height > 0 && !Document->isBusy();
    FirstRow->setEnabled(open);
    BandRows->setEnabled(open);
    const QSignalBlocker quietFirst(FirstRow);
    const QSignalBlocker quietRows(BandRows);
    const Platform::TRect band = Document->band();
    if (!band.IsEmpty()) {
        FirstRow->setValue(band.Top);
        BandRows->setValue(band.Height());
    } else if (height > 0) {
        // No band yet: a first row typed alone makes a band of one row there.
        FirstRow->setValue(0);
        BandRows->setValue(1);
    }
    if (height > 0) {
        FirstRow->setToolTip(QStringLiteral("First row of the band: 0 to %1").arg(height - 1));
        BandRows->setToolTip(QStringLiteral("Rows in the band: 1 to %1 from its first row").arg(height - FirstRow->value()));
    }
}
