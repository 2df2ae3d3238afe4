// SPDX-License-Identifier: MIT
// Centring, scaling, names and children of forms, the modal stack and the caption placeholders.
#include "Korvex.FileFuncs.h"
#include "Korvex.Funcs.h"
#include "Korvex.SysFuncs.h"
#include "Korvex.VCL.Form.SingleInstance.h"
#include "Korvex.VCL.Helpers.h"
#include "Exceptions.h"
#include "System.h"
#include "Application.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <map>

namespace Korvex {

std::unique_ptr<TModalStack> ModalStack;

namespace {

void trace(const QString& text)
{
    OutputDebugString(text);
}

// Waits until a form that is no dialog hides again; its "ModalResult" property is the result.
int execForm(QWidget* form)
{
    const Qt::WindowModality modality = form->windowModality();
    form->setWindowModality(Qt::ApplicationModal);
    form->setProperty("ModalResult", 0);
    QEventLoop loop;
    class THideWatch : public QObject
    {
    public:
        explicit THideWatch(QEventLoop& loop)
            : m_loop(loop)
        {
        }
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Hide)
                m_loop.quit();
            return false;
        }

    private:
        QEventLoop& m_loop;
    } watch(loop);
    form->installEventFilter(&watch);
    form->show();
    loop.exec(QEventLoop::DialogExec);
    form->removeEventFilter(&watch);
    form->setWindowModality(modality);
    return form->property("ModalResult").toInt();
}

} // namespace

QWidget* TModalStack::Pop()
{
    if (m_forms.empty())
        return nullptr;
    QWidget* top = m_forms.back().data();
    m_forms.pop_back();
    return top;
}

bool ModalStackIsEmpty()
{
    return !ModalStack || ModalStack->Count() == 0;
}

QWidget* ApplicationMainForm()
{
    return Platform::Application ? Platform::Application->MainForm() : nullptr;
}

int PixelsPerInch(const QScreen* monitor)
{
    if (!monitor)
        monitor = QGuiApplication::primaryScreen();
    return monitor ? qRound(96 * monitor->devicePixelRatio()) : 96;
}

int PixelsPerInch(const QWidget* w)
{
    return PixelsPerInch(w ? w->screen() : nullptr);
}

int ScrollBarWidth()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

QWidget* ModalForm()
{
    if (!ModalStackIsEmpty())
        return ModalStack->PEEK();
    return ApplicationMainForm();
}

QString FormName(const QWidget* f)
{
    if (!f)
        return QStringLiteral("NIL");
    const QString name = f->objectName();
    if (name.isEmpty())
        return QLatin1Char('$') + PHEX(f);
    return QLatin1Char('"') + name + QLatin1Char('"');
}

void PushModal(QWidget* f, const QString& operation)
{
    if (!VERIFY(f != nullptr, QStringLiteral("Attempt to declare NIL TForm as Modal!")))
        return;
    if (ModalStack && ModalStack->PEEK() == f)
        ModalStack->Pop();
    trace(QStringLiteral("ModalForm ") + operation + QStringLiteral(" from ") + FormName(ModalForm())
        + QStringLiteral(" to ") + FormName(f));
    if (!ModalStack)
        ModalStack = std::make_unique<TModalStack>();
    ModalStack->Push(f);
}

QList<QWidget*> GetChildren(const QWidget* parent, const QMetaObject& cls)
{
    QList<QWidget*> result;
    if (!parent)
        return result;
    for (QObject* child : parent->children()) {
        QWidget* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow() && w->metaObject()->inherits(&cls))
            result << w;
    }
    if (result.size() < 2)
        return result;
    // Tab order: the position in the parent's focus chain.
    std::map<const QWidget*, int> tabOrder;
    int position = 0;
    for (QWidget* w = parent->nextInFocusChain(); w && w != parent; w = w->nextInFocusChain()) {
        if (tabOrder.emplace(w, position).second)
            ++position;
        if (position > 100000)
            break;
    }
    const auto order = [&tabOrder](const QWidget* w) {
        const auto found = tabOrder.find(w);
        return found == tabOrder.end() ? INT_MAX : found->second;
    };
    std::stable_sort(result.begin(), result.end(),
        [&order](const QWidget* a, const QWidget* b) { return order(a) < order(b); });
    return result;
}

namespace TFormHelper {

std::function<QString()> ProductVersion = [] { return GetFileInfo(Platform::ParamStr(0)).ProductVersion; };

QString UpdateCaption(QString caption, const QString& productVersion, int year, bool isAdministrator)
{
    caption.replace(QStringLiteral("X.YY"), productVersion);
    caption.replace(QStringLiteral("YYYY"), QString::number(year));
    if (isAdministrator && !caption.startsWith(QStringLiteral("[Administrator]")))
        caption.prepend(QStringLiteral("[Administrator] "));
    return caption;
}

void UpdateCaption(QWidget* form)
{
    if (!form)
        return;
    form->setWindowTitle(UpdateCaption(form->windowTitle(), ProductVersion ? ProductVersion() : QString(),
        QDate::currentDate().year(), IsRunningAsAdministrator()));
}

QPoint CenterPoint(const Platform::TRect& r, QSize formSize)
{
    // Integer division truncates toward zero, as the halves must.
    return { r.Left + (r.Width() - formSize.width()) / 2, r.Top + (r.Height() - formSize.height()) / 2 };
}

// The outer size of a window; before it shows, its client size plus the frame that its native
// window will get.
static QSize outerSize(const QWidget* form)
{
    if (form->isVisible() || !form->isWindow() || !form->windowHandle())
        return form->frameGeometry().size();
    const QMargins frame = form->windowHandle()->frameMargins();
    return form->size().grownBy(frame);
}

void Center(QWidget* form, const Platform::TRect& r)
{
    if (!form)
        return;
    SetTopLeft(form, CenterPoint(r, outerSize(form)));
}

void Center(QWidget* form, const QScreen* monitor)
{
    if (!monitor)
        monitor = QGuiApplication::primaryScreen();
    if (!monitor)
        return;
    const QRect area = monitor->availableGeometry();
    Center(form, Rect(area.left(), area.top(), area.size()));
}

void Center(QWidget* form, const QWidget* control)
{
    if (!control)
        return;
    const QRect bounds = control->isWindow() ? control->frameGeometry() : control->geometry();
    Center(form, Rect(bounds.left(), bounds.top(), bounds.size()));
}

void SetTopLeft(QWidget* form, QPoint p)
{
    if (!form)
        return;
    // A position set here is final: the window system is told not to place the window itself.
    form->setAttribute(Qt::WA_Moved);
    form->move(p);
}

int Scale(const QWidget* form, int value)
{
    return form ? MulDiv(value, PixelsPerInch(form), 96) : value;
}

bool IsMainForm(const QWidget* form)
{
    if (!form)
        return false;
    const QWidget* main = ApplicationMainForm();
    return main && form->objectName() == main->objectName();
}

bool IsModal(const QWidget* form)
{
    if (!form)
        return false;
    return IsMainForm(form) || (form->isVisible() && form->isModal());
}

void DeclareModal(QWidget* form)
{
    PushModal(form, QStringLiteral("about to change"));
}

int ShowModal(QWidget* form)
{
    PushModal(form, QStringLiteral("changing"));
    if (!form)
        return 0;
    QDialog* dialog = qobject_cast<QDialog*>(form);
    const int result = dialog ? dialog->exec() : execForm(form);
    QWidget* next = nullptr;
    if (ModalStack)
        ModalStack->Pop();
    if (ModalStackIsEmpty()) {
        ModalStack.reset();
        next = ModalForm();
    } else {
        next = ModalStack->PEEK();
    }
    trace(QStringLiteral("ModalForm now swithcing back to ") + FormName(next));
    return result;
}

bool PostMessage(QWidget* form, Platform::UINT msg, Platform::WPARAM wParam, Platform::LPARAM lParam)
{
    auto* window = dynamic_cast<Korvex::TForm*>(form);
    return window && Platform::PostMessage(window->Handle(), msg, wParam, lParam);
}

QObjectList Children(const QObject* form)
{
    return form ? form->children() : QObjectList();
}

QObjectList Children(const QObject* form, const QMetaObject& cls)
{
    QObjectList result;
    for (QObject* child : Children(form))
        if (child->metaObject()->inherits(&cls))
            result << child;
    return result;
}

QObjectList Descendants(const QObject* form)
{
    QObjectList result = Children(form);
    for (QObject* child : Children(form))
        if (child->isWidgetType())
            result << Descendants(child);
    return result;
}

QObjectList Descendants(const QWidget* form, const QMetaObject& cls)
{
    QObjectList result = Children(form, cls);
    for (QObject* child : Children(form))
        if (child->isWidgetType())
            result << TWinControlHelper::Descendants(static_cast<QWidget*>(child), cls);
    return result;
}

} // namespace TFormHelper

namespace TWinControlHelper {
QObjectList Descendants(const QWidget* control, const QMetaObject& cls)
{
    QObjectList result;
    for (QWidget* w : GetChildren(control, cls))
        result << w;
    for (QWidget* w : GetChildren(control, QWidget::staticMetaObject))
        result << Descendants(w, cls);
    return result;
}
} // namespace TWinControlHelper

namespace TObjArrHelper {
void SetLen(QObjectList& a, int n)
{
    if (n < 0)
        throw Platform::ERangeError(QStringLiteral("Range check error"));
    a.resize(n);
}
} // namespace TObjArrHelper

namespace TControlHelper {
int GetBottom(const QWidget* c)
{
    return c->y() + c->height();
}
int GetRight(const QWidget* c)
{
    return c->x() + c->width();
}
void SetPosition(QWidget* c, QPoint p)
{
    c->move(p);
}
} // namespace TControlHelper

namespace TMemoHelper {
void SetTextProp(QPlainTextEdit* memo, const QString& s)
{
    if (memo)
        memo->setPlainText(s);
}
} // namespace TMemoHelper

namespace TMonitorHelper {
int Scale(const QScreen* monitor, int value)
{
    return MulDiv(value, PixelsPerInch(monitor), 96);
}
} // namespace TMonitorHelper

namespace TScreenHelper {
QWidget* GetForm(int i)
{
    const QWidgetList forms = QApplication::topLevelWidgets();
    return i >= 0 && i < forms.size() ? forms[i] : nullptr;
}
} // namespace TScreenHelper

} // namespace Korvex
