// SPDX-License-Identifier: MIT
// Extension operations on rectangles, forms, controls, memos, monitors, the screen and menu
// items, the stack of modally shown forms with its traces, the per-form short-cut registry
// and the checked assertion VERIFY.
#pragma once

#include "Types.h"
#include "WindowMessages.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <Qt>

#include <functional>
#include <memory>
#include <source_location>
#include <vector>

class QAction;
class QMenu;
class QPlainTextEdit;
class QScreen;

namespace Korvex::TRectHelper {

using Platform::TRect;

// Left -= valueL, Top -= valueT, Right += valueR, Bottom += valueB; returns the changed rectangle.
TRect Inflate(TRect& rect, int valueL, int valueT, int valueR, int valueB);
// Left += valueL, Top += valueT, Right -= valueR, Bottom -= valueB; returns the changed rectangle.
TRect Deflate(TRect& rect, int valueL, int valueT, int valueR, int valueB);

// "(Left,Top) WidthxHeight", for example (0,120) 800x60.
QString ToString(const TRect& rect);
// Sets the rectangle from its text form; any other text clears it.
void FromString(TRect& rect, const QString& value);
void Clear(TRect& rect);

} // namespace Korvex::TRectHelper

namespace Korvex {

using TNotifyEvent = std::function<void(QObject* sender)>;
// A form's key-down handler: setting key to 0 marks the key as handled.
using TKeyEvent = std::function<void(QObject* sender, quint16& key, Qt::KeyboardModifiers shift)>;

// a * b / c, rounded half away from zero, in 64 bits; -1 when c is 0.
int MulDiv(int a, int b, int c);
// The application's main form, or null.
QWidget* ApplicationMainForm();
// The pixels per inch of the monitor w is on (the primary one for null): 96 per device pixel
// of a logical pixel.
int PixelsPerInch(const QWidget* w);
int PixelsPerInch(const QScreen* monitor);
// The system's vertical scroll-bar width.
int ScrollBarWidth();
Platform::TRect Rect(int left, int top, QSize size);

// The forms shown modally, the latest on top.
class TModalStack
{
public:
    void Push(QWidget* form) { m_forms.emplace_back(form); }
    QWidget* Pop();
    // The top form, or null when the stack is empty.
    QWidget* PEEK() const { return m_forms.empty() ? nullptr : m_forms.back().data(); }
    int Count() const { return int(m_forms.size()); }

private:
    std::vector<QPointer<QWidget>> m_forms;
};
// Absent until the first push; freed when ShowModal pops the last entry.
extern std::unique_ptr<TModalStack> ModalStack;
bool ModalStackIsEmpty();

// The top of the modal stack, else the main form.
QWidget* ModalForm();
// For traces: "NIL", the quoted object name, or "$" and the address for a nameless form.
QString FormName(const QWidget* f);
// Records f as the current modal form, tracing the change.
void PushModal(QWidget* f, const QString& operation);

// The controls whose parent is parent and that are of class cls (or derived), in tab order.
QList<QWidget*> GetChildren(const QWidget* parent, const QMetaObject& cls);

// The state of the last failed VERIFY.
extern QString AssertMsg;
extern QString AssertFile;
extern qint32 AssertLine;
extern const void* AssertAddr;
extern quint32 AssertReply;
// Fills the assertion state and asks the user what to do (AssertReply).
void AssertFailure(const QString& message, const QString& filename, qint32 lineNumber, const void* errorAddr);
// True when condition holds; otherwise asks the user, and then returns true ("Ignore"),
// false ("Continue"), or ends the action (EAbort, or EAssertionFailed for "Re-Assert").
bool VERIFY(
    bool condition, const QString& message, std::source_location where = std::source_location::current());

namespace TFormHelper {

// Fills "X.YY" with the program's product version and "YYYY" with the current year, and
// puts "[Administrator] " in front when running with administrator rights.
void UpdateCaption(QWidget* form);
QString UpdateCaption(QString caption, const QString& productVersion, int year, bool isAdministrator);
// Where UpdateCaption takes the product version from: the program file's version information.
extern std::function<QString()> ProductVersion;

// Short-cut codes: the key (0 to 255) plus 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.
quint16 ShortCut(quint16 key, Qt::KeyboardModifiers shift);
void ShortCutToKey(quint16 shortCut, quint16& key, Qt::KeyboardModifiers& shift);

void SetOnKeyDown(QWidget* form, TKeyEvent handler);
QAction* RegisterShortCut(QWidget* form, quint16 shortCut, TNotifyEvent onExec = {});
QAction* RegisterHotKey(QWidget* form, quint16 key, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {});
// Letters only: null for any other character.
QAction* RegisterHotKey(QWidget* form, QChar c, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {});
QList<QAction*> RegisterHotKeys(
    QWidget* form, const QString& keys, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {});
QList<QAction*> RegisterHotKeys(
    QWidget* form, const std::vector<quint32>& keys, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {});
void ClearHotKeys(QWidget* form);
// The actions registered for form, for tests.
QList<QAction*> HotKeys(const QWidget* form);
int RegisteredForms();

QPoint CenterPoint(const Platform::TRect& r, QSize formSize);
void Center(QWidget* form, const QScreen* monitor);
void Center(QWidget* form, const QWidget* control);
void Center(QWidget* form, const Platform::TRect& r);
void SetTopLeft(QWidget* form, QPoint p);
// MulDiv(value, the form's monitor's pixels per inch, 96); value itself for no form.
int Scale(const QWidget* form, int value);
bool IsModal(const QWidget* form);
bool IsMainForm(const QWidget* form);
void DeclareModal(QWidget* form);
// Shows the form modally, keeping the modal stack; the modal result.
int ShowModal(QWidget* form);
// Queues the message for the form's window procedure; false (nothing queued) for a form
// without a window handle: of the library's forms only the single-instance form has one.
bool PostMessage(QWidget* form, Platform::UINT msg, Platform::WPARAM wParam, Platform::LPARAM lParam);

QObjectList Children(const QObject* form);
QObjectList Children(const QObject* form, const QMetaObject& cls);
QObjectList Descendants(const QObject* form);
QObjectList Descendants(const QWidget* form, const QMetaObject& cls);

} // namespace TFormHelper

namespace TObjArrHelper {
inline void Clear(QObjectList& a)
{
    a.clear();
}
// Resizes to n elements, the new ones null. Raises ERangeError for a negative n.
void SetLen(QObjectList& a, int n);
} // namespace TObjArrHelper

namespace TControlHelper {
int GetBottom(const QWidget* c);
int GetRight(const QWidget* c);
void SetPosition(QWidget* c, QPoint p);
} // namespace TControlHelper

namespace TWinControlHelper {
// The controls' own descendants: GetChildren(control, cls) followed by those of each child.
QObjectList Descendants(const QWidget* control, const QMetaObject& cls);
} // namespace TWinControlHelper

namespace TMemoHelper {
void SetTextProp(QPlainTextEdit* memo, const QString& s);
} // namespace TMemoHelper

namespace TMonitorHelper {
int Scale(const QScreen* monitor, int value);
} // namespace TMonitorHelper

namespace TScreenHelper {
// The i-th top-level form.
QWidget* GetForm(int i);
} // namespace TScreenHelper

namespace TMenuItemHelper {
// The item's click handler: run by a trigger with the item as sender, and by PerformClick.
void SetOnClick(QAction* item, TNotifyEvent handler);
bool HasOnClick(const QAction* item);
// Runs the click handler with sender when the item is visible, enabled and has one.
void PerformClick(QAction* item, QObject* sender);
// The popup menu the item belongs to, or null when its menu is not a popup menu.
QMenu* PopupMenu(const QAction* item);
} // namespace TMenuItemHelper

} // namespace Korvex
