// SPDX-License-Identifier: MIT
// The button dialog of Prompt: built in code, sized to its message and buttons, scaled to the
// main form's pixel density and centred on the active form.
#include "Korvex.Prompts.h"

#include "Korvex.Keyboard.h"

#include "Korvex.Types.h"
#include "Korvex.VCL.Funcs.h"
#include "Korvex.VCL.Helpers.h"
#include "Exceptions.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <cmath>
#include <memory>

namespace Korvex {

namespace {

constexpr int ButtonHeight = 25;
constexpr int Gap = 8;


int toLogical(int devicePixels, double dpr)
{
    return int(std::lround(devicePixels / dpr));
}

QRect toLogical(const QRect& r, double dpr)
{
    return { toLogical(r.left(), dpr), toLogical(r.top(), dpr), toLogical(r.width(), dpr),
        toLogical(r.height(), dpr) };
}

} // namespace

TPromptForm::TPromptForm()
{
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
}

void TPromptForm::reject()
{
    done(mrCancel);
}

bool TPromptForm::event(QEvent* e)
{
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        if (DefBtn)
            DefBtn->setFocus(Qt::ActiveWindowFocusReason);
    }
    return handled;
}

void TPromptForm::keyPressEvent(QKeyEvent* e)
{
    // No button answers Escape.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TPromptForm::ButtonClick()
{
    if (auto* button = qobject_cast<QPushButton*>(sender()))
        Response = button->property("Tag").toUInt();
    done(mrOk);
}

int PromptMaxWidth(int workAreaWidth, int ppi, const std::vector<int>& buttonWidths)
{
    int maxWidth = int(std::lrint(double(workAreaWidth) * 40 / 100));
    maxWidth = MulDiv(maxWidth, 96, ppi);
    int w = Gap;
    for (const int bw : buttonWidths)
        w += bw + Gap;
    return std::max(maxWidth, w);
}

TPromptLayout PromptLayout(const std::vector<int>& buttonWidths, int buttonHeight, QSize text, int ppi)
{
    int w = Gap;
    for (const int bw : buttonWidths)
        w += bw + Gap;
    w = std::max(w, text.width() + 16);
    const int h = text.height() + buttonHeight + 24;

    TPromptLayout layout;
    layout.Client = QSize(MulDiv(w, ppi, 96), MulDiv(h, ppi, 96));
    layout.Label = QRect(MulDiv(Gap, ppi, 96), MulDiv(Gap, ppi, 96), MulDiv(text.width(), ppi, 96),
        MulDiv(text.height() + Gap, ppi, 96));
    // The buttons right-aligned on the bottom; the gaps around them stay 8 pixels.
    const int scaledHeight = MulDiv(buttonHeight, ppi, 96);
    const int y = layout.Client.height() - scaledHeight - Gap;
    int x = layout.Client.width();
    layout.Buttons.resize(buttonWidths.size());
    for (std::size_t i = buttonWidths.size(); i-- > 0;) {
        const int scaledWidth = MulDiv(buttonWidths[i], ppi, 96);
        x -= scaledWidth + Gap;
        layout.Buttons[i] = QRect(x, y, scaledWidth, scaledHeight);
    }
    return layout;
}

quint32 Prompt(const QString& caption, const QString& prompt, const QStringList& buttons, qint32 defBtn)
{
    if (buttons.isEmpty())
        throw Platform::ERangeError(QStringLiteral("Range check error"));

    auto form = std::make_unique<TPromptForm>();
    form->setWindowTitle(caption);

    std::vector<int> widths;
    for (const QString& text : buttons) {
        auto* button = new QPushButton(text, form.get()); // owned by the form
        button->setAutoDefault(false);
        widths.push_back(button->fontMetrics().horizontalAdvance(text + QStringLiteral("WWWW")));
        QObject::connect(button, &QPushButton::clicked, form.get(), &TPromptForm::ButtonClick);
        form->BTNs.push_back(button);
        button->setProperty("Tag", quint32(form->BTNs.size()));
        if (qint32(form->BTNs.size()) == defBtn) {
            button->setDefault(true);
            form->DefBtn = button;
        }
    }

    // The reference screen: the main form's, else the primary one.
    QWidget* main = ApplicationMainForm();
    const QScreen* monitor = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    const int ppi = PixelsPerInch(monitor);
    const double dpr = ppi / 96.0;
    const int workArea = monitor
        ? int(std::lround(monitor->availableGeometry().width() * monitor->devicePixelRatio()))
        : 1024;
    const int maxWidth = PromptMaxWidth(workArea, ppi, widths);

    form->Label = new QLabel(form.get()); // owned by the form
    form->Label->setTextFormat(Qt::PlainText);
    form->Label->setWordWrap(true);
    QString message = prompt;
    message.replace(CRLF, LF);
    form->Label->setText(message);
    // One extra line, so that the height has room for one more.
    const QRect needed
        = QFontMetrics(form->Label->font())
              .boundingRect(QRect(0, 0, maxWidth, 0), Qt::TextWordWrap, message + QStringLiteral("\n."));

    const TPromptLayout layout = PromptLayout(widths, ButtonHeight, needed.size(), ppi);
    form->resize(toLogical(layout.Client.width(), dpr), toLogical(layout.Client.height(), dpr));
    form->Label->setGeometry(toLogical(layout.Label, dpr));
    for (std::size_t i = 0; i < form->BTNs.size(); ++i)
        form->BTNs[i]->setGeometry(toLogical(layout.Buttons[i], dpr));

    // The native window first, so that its frame counts when it is placed.
    form->winId();
    // Over the active form when there is a main form (else centred on the main form), else on
    // the reference monitor.
    if (main) {
        TFormHelper::Center(form.get(), main);
        if (QWidget* active = QApplication::activeWindow())
            TFormHelper::Center(form.get(), active);
    } else {
        TFormHelper::Center(form.get(), monitor);
    }

    if (form->DefBtn) {
        form->DefBtn->setFocus();
        if (MouseSnap)
            Snap(form->DefBtn);
    }

    TModalResult result = mrNone;
    {
        const TEnterKeyInPrompt counting;
        result = TFormHelper::ShowModal(form.get());
    }
    return result == mrOk ? form->Response : 0;
}

} // namespace Korvex
