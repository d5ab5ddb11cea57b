// svgrender: renders one SVG drawing to a PNG file.
//
//   svgrender [--scale N[/D]] input.svg output.png
//
// The drawing's own size (its width and height, or its view box) is its design size in
// scene pixels; the PNG is that size times the scale, rounded up, so an image never has to
// be enlarged on the largest screens the scene scales to.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cmath>
#include <cstdio>

namespace {

int fail(const QString& strMessage)
{
    std::fprintf(stderr, "svgrender: %s\n", qPrintable(strMessage));
    return 1;
}

// "4480/1080" or "4.15"; false for anything that is not a positive factor.
bool parseScale(const QString& strScale, double* pScale)
{
    const QStringList parts = strScale.split(QLatin1Char('/'));
    if (parts.size() > 2)
        return false;
    bool bOk = false;
    double dValue = parts.at(0).toDouble(&bOk);
    if (!bOk)
        return false;
    if (parts.size() == 2) {
        const double dDivisor = parts.at(1).toDouble(&bOk);
        if (!bOk || dDivisor <= 0)
            return false;
        dValue /= dDivisor;
    }
    if (!(dValue > 0) || dValue > 64)
        return false;
    *pScale = dValue;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("svgrender"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders an SVG drawing to a PNG file."));
    parser.addHelpOption();
    const QCommandLineOption scaleOption(QStringLiteral("scale"),
        QStringLiteral("Pixels per design pixel, a number or a fraction (default 1)."),
        QStringLiteral("factor"), QStringLiteral("1"));
    parser.addOption(scaleOption);
    parser.addPositionalArgument(QStringLiteral("input"), QStringLiteral("SVG drawing"));
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("PNG file to write"));
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.size() != 2)
        return fail(QStringLiteral("expected an input and an output file"));
    double dScale = 1;
    if (!parseScale(parser.value(scaleOption), &dScale))
        return fail(QStringLiteral("bad scale \"%1\"").arg(parser.value(scaleOption)));

    const QString& strInput = args.at(0);
    const QString& strOutput = args.at(1);
    QFile input(strInput);
    if (!input.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(strInput, input.errorString()));
    QSvgRenderer renderer(input.readAll());
    if (!renderer.isValid())
        return fail(QStringLiteral("%1 is not a drawing the SVG renderer accepts").arg(strInput));

    const QSizeF designSize = renderer.viewBoxF().size();
    if (designSize.isEmpty())
        return fail(QStringLiteral("%1 has no size").arg(strInput));
    // The small epsilon keeps 58 * 4480 / 1080 and its like from rounding up a whole pixel
    // through floating point noise.
    const QSize pixelSize(int(std::ceil(designSize.width() * dScale - 1e-6)),
                          int(std::ceil(designSize.height() * dScale - 1e-6)));

    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixelSize)));
    }

    // Written whole or not at all, so an interrupted build never leaves a cut image behind.
    QSaveFile output(strOutput);
    if (!output.open(QIODevice::WriteOnly) || !image.save(&output, "PNG") || !output.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(strOutput, output.errorString()));
    return 0;
}
