#pragma once

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace testsupport {

// What poppler's pdfinfo says of a PDF file.
struct PdfInfo
{
    int pages = 0;
    QString title;
    QString creator;
    QSizeF pageSize; // of the first page, in points
};

inline QString runPoppler(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline PdfInfo pdfInfo(const QString &path)
{
    PdfInfo info;
    const QString text
        = runPoppler(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path});
    for (const QString &line : text.split(u'\n')) {
        const QString value = line.section(u':', 1).trimmed();
        if (line.startsWith(QStringLiteral("Pages:")))
            info.pages = value.toInt();
        else if (line.startsWith(QStringLiteral("Title:")))
            info.title = value;
        else if (line.startsWith(QStringLiteral("Creator:")))
            info.creator = value;
        else if (line.startsWith(QStringLiteral("Page size:"))) {
            // "595.276 x 841.89 pts (A4)"
            const QStringList parts = value.split(u' ', Qt::SkipEmptyParts);
            if (parts.size() >= 3)
                info.pageSize = QSizeF(parts.at(0).toDouble(), parts.at(2).toDouble());
        }
    }
    return info;
}

// How many points of a page (1-based) are coloured, not white, grey or black: a page drawn by
// pdftoppm at a low resolution, looked at on a grid of points.
inline int pdfColouredPoints(const QString &path, int page)
{
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"),
                   QString::number(page), QStringLiteral("-l"), QString::number(page), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    const QImage image = QImage::fromData(process.readAllStandardOutput(), "PNG");
    int coloured = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor colour = image.pixelColor(x, y);
            coloured += std::max({colour.red(), colour.green(), colour.blue()})
                    - std::min({colour.red(), colour.green(), colour.blue()})
                > 60;
        }
    }
    return coloured;
}

// The text of the file, or of one page (1-based), as pdftotext lays it out.
inline QString pdfText(const QString &path, int page = 0)
{
    QStringList arguments {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    return runPoppler(QStringLiteral("pdftotext"), arguments << path << QStringLiteral("-"));
}

// The page's lines that hold text, without their outer blanks, top to bottom.
inline QStringList pdfLines(const QString &path, int page)
{
    QStringList lines;
    for (const QString &line : pdfText(path, page).split(u'\n')) {
        if (!line.trimmed().isEmpty() && line.trimmed() != QStringLiteral("\f"))
            lines << line.trimmed();
    }
    return lines;
}

// A line's words, wherever the layout put them.
inline QStringList words(const QString &line)
{
    return line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

} // namespace testsupport
