// SPDX-License-Identifier: MIT
// The About box: the maker's logo, the main window's caption in lines, the update history and
// a Close button; a click on the logo shows it enlarged.
#pragma once

#include "Korvex.VCL.Helpers.h"

#include <QDialog>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScreen;

namespace Platform {
class TIEBitmap;
}

namespace Korvex {

class TImageEnView;

// Where the logo (a PNG of 640 x 359) is read from: the program's resources by default.
extern QString KorvexLogoPath;

// The caption as the box shows it: cut before " - ", " (C) " as " © ", a new line from the "©" on.
QStringList AboutCaptionLines(const QString& caption);

class TAboutForm : public QDialog
{
    Q_OBJECT

public:
    // history: lines separated by CR LF; caption: the text shown beside the logo.
    TAboutForm(const QString& history, const QString& caption);
    ~TAboutForm() override;

    // Centres the box on the work area of the current modal form's monitor and shows it modally.
    int ShowModal();
    void LogoClick(QObject* sender);
    void ZoomedClick(QObject* sender);

    TImageEnView* IMG = nullptr;
    TImageEnView* I2 = nullptr;
    std::unique_ptr<Platform::TIEBitmap> BMP;
    QSize SZ;
    QLabel* L = nullptr;
    QString C;
    quint32 P = 0;
    qint32 X = 0;
    qint32 Y = 0;
    qint32 W = 0;
    qint32 H = 0;
    QPlainTextEdit* U = nullptr;
    QPushButton* B = nullptr;

    // The form operations as the box's own.
    void Center(const QScreen* monitor) { TFormHelper::Center(this, monitor); }
    void Center(const QWidget* control) { TFormHelper::Center(this, control); }
    void Center(const Platform::TRect& r) { TFormHelper::Center(this, r); }
    bool IsModal() const { return TFormHelper::IsModal(this); }
    bool IsMainForm() const { return TFormHelper::IsMainForm(this); }
    int Scale(int value) const { return TFormHelper::Scale(this, value); }
    QObjectList Children() const { return TFormHelper::Children(this); }
    QObjectList Children(const QMetaObject& cls) const { return TFormHelper::Children(this, cls); }
    QObjectList Descendants() const { return TFormHelper::Descendants(this); }
    QObjectList Descendants(const QMetaObject& cls) const { return TFormHelper::Descendants(this, cls); }
    void ClearHotKeys() { TFormHelper::ClearHotKeys(this); }
    QAction* RegisterShortCut(quint16 shortCut, TNotifyEvent onExec = {})
    {
        return TFormHelper::RegisterShortCut(this, shortCut, std::move(onExec));
    }
    bool PostMessage(Platform::UINT msg, Platform::WPARAM wParam, Platform::LPARAM lParam)
    {
        return TFormHelper::PostMessage(this, msg, wParam, lParam);
    }
    QAction* RegisterHotKey(quint16 key, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {})
    {
        return TFormHelper::RegisterHotKey(this, key, shift, std::move(onExec));
    }
    QAction* RegisterHotKey(QChar c, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {})
    {
        return TFormHelper::RegisterHotKey(this, c, shift, std::move(onExec));
    }
    QList<QAction*> RegisterHotKeys(
        const QString& keys, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {})
    {
        return TFormHelper::RegisterHotKeys(this, keys, shift, std::move(onExec));
    }
    QList<QAction*> RegisterHotKeys(
        const std::vector<quint32>& keys, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {})
    {
        return TFormHelper::RegisterHotKeys(this, keys, shift, std::move(onExec));
    }
    void UpdateCaption() { TFormHelper::UpdateCaption(this); }
    void DeclareModal() { TFormHelper::DeclareModal(this); }

    // Every way of closing ends with mrClose.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows the About box modally with the main form's caption, or with the caption given.
void ShowAbout(const QString& history);
void ShowAbout(const QString& history, const QString& caption);

} // namespace Korvex
