#include "panel/appearance.h"

#include <QLabel>

namespace hv::panel::look {

void paint(QWidget *w, QPalette::ColorRole role, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

void setDisplayLive(QLabel *display, bool live)
{
    paint(display, QPalette::WindowText, live ? Yellow : StaleGrey);
}

} // namespace hv::panel::look
