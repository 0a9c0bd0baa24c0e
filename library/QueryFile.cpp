/*
 * Reads and writes query files in the fixed 128-byte header format described in QueryFile.h.
 * Reading checks the header in order (length, version, title length, sizes against the file)
 * before it reads the SQL and layout sections, then decodes the text from Windows-1252, turns
 * every break into '\n' and records which break the file used. Writing goes the other way: it
 * restores that break, encodes the text, builds the header and writes everything through
 * base::OutputFile. Every failure becomes a QueryFileError whose message names the file.
 */
#include "library/QueryFile.h"

#include "base/Cp1252.h"
#include "base/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstring>

using namespace Qt::StringLiterals;

namespace library {
namespace {

constexpr qint64 HeaderSize = 128;
constexpr int TitleCapacity = 100;
constexpr int TitleOffset = 1;
constexpr int SqlSizeOffset = 104;
constexpr int LayoutSizeOffset = 112;
constexpr int VersionOffset = 120;
// readQueryFile accepts any version up to this value; a larger one is NewerVersion.
constexpr qint32 WrittenVersion = 1;

using Kind = QueryFileError::Kind;

// message has the file's name as %1 and the values as %2 onwards. One arg() call fills them all,
// so a '%' in a name or a system reason is never taken for a marker.
template<typename... Values>
[[noreturn]] void fail(Kind kind, const QString &fileName, const QString &message, const Values &...values)
{
    // The name in the message uses native separators (backslashes on Windows); the error keeps
    // fileName as it was given.
    throw QueryFileError(kind, fileName, message.arg(QDir::toNativeSeparators(fileName), values...));
}

// following is the number of bytes actually present after the header, shown as %4.
[[noreturn]] void failIncomplete(const QString &fileName, qint64 sqlSize, qint64 layoutSize, qint64 following)
{
    fail(Kind::Damaged, fileName,
         u"O ficheiro de consulta \"%1\" está incompleto: o cabeçalho declara %2 bytes de SQL e %3 bytes "
         u"de disposição da grelha, mas só se seguem %4 bytes."_s,
         QString::number(sqlSize), QString::number(layoutSize), QString::number(following));
}

// Every line break as '\n', so that the kind chosen for writing is the only one in the file.
QString withLfBreaks(QStringView text)
{
    QString lines = text.toString();
    // CR LF goes first; if lone CRs were replaced first, "a\r\nb" would become "a\n\nb" and gain a
    // line.
    lines.replace("\r\n"_L1, "\n"_L1);
    lines.replace(u'\r', u'\n');
    return lines;
}

QString breakText(LineBreak lineBreak)
{
    switch (lineBreak) {
    case LineBreak::Lf:
        return u"\n"_s;
    case LineBreak::Cr:
        return u"\r"_s;
    case LineBreak::CrLf:
        break;
    }
    // CrLf breaks out of the switch to this return, which is also the result for any value outside
    // the enum.
    return u"\r\n"_s;
}

template<typename T> T numberAt(const QByteArray &header, int offset)
{
    // No bounds check: header must hold at least offset plus sizeof(T) bytes, which readQueryFile
    // ensures by requiring the full 128 bytes first.
    return qFromLittleEndian<T>(header.constData() + offset);
}

} // namespace

// A CR LF pair counts once because its LF is skipped. For example, "a\r\nb\nc" sets crLf and lf
// and gives CrLf, "a\rb" gives Cr, and a text with no break sets nothing and gives CrLf.
LineBreak lineBreakOf(QStringView text)
{
    bool lf = false;
    bool cr = false;
    bool crLf = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                crLf = true;
                ++i;
            } else {
                cr = true;
            }
        } else if (text[i] == u'\n') {
            lf = true;
        }
    }
    if (lf && !cr && !crLf)
        return LineBreak::Lf;
    if (cr && !lf && !crLf)
        return LineBreak::Cr;
    return LineBreak::CrLf;
}

QString withLineBreaks(QStringView text, LineBreak lineBreak)
{
    // Every break is first made '\n', so mixed breaks all come out as the chosen one; with Lf,
    // "a\rb\r\nc" becomes "a\nb\nc".
    return withLfBreaks(text).replace(u'\n', breakText(lineBreak));
}

QueryFileError::QueryFileError(Kind kind, const QString &fileName, const QString &message)
    : base::Error(message, kind == Kind::NewerVersion ? u"Versão do ficheiro incompatível"_s : QString())
    , m_kind(kind)
    , m_fileName(fileName)
{ }

QueryFileContents readQueryFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fail(Kind::CannotRead, fileName, u"Não foi possível abrir o ficheiro de consulta \"%1\": %2."_s,
             file.errorString());

    // A short read alone cannot tell a read error from a short file, so the device's error state
    // is checked after each read.
    const auto checkReadError = [&file, &fileName] {
        if (file.error() != QFileDevice::NoError)
            fail(Kind::CannotRead, fileName, u"Não foi possível ler o ficheiro de consulta \"%1\": %2."_s,
                 file.errorString());
    };

    const QByteArray header = file.read(HeaderSize);
    checkReadError();
    if (header.size() < HeaderSize)
        fail(
            Kind::Damaged, fileName,
            u"O ficheiro de consulta \"%1\" está incompleto: termina antes do fim do cabeçalho de 128 bytes."_s);

    // The version is checked before the title and sizes, so a newer file whose header may differ
    // is reported as newer rather than damaged. It is thrown directly because its message has no
    // %1 for fail() to fill.
    if (numberAt<qint32>(header, VersionOffset) > WrittenVersion)
        throw QueryFileError(Kind::NewerVersion, fileName,
                             u"A versão do ficheiro que está a tentar ler é mais recente que a aplicação. "
                             u"Para mais informações contacte o apoio técnico."_s);

    // The cast reads bytes 128 to 255 as lengths rather than negative numbers; 0xC8 gives 200,
    // above 100, so the file is Damaged.
    const int titleLength = static_cast<uchar>(header[0]);
    if (titleLength > TitleCapacity)
        fail(Kind::Damaged, fileName,
             u"O ficheiro de consulta \"%1\" está danificado: o título declara %2 bytes, mais que os 100 "
             u"que cabem no cabeçalho."_s,
             QString::number(titleLength));

    // The sizes are checked against the file before anything is read, so a damaged header
    // never makes us reserve what it claims.
    const auto sqlSize = numberAt<qint64>(header, SqlSizeOffset);
    const auto layoutSize = numberAt<qint64>(header, LayoutSizeOffset);
    if (sqlSize < 0 || layoutSize < 0)
        fail(Kind::Damaged, fileName,
             u"O ficheiro de consulta \"%1\" está danificado: o cabeçalho declara um tamanho negativo "
             u"(%2 bytes de SQL, %3 bytes de disposição da grelha)."_s,
             QString::number(sqlSize), QString::number(layoutSize));
    const qint64 following = file.size() - HeaderSize;
    // Writing the test as layoutSize > following - sqlSize cannot overflow, which sqlSize +
    // layoutSize could with huge values; the first test keeps the difference at zero or more. With
    // following 50 and both sizes 30, 30 > 20 gives incomplete.
    if (sqlSize > following || layoutSize > following - sqlSize)
        failIncomplete(fileName, sqlSize, layoutSize, following);

    // The two reads follow the header in order, because each read continues where the last one
    // stopped.
    const QByteArray sql = file.read(sqlSize);
    const QByteArray layout = file.read(layoutSize);
    checkReadError();
    // The file may have shrunk since its size was taken.
    if (sql.size() != sqlSize || layout.size() != layoutSize)
        failIncomplete(fileName, sqlSize, layoutSize, sql.size() + layout.size());

    // The break kind is taken from the decoded text before withLfBreaks turns every break into
    // '\n'.
    const QString text = cp1252::decode(sql);
    return QueryFileContents {
        .title = cp1252::decode(QByteArrayView(header).sliced(TitleOffset, titleLength)),
        .sql = withLfBreaks(text),
        .lineBreak = lineBreakOf(text),
        .layout = layout,
    };
}

void writeQueryFile(const QString &fileName, const QueryFileContents &contents)
{
    // The cut counts encoded bytes, so the length always fits the one-byte field at offset 0.
    const QByteArray title = cp1252::encode(contents.title).left(TitleCapacity);
    const QByteArray sql = cp1252::encode(withLineBreaks(contents.sql, contents.lineBreak));

    // The header starts zeroed, so the reserved fields and the unused title bytes are written as
    // 0.
    QByteArray header(HeaderSize, '\0');
    header[0] = static_cast<char>(title.size());
    std::memcpy(header.data() + TitleOffset, title.constData(), title.size());
    qToLittleEndian<qint64>(sql.size(), header.data() + SqlSizeOffset);
    qToLittleEndian<qint64>(contents.layout.size(), header.data() + LayoutSizeOffset);
    qToLittleEndian<qint32>(WrittenVersion, header.data() + VersionOffset);

    // Every write and the replacement are checked (base::OutputFile): on a full disk the
    // earlier file stays whole; a folder, device, FIFO or socket of that name is left alone.
    const QByteArray bytes = header + sql + contents.layout;
    // The reason is copied out of the handler and fail() runs after it, so any OutputFileError
    // becomes a CannotWrite error.
    QString reason;
    try {
        base::OutputFile file(fileName);
        file.write(bytes);
        file.commit();
        // The write counts as done only after commit(); a throw from the constructor, write() or
        // commit() lands in the handler.
        return;
    } catch (const base::OutputFileError &error) {
        reason = error.reason();
    }
    fail(Kind::CannotWrite, fileName, u"Não foi possível guardar a consulta no ficheiro \"%1\": %2."_s,
         reason);
}

} // namespace library
