#pragma once

#include "base/Cp1252.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <vector>

// Independent readers of exported files.
namespace readers {

// A strict reader of the explorer's CSV: every value between double quotes (inner ones
// doubled), ";" between values, CR LF after every line, Windows-1252. Anything else fails
// the test: `error` says where.
inline std::vector<QStringList> parseCsv(const QByteArray &bytes, QString &error)
{
    std::vector<QStringList> lines;
    const QString text = cp1252::decode(bytes);
    qsizetype i = 0;
    QStringList line;
    while (i < text.size()) {
        if (text[i] != u'"') {
            error = QStringLiteral("value without its opening quote at %1").arg(i);
            return {};
        }
        QString value;
        ++i;
        for (;;) {
            if (i >= text.size()) {
                error = QStringLiteral("value without its closing quote");
                return {};
            }
            if (text[i] == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    value += u'"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            value += text[i++];
        }
        line << value;
        if (text.mid(i, 1) == u";") {
            ++i;
        } else if (text.mid(i, 2) == u"\r\n") {
            i += 2;
            lines.push_back(line);
            line.clear();
        } else {
            error = QStringLiteral("neither ';' nor CR LF after a value at %1").arg(i);
            return {};
        }
    }
    if (!line.isEmpty())
        error = QStringLiteral("last line without CR LF");
    return lines;
}

// xmllint's verdict: empty when the file is fine.
inline QString xmllint(const QString &path, bool html)
{
    QProcess lint;
    QStringList arguments {QStringLiteral("--noout")};
    if (html)
        arguments << QStringLiteral("--html");
    lint.start(QStringLiteral(VLQ2_XMLLINT), arguments << path);
    lint.waitForFinished(60000);
    const QString errors = QString::fromUtf8(lint.readAllStandardError());
    return lint.exitCode() == 0 && errors.isEmpty() ? QString() : errors + QString::number(lint.exitCode());
}

// What xlrd, the spreadsheet reader of Debian's python3-xlrd, reads from the workbook (see
// read_xls.py); null when it cannot read it.
inline QJsonArray readXls(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral(VLQ2_PYTHON), {QStringLiteral(VLQ2_XLS_READER), path});
    python.waitForFinished(300000);
    if (python.exitCode() != 0) {
        qWarning().noquote() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// What openpyxl, the spreadsheet reader of Debian's python3-openpyxl, reads from an XLSX
// workbook (see read_xlsx.py); null when it cannot read it. `summary` reads only each sheet's
// row count, first rows and last row.
inline QJsonArray readXlsx(const QString &path, bool summary = false)
{
    QProcess python;
    QStringList arguments {QStringLiteral(VLQ2_XLSX_READER), path};
    if (summary)
        arguments << QStringLiteral("--summary");
    python.start(QStringLiteral(VLQ2_PYTHON), arguments);
    python.waitForFinished(300000);
    if (python.exitCode() != 0) {
        qWarning().noquote() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace readers
