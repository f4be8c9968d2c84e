// SPDX-License-Identifier: MIT
#include "panel/accessroles.h"

#include "panel/hv7panel.h"
#include "panel/offsetplot.h"
#include "panel/pcclockwindow.h"
#include "panel/questionbar.h"
#include "panel/statusline.h"

#include <QAccessibleWidget>

namespace hv::panel {

namespace {

// Answers a request for the name with the label's current text; every other kind of text keeps the
// base class's answer.
class StatusLineAccessible : public QAccessibleWidget
{
public:
    explicit StatusLineAccessible(QWidget *label)
        : QAccessibleWidget(label, QAccessible::StatusBar)
    {}

    QString text(QAccessible::Text t) const override
    {
        // Its name is what it says: QLabel announces each new text as a change of name.
        if (t == QAccessible::Name)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// Qt calls a factory with the object's own class name first, then with those of its base classes,
// until an interface comes back. A class derived from Hv7Panel therefore gets the window role too,
// unless something answers for its own name first.
QAccessibleInterface *panelRoles(const QString &className, QObject *object)
{
    // The widget test is what makes the static_cast below valid.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String(Hv7Panel::staticMetaObject.className()) ||
        className == QLatin1String(PcClockWindow::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String(OffsetPlot::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Chart);
    if (className == QLatin1String(StatusLineLabel::staticMetaObject.className()))
        return new StatusLineAccessible(widget);
    // Read out as it appears, as a message box's text would be.
    if (className == QLatin1String(QuestionBar::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::AlertMessage);
    // Null leaves the object to the other factories and to Qt's own roles.
    return nullptr;
}

} // namespace

void installAccessibleRoles()
{
    // Kept for the life of the process, so a second call returns before it reaches installFactory.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(panelRoles);
}

} // namespace hv::panel
