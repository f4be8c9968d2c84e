// SPDX-License-Identifier: MIT
// Build step: draws the panel's SVG pictures into PNG files at the sizes the window uses, and
// writes the resource list that carries them. The program then neither parses nor draws SVG as
// it starts, which cost it about 0.7 MB of memory.
//
// Usage: horavane-rasterise OUTDIR NAME=SVG:WxH[,WxH...]...
// writes OUTDIR/NAME-WxH.png for each size and OUTDIR/pictures.qrc listing them under
// /horavane/ by their file names.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "horavane-rasterise: %s\n", qPrintable(message));
    return 1;
}

QSize sizeOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool w = false, h = false;
    const QSize size = parts.size() == 2 ? QSize(parts[0].toInt(&w), parts[1].toInt(&h)) : QSize();
    return w && h && !size.isEmpty() ? size : QSize();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return fail(QStringLiteral("usage: horavane-rasterise OUTDIR NAME=SVG:WxH[,WxH...]..."));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("cannot make %1").arg(out.path()));
    QStringList files;
    for (int i = 2; i < argc; ++i) {
        const QString request = QString::fromLocal8Bit(argv[i]);
        const qsizetype eq = request.indexOf(QLatin1Char('='));
        const qsizetype colon = request.lastIndexOf(QLatin1Char(':'));
        if (eq <= 0 || colon <= eq)
            return fail(QStringLiteral("'%1' is not NAME=SVG:WxH[,WxH...]").arg(request));
        const QString name = request.left(eq);
        const QString svg = request.mid(eq + 1, colon - eq - 1);
        QSvgRenderer renderer(svg);
        if (!renderer.isValid())
            return fail(QStringLiteral("%1 is not a drawing SVG can read").arg(svg));
        for (const QString &text : request.mid(colon + 1).split(QLatin1Char(','))) {
            const QSize size = sizeOf(text);
            if (size.isEmpty())
                return fail(QStringLiteral("'%1' in '%2' is not a size WxH").arg(text, request));
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
            painter.end();
            const QString file = QStringLiteral("%1-%2.png").arg(name, text);
            if (!image.save(out.filePath(file), "PNG"))
                return fail(QStringLiteral("cannot write %1").arg(out.filePath(file)));
            files << file;
        }
    }
    QSaveFile qrc(out.filePath(QStringLiteral("pictures.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot write %1").arg(qrc.fileName()));
    QString text = QStringLiteral("<RCC>\n  <qresource prefix=\"/horavane\">\n");
    for (const QString &file : files)
        text += QStringLiteral("    <file>%1</file>\n").arg(file);
    text += QStringLiteral("  </qresource>\n</RCC>\n");
    qrc.write(text.toUtf8());
    if (!qrc.commit())
        return fail(QStringLiteral("cannot write %1").arg(qrc.fileName()));
    return 0;
}
