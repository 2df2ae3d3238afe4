// SPDX-License-Identifier: MIT
#include "Korvex.About.h"

#include "Korvex.Helpers.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Korvex.Prompts.h"
#include "Korvex.Types.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <climits>

namespace Korvex {

QString KorvexLogoPath = QStringLiteral(":/logo/KorvexLogo.png");

namespace {

constexpr int Margin = 16;
constexpr int MaxHistoryHeight = 384;

QString trimRight(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && s[end - 1] <= QChar(0x20))
        --end;
    return s.left(end);
}

// Whether every character of a sample has the same advance. Measured rather than taken from
// QFontInfo::fixedPitch(): fontconfig leaves the spacing of some fixed-width fonts unset (Noto
// Sans Mono among them), and Qt then calls them proportional.
bool hasFixedGlyphWidths(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QLatin1Char('M'));
    for (const QChar c : QStringLiteral("il1.:|_ Wmw0*"))
        if (metrics.horizontalAdvance(c) != width)
            return false;
    return width > 0;
}

// The history's font: Consolas 12 where it exists, else the first fixed-width one of the
// system's fixed font and the "monospace" family, at 12.
QFont historyFont()
{
    QFont consolas(QStringLiteral("Consolas"), 12);
    consolas.setStyleHint(QFont::TypeWriter);
    QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    system.setPointSize(12);
    QFont monospace(QStringLiteral("monospace"), 12);
    monospace.setStyleHint(QFont::Monospace);
    for (const QFont& font : { consolas, system, monospace })
        if (hasFixedGlyphWidths(font))
            return font;
    return consolas;
}

std::unique_ptr<Platform::TIEBitmap> loadLogo()
{
    QFile file(KorvexLogoPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Platform::EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(KorvexLogoPath));
    return TIEBitMapHelper::Create(file.readAll());
}

TImageEnView* makeView(QWidget* parent, const Platform::TIEBitmap& bitmap, const QRect& bounds)
{
    auto* view = new TImageEnView(parent); // owned by the form
    view->setGeometry(bounds);
    view->SetAutoFit(true);
    view->SetAutoShrink(true);
    view->SetAutoStretch(false);
    view->setCursor(Qt::ArrowCursor);
    view->Assign(bitmap);
    return view;
}

int bottomOf(const QWidget* w)
{
    return TControlHelper::GetBottom(w);
}

int rightOf(const QWidget* w)
{
    return TControlHelper::GetRight(w);
}

} // namespace

QStringList AboutCaptionLines(const QString& caption)
{
    QString c = caption;
    const qsizetype dash = c.indexOf(QStringLiteral(" - "));
    if (dash >= 0)
        c.truncate(dash);
    c.replace(QStringLiteral(" (C) "), QStringLiteral(" \u00a9 "));
    const qsizetype copyright = c.indexOf(QChar(0x00A9));
    if (copyright >= 0)
        c.insert(copyright, CR);
    c.replace(CRLF, CR);
    c = trimRight(c) + CR;
    QStringList lines = c.split(CR);
    lines.removeLast(); // the part after the last CR is empty
    return lines;
}

TAboutForm::TAboutForm(const QString& history, const QString& caption)
{
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    BMP = loadLogo();
    SZ = TSizeHelper::NewSize(QSize(BMP->Width(), BMP->Height()), 256, INT_MAX);
    IMG = makeView(this, *BMP, QRect(QPoint(Margin, Margin), SZ));
    IMG->installEventFilter(this);

    Y = IMG->y();
    X = rightOf(IMG) + Margin;
    W = X;
    for (const QString& line : AboutCaptionLines(caption)) {
        L = new QLabel(line, this); // owned by the form
        L->setTextFormat(Qt::PlainText);
        L->move(X, Y);
        L->adjustSize();
        W = std::max(W, rightOf(L));
        Y += L->height() + 8;
    }
    C.clear();

    const QString historyText = trimRight(QString(history).replace(CRLF, CR));
    if (!historyText.isEmpty()) {
        // Caption lines below the logo: the history runs under the logo as well.
        if (bottomOf(IMG) < Y)
            X = IMG->x();
        const QFont font = historyFont();
        const QFontMetrics canvas(font);
        const QStringList lines = historyText.split(CR);
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, canvas.horizontalAdvance(line + QLatin1Char('*')));
        const int lineHeight = canvas.height();
        U = new QPlainTextEdit(this); // owned by the form
        U->setFont(font);
        U->setReadOnly(true);
        U->setLineWrapMode(QPlainTextEdit::NoWrap);
        U->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        U->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        U->setGeometry(X, Y, std::max(W - X, widest + ScrollBarWidth()),
            std::min(lineHeight * int(lines.size() + 1) + ScrollBarWidth(), MaxHistoryHeight));
        TMemoHelper::SetTextProp(U, lines.join(LF));
        Y = bottomOf(U);
        W = std::max(W, rightOf(U));
    }

    B = new QPushButton(QStringLiteral("Close"), this); // owned by the form
    B->resize(75, 25);
    B->move(W - B->width(), Y + Margin);
    B->setDefault(true);
    connect(B, &QPushButton::clicked, this, [this] { done(mrClose); });

    Y = bottomOf(B);
    H = std::max(bottomOf(IMG), Y);
    W = std::max(W, rightOf(B));
    resize(W + Margin, H + Margin);
    B->setFocus();
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::reject()
{
    done(mrClose);
}

int TAboutForm::ShowModal()
{
    QWidget* reference = ModalForm();
    if (!reference)
        reference = QApplication::activeWindow();
    if (!reference)
        reference = ApplicationMainForm();
    winId(); // the frame is known before the box is placed
    TFormHelper::Center(this, reference ? reference->screen() : nullptr);
    return TFormHelper::ShowModal(this);
}

void TAboutForm::LogoClick(QObject* sender)
{
    (void)sender;
    if (!I2) {
        const int bottom = U ? std::max(bottomOf(U), bottomOf(IMG)) : bottomOf(IMG);
        I2 = makeView(this, *BMP, QRect(IMG->pos(), QPoint(rightOf(B) - 1, bottom - 1)));
        I2->installEventFilter(this);
    }
    I2->raise();
    I2->show();
}

void TAboutForm::ZoomedClick(QObject* sender)
{
    (void)sender;
    if (I2)
        I2->hide();
    B->setFocus();
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == IMG)
            LogoClick(watched);
        else if (watched == I2)
            ZoomedClick(watched);
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAbout(const QString& history, const QString& caption)
{
    const auto box = std::make_unique<TAboutForm>(history, caption);
    box->ShowModal();
}

void ShowAbout(const QString& history)
{
    const QWidget* main = ApplicationMainForm();
    ShowAbout(history, main ? main->windowTitle() : QString());
}

} // namespace Korvex
