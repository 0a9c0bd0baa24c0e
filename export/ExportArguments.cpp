/*
 * Turns the export command's arguments into an ExportArguments, throwing a CommandError with
 * BadArguments and a pointer to --help at the first fault. parseArguments() walks the list once.
 * --help returns at once and -ignoredbver sets a flag. Every other option must be one of
 * ValueOptions followed by its value, which a small parser per option checks and converts. --param
 * may repeat, while any other value option may be given once only. After the walk, the rules that
 * tie options together are checked in turn, and usageText() is the help shown for --help.
 */
#include "export/ExportArguments.h"

#include "output/ReportRenderer.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace exportcli {

namespace {

// Every option that takes a value. Any argument outside this list, -ignoredbver and --help is
// refused as unknown.
const QStringList ValueOptions
    = {u"-dbpath"_s,  u"-uname"_s,  u"-upass"_s,  u"--user"_s,  u"--password"_s, u"--password-file"_s,
       u"--firma"_s,  u"--local"_s, u"--file"_s,  u"--saved"_s, u"--sql"_s,      u"--param"_s,
       u"--format"_s, u"--out"_s,   u"--scale"_s, u"--fit"_s};

[[noreturn]] void fail(const QString &message)
{
    // Every argument error ends with BadArguments, status 2, and adds the hint to --help on a
    // second line.
    throw CommandError(BadArguments, message + u"\nUse --help para ver as opções."_s);
}

int companyNumber(const QString &option, const QString &text)
{
    bool ok = false;
    // The value is trimmed, so ' 3 ' gives 3, while '3a' or an empty value fails. A sign is
    // accepted, so negative numbers pass here.
    const int number = text.trimmed().toInt(&ok);
    if (!ok)
        fail(u"O valor de %1 tem de ser um número inteiro: '%2'."_s.arg(option, text));
    return number;
}

OutputFormat formatOf(const QString &text)
{
    static const QList<std::pair<QString, OutputFormat>> formats
        = {{u"csv"_s, OutputFormat::Csv}, {u"html"_s, OutputFormat::Html}, {u"xml"_s, OutputFormat::Xml},
           {u"xls"_s, OutputFormat::Xls}, {u"xlsx"_s, OutputFormat::Xlsx}, {u"pdf"_s, OutputFormat::Pdf},
           {u"png"_s, OutputFormat::Png}, {u"svg"_s, OutputFormat::Svg}};
    // Matched without regard to case, so 'PDF' gives OutputFormat::Pdf. fail() never returns, so
    // nothing follows the loop.
    for (const auto &[name, format] : formats) {
        if (text.compare(name, Qt::CaseInsensitive) == 0)
            return format;
    }
    fail(u"Formato desconhecido: '%1'. Os formatos são csv, html, xml, xls, xlsx, pdf, png e svg."_s.arg(
        text));
}

// A whole number from low to high written in decimal digits alone, or nothing.
std::optional<int> numberIn(const QString &text, int low, int high)
{
    // At most nine digits keeps toInt() from overflowing, since 999999999 fits in an int. Signs,
    // spaces and empty text do not match.
    static const QRegularExpression digits(u"^[0-9]{1,9}$"_s);
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int number = text.toInt();
    // Both bounds are inclusive.
    if (number < low || number > high)
        return std::nullopt;
    return number;
}

int percentOf(const QString &text)
{
    QString number = text.trimmed();
    // One trailing percent sign is allowed: ' 150 % ' trims to '150 %', chops to '150 ' and trims
    // again to 150.
    if (number.endsWith(u'%'))
        number.chop(1);
    const std::optional<int> percent
        = numberIn(number.trimmed(), output::ScaleLimits::MinPercent, output::ScaleLimits::MaxPercent);
    if (!percent)
        fail(u"A escala de --scale tem de ser uma percentagem inteira de %1 a %2: '%3'."_s.arg(
            QString::number(output::ScaleLimits::MinPercent),
            QString::number(output::ScaleLimits::MaxPercent), text));
    return *percent;
}

std::pair<int, int> pagesOf(const QString &text)
{
    // Splits on 'x' in either case and keeps empty parts. '1X5' gives 1 wide and 5 tall, while
    // '1x' has an empty part and '1x5x2' has three parts, so both fail.
    const QStringList parts = text.trimmed().split(u'x', Qt::KeepEmptyParts, Qt::CaseInsensitive);
    const std::optional<int> wide = parts.size() == 2
        ? numberIn(parts.at(0).trimmed(), 1, output::ScaleLimits::MaxPagesWide)
        : std::nullopt;
    const std::optional<int> tall = parts.size() == 2
        ? numberIn(parts.at(1).trimmed(), 1, output::ScaleLimits::MaxPagesTall)
        : std::nullopt;
    if (!wide || !tall)
        fail(u"O valor de --fit tem a forma LARGURAxALTURA, em páginas, com a largura de 1 a %1 e a altura "
             u"de 1 a %2 (por exemplo 1x5): '%3'."_s.arg(QString::number(output::ScaleLimits::MaxPagesWide),
                                                         QString::number(output::ScaleLimits::MaxPagesTall),
                                                         text));
    return {*wide, *tall};
}

std::pair<QString, QString> parameterOf(const QString &text, QSet<QString> &seen)
{
    // With no '=', equals is -1 and left() returns the whole text, which the check below then
    // refuses.
    const qsizetype equals = text.indexOf(u'=');
    QString name = text.left(equals).trimmed();
    // The name may be written as in the SQL, with its colon.
    if (name.startsWith(u':'))
        name.remove(0, 1);
    if (equals < 0 || name.isEmpty())
        fail(u"O parâmetro '%1' não tem a forma NOME=VALOR."_s.arg(text));
    // Names are compared in capitals, so 'data=1' and ':DATA=2' count as the same parameter.
    if (seen.contains(name.toUpper()))
        fail(u"O parâmetro %1 foi indicado mais de uma vez."_s.arg(name));
    seen.insert(name.toUpper());
    // The value is everything after the first '=', untrimmed and possibly empty: 'A=x=y' gives the
    // name A and the value 'x=y'.
    return {name, text.mid(equals + 1)};
}

} // namespace

ExportArguments parseArguments(const QStringList &arguments)
{
    ExportArguments parsed;
    QSet<QString> given;
    QSet<QString> paramNames;
    QStringList sources;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        // Only in an option's place: a value (a password) may be "-h" too.
        if (option == u"--help"_s || option == u"-h"_s) {
            // A fresh struct, so options already read are dropped and only help is set.
            parsed = ExportArguments();
            parsed.help = true;
            return parsed;
        }
        // As the explorer takes it: the database's schema version is not checked.
        if (option == u"-ignoredbver"_s) {
            parsed.ignoreDbVersion = true;
            continue;
        }
        // Unknown options are refused before any value is taken, and an option that comes last in
        // the list has no value to take.
        if (!ValueOptions.contains(option))
            fail(u"Opção desconhecida: '%1'."_s.arg(option));
        if (i + 1 >= arguments.size())
            fail(u"Falta o valor da opção %1."_s.arg(option));
        const QString value = arguments.at(++i);
        if (option == u"--param"_s) {
            parsed.params.append(parameterOf(value, paramNames));
            continue;
        }
        // Only --param, handled above, may repeat; a second --file, --format or any other option
        // is refused.
        if (given.contains(option))
            fail(u"A opção %1 foi indicada mais de uma vez."_s.arg(option));
        given.insert(option);

        if (option == u"-dbpath"_s) {
            parsed.dbPath = value;
        } else if (option == u"-uname"_s) {
            parsed.dbUser = value;
        } else if (option == u"-upass"_s) {
            parsed.dbPassword = value;
        } else if (option == u"--user"_s) {
            parsed.user = value;
        } else if (option == u"--password"_s) {
            parsed.password = value;
        } else if (option == u"--password-file"_s) {
            parsed.passwordFile = value;
        } else if (option == u"--firma"_s) {
            parsed.firma = companyNumber(option, value);
        } else if (option == u"--local"_s) {
            parsed.local = companyNumber(option, value);
        } else if (option == u"--format"_s) {
            parsed.format = formatOf(value);
        } else if (option == u"--out"_s) {
            parsed.out = value;
        } else if (option == u"--scale"_s) {
            parsed.scalePercent = percentOf(value);
        } else if (option == u"--fit"_s) {
            parsed.fitPages = pagesOf(value);
        } else {
            // The three query sources share this branch. Each one is recorded, so giving two
            // different ones, such as --file and --sql, fails after the loop.
            sources.append(option);
            parsed.query = value;
            parsed.source = option == u"--file"_s ? QuerySource::File
                : option == u"--saved"_s          ? QuerySource::Saved
                                                  : QuerySource::Sql;
        }
    }

    // given is tested rather than the user field, so --user with an empty value still counts as
    // given.
    if (!given.contains(u"--user"_s))
        fail(u"Indique o utilizador do VLQ2 com --user."_s);
    // Equal presence means both or neither were given, and either case is refused.
    if (parsed.password.has_value() == parsed.passwordFile.has_value())
        fail(u"Indique a palavra passe com --password ou com --password-file (uma das duas)."_s);
    if (parsed.firma.has_value() != parsed.local.has_value())
        fail(u"Indique a firma e o local juntos: --firma N --local N."_s);
    if (sources.size() != 1)
        fail(u"Indique a consulta com uma, e só uma, das opções --file, --saved e --sql."_s);
    // Presence is tested through given, not through parsed.format, whereas an empty --out value
    // counts as missing below.
    if (!given.contains(u"--format"_s))
        fail(u"Indique o formato do ficheiro com --format (csv, html, xml, xls, xlsx, pdf, png ou svg)."_s);
    if (parsed.out.isEmpty())
        fail(u"Indique o ficheiro a escrever com --out."_s);
    if (parsed.scalePercent && parsed.fitPages)
        fail(u"Indique a escala do relatório com --scale ou com --fit, não com as duas."_s);
    // scalePercent and fitPages are set only by their own options. With either one set, every
    // format but pdf is refused.
    if ((parsed.scalePercent || parsed.fitPages) && parsed.format != OutputFormat::Pdf)
        fail(u"As opções --scale e --fit só valem com --format pdf."_s);
    return parsed;
}

QString usageText()
{
    // The exit codes listed here follow the ExitCode values one for one. The limits for --scale
    // and --fit are written here as numbers rather than taken from output::ScaleLimits, so this
    // text must change along with both.
    return uR"(Utilização:
  vlq2-export [-dbpath CAMINHO] [-uname UTILIZADOR_BD] [-upass SENHA_BD] [-ignoredbver]
              --user NOME (--password SENHA | --password-file FICHEIRO)
              [--firma N --local N]
              (--file CONSULTA.vlq | --saved ID-OU-DESCRIÇÃO | --sql TEXTO)
              [--param NOME=VALOR]... --format csv|html|xml|xls|xlsx|pdf|png|svg
              [--scale PERCENTAGEM | --fit LARGURAxALTURA] --out FICHEIRO|-

Executa uma consulta do Explorador de dados sem abrir janelas e escreve o resultado
no ficheiro indicado, tal como a grelha o mostra com o esquema guardado com a consulta
(agrupamentos, ordenação, filtro, colunas visíveis e totais).

Opções:
  -dbpath CAMINHO           base de dados (servidor:ficheiro, ou só o ficheiro)
  -uname UTILIZADOR_BD      utilizador da base de dados
  -upass SENHA_BD           palavra passe da base de dados
                            Sem estas três, valem os valores guardados na configuração
                            (DatabasePath, DatabaseUser e DatabasePass), como no programa.
  -ignoredbver              não recusa uma base de dados de versão mais recente
  --user NOME               utilizador do VLQ2
  --password SENHA          a palavra passe do utilizador; fica visível na lista de
                            processos do computador: prefira --password-file
  --password-file FICHEIRO  ficheiro cuja primeira linha é a palavra passe; com "-" a
                            palavra passe é lida da entrada padrão
  --firma N --local N       firma e local activos; por omissão os da última sessão do
                            programa, senão os primeiros da lista
  --file CONSULTA.vlq       consulta de um ficheiro de consulta
  --saved ID-OU-DESCRIÇÃO   consulta guardada na base de dados, pelo número ou pela descrição
  --sql TEXTO               o próprio texto SQL
  --param NOME=VALOR        valor de um parâmetro da consulta, na forma portuguesa:
                            números 12,5  datas 31-12-2024  horas 23:59:59  lógicos
                            Verdadeiro ou Falso (vazio: NULL); repete-se por parâmetro.
                            :FIRMA_ACTIVA e :LOCAL_ACTIVO são a firma e o local activos e
                            não se indicam.
  --format FORMATO          csv, html, xml, xls (Excel 97-2003), xlsx (Excel) ou pdf;
                            png ou svg escrevem o gráfico da consulta: o guardado com
                            ela, ou sem ele barras do número de registos por grupo do
                            primeiro nível (por valor da primeira coluna quando não
                            está agrupada)
  --scale PERCENTAGEM       só com pdf: o relatório a esta percentagem do tamanho da
                            grelha (de 10 a 500), reduzido à largura da página quando
                            a excede
  --fit LARGURAxALTURA      só com pdf: o relatório reduzido (nunca ampliado) para caber
                            neste número de páginas de largura e de altura (por exemplo
                            1x5; largura de 1 a 99, altura de 1 a 999). Sem --scale nem
                            --fit o relatório cabe numa página, como na impressão
  --out FICHEIRO            ficheiro a escrever; um ficheiro com o mesmo nome é substituído
                            (uma ligação simbólica é seguida); uma pasta, um dispositivo ou
                            um FIFO com esse nome é recusado. Com "-" o resultado é escrito
                            na saída padrão, para ser passado a outro programa
  --help                    mostra este texto

Códigos de saída:
  0   ficheiro escrito
  1   erro inesperado
  2   opções inválidas
  3   sem ligação à base de dados (configuração, ligação ou base de dados não suportada)
  4   nome de utilizador ou palavra passe inválido
  5   conta de utilizador inactiva
  6   firma ou local inexistente
  7   consulta não encontrada ou ilegível
  8   parâmetro em falta, desconhecido ou com valor inválido
  9   erro do servidor ao executar a consulta
  10  esquema da grelha guardado ilegível
  11  não foi possível escrever o ficheiro (ou a saída padrão)
  12  o resultado não cabe na memória disponível
)"_s;
}

} // namespace exportcli
