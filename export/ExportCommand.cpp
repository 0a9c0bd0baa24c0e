#include "export/ExportCommand.h"

#include "app/Startup.h"
#include "auth/LoginCheck.h"
#include "auth/cripto.h"
#include "base/OutputFile.h"
#include "base/unVLQ2Tools.h"
#include "chart/ChartImage.h"
#include "db/RowStream.h"
#include "export/ExportArguments.h"
#include "export/QueryParameters.h"
#include "grid/Grid.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "gridsource/DatasetSource.h"
#include "library/QueryFile.h"
#include "library/SavedQueries.h"
#include "output/ReportRenderer.h"
#include "output/core/GridExport.h"
#include "session/Session.h"
#include "ui/Fonts.h"
#include "ui/MessageBox.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextStream>

#include <csignal>
#include <new>
#include <optional>
#include <tuple>

using namespace Qt::StringLiterals;

namespace exportcli {

namespace {

// A query as the explorer's editor and current-query state hold it once it is opened.
struct OpenedQuery
{
    QString name; // QueryName
    QString sql;
    QByteArray layout; // LayoutStream
};

// The boxes the explorer would have shown, as text for standard error.
QString messagesText(const QList<ui::ShownMessage> &shown)
{
    QStringList texts;
    for (const ui::ShownMessage &message : shown)
        texts.append(message.caption.trimmed() + u":\n"_s + QString(message.text).replace(u'\r', u'\n'));
    return texts.join(u'\n');
}

QString lineBreakText(library::LineBreak lineBreak)
{
    switch (lineBreak) {
    case library::LineBreak::Lf:
        return u"\n"_s;
    case library::LineBreak::Cr:
        return u"\r"_s;
    case library::LineBreak::CrLf:
        break;
    }
    return u"\r\n"_s;
}

// The first line of the password file, or of standard input for "-".
QString passwordOf(const ExportArguments &arguments)
{
    if (arguments.password)
        return *arguments.password;
    const QString &name = *arguments.passwordFile;
    QFile file;
    bool opened = false;
    if (name == u"-"_s) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(name);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        throw CommandError(
            BadArguments,
            u"Não foi possível ler a palavra passe do ficheiro '%1': %2."_s.arg(name, file.errorString()));
    // The line break that ends the line goes with the other blanks the login trims.
    return QString::fromUtf8(file.readLine());
}

const QString StandardOutput = u"-"_s;

// The rows of a streamed result held at a time in each of its batches.
constexpr int StreamBatchRows = 16384;
// The chart's image, as a report mailed on shows it.
constexpr QSize ChartImageSize(1200, 700);

// Fails before the query runs, rather than after a long one, when the file cannot be made.
void checkWritable(const QString &fileName)
{
    if (fileName == StandardOutput)
        return;
    const auto refuse = [&](const QString &reason) {
        return CommandError(OutputFailed,
                            u"Não é possível escrever o ficheiro '%1': %2."_s.arg(fileName, reason));
    };
    // Only a regular file is replaced: a folder, a device, a FIFO or a socket (or a link to
    // one) is left as it is.
    QString target;
    try {
        target = base::OutputFile::checkTarget(fileName);
    } catch (const base::OutputFileError &error) {
        throw refuse(error.reason());
    }
    const QFileInfo info(target);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        throw refuse(u"a pasta %1 não existe"_s.arg(folder.filePath()));
    if (!folder.isWritable() || (info.exists() && !info.isWritable()))
        throw refuse(u"não há permissão para o escrever"_s);
}

class ExportRun
{
public:
    ExportRun(const ExportArguments &arguments, QTextStream &errors)
        : m_arguments(arguments)
        , m_errors(errors)
    { }

    void run()
    {
        checkWritable(m_arguments.out);
        const QString password = cripto::trimmedCredential(passwordOf(m_arguments));
        connect();
        logIn(password);
        chooseCompany();
        const OpenedQuery query = openQuery();
        const QString paramsText = prepare(query.sql);
        try {
            writeOutput(query, paramsText);
        } catch (const std::bad_alloc &) {
            // The rows fit, the grid or the file's writing over them did not.
            throw db::ResultTooLarge(m_database.dbQuery.isActive() ? m_database.dbQuery.recordCount() : 0);
        }
    }

private:
    void connect()
    {
        app::CommandLine values {m_arguments.dbPath, m_arguments.dbUser, m_arguments.dbPassword};
        cripto::setDecodeFailureReporter([this](const QString &text, const QString &caption) {
            m_errors << caption << u": "_s << text << Qt::endl;
        });
        const auto forgetReporter = qScopeGuard([] { cripto::setDecodeFailureReporter({}); });
        try {
            app::completeFromConfiguration(values);
        } catch (const cripto::InvalidBase64 &) {
            throw CommandError(DatabaseUnavailable,
                               u"A configuração da ligação à base de dados (DatabasePath, DatabaseUser ou "
                               u"DatabasePass) não é um valor codificado válido."_s);
        }
        if (values.dbPath.isEmpty() || values.userName.isEmpty() || values.password.isEmpty())
            throw CommandError(DatabaseUnavailable,
                               u"Faltam o caminho, o utilizador ou a palavra passe da base de dados: indique "
                               u"-dbpath, -uname e -upass, ou guarde-os na configuração do programa."_s);

        // Nobody is there to answer a question: a lost connection ends the command, and every
        // database error comes back as itself.
        m_database.dbConnection.onConnectionLost = [] {
            return db::Connection::LostAction::CloseConnection;
        };
        m_database.dbConnection.onError = nullptr;
        m_database.IgnoreDbVersion = m_arguments.ignoreDbVersion;
        // The connection's checks tell of a failure in message boxes; they are taken down
        // instead of shown, for standard error.
        const ui::MessageScript messages;
        if (!m_database.ConnectDatabase(m_database.dbConnection, values.dbPath, values.userName,
                                        values.password, QString()))
            throw CommandError(DatabaseUnavailable, messagesText(messages.shown()));
        // The Firebird client takes SIGTERM and SIGINT over at the first attach and only shuts
        // its connections down, even in the middle of a query: a command told to stop ends at
        // once instead, as it would without the client.
        for (const int signalNumber : {SIGTERM, SIGINT})
            std::signal(signalNumber, SIG_DFL);
    }

    void logIn(const QString &password)
    {
        const QString userName = cripto::upperUserName(cripto::trimmedCredential(m_arguments.user));
        if (userName.isEmpty() || password.isEmpty())
            throw CommandError(LoginRefused,
                               u"O nome de utilizador e a palavra passe não podem ser vazios."_s);
        switch (auth::checkLogin(m_database.dbConnection, userName, password)) {
        case auth::LoginCheck::WrongCredentials:
            throw CommandError(LoginRefused, u"Nome de utilizador ou palavra passe inválido!"_s);
        case auth::LoginCheck::DisabledAccount:
            throw CommandError(AccountDisabled,
                               u"Esta conta de utilizador não está activa! Para mais "
                               u"informações contacte o supervisor do VLQ."_s);
        case auth::LoginCheck::Accepted:
            break;
        }
    }

    // The company and location asked for, or those of the explorer's last login, else the
    // first, as the login window preselects them.
    void chooseCompany()
    {
        db::Dataset &firmas = m_database.dbFirmas;
        firmas.open();
        if (firmas.isEmpty())
            throw CommandError(UnknownCompany, u"A base de dados não tem nenhuma firma."_s);
        firmas.first();
        if (!m_arguments.firma) {
            if (!firmas.locate(u"FIRMA;LOCAL"_s,
                               {ReadConfigInteger(QString(), u"LastFirma"_s, 0),
                                ReadConfigInteger(QString(), u"LastLocal"_s, 0)}))
                firmas.first();
            return;
        }
        if (firmas.locate(u"FIRMA;LOCAL"_s, {*m_arguments.firma, *m_arguments.local}))
            return;
        QStringList known;
        for (firmas.first(); !firmas.eof(); firmas.next())
            known.append(u"  --firma %1 --local %2  %3"_s.arg(
                firmas.asText(u"FIRMA"_s), firmas.asText(u"LOCAL"_s), firmas.asText(u"NOME"_s)));
        throw CommandError(
            UnknownCompany,
            u"Não existe o local %1 da firma %2. Os que existem são:\n%3"_s.arg(
                QString::number(*m_arguments.local), QString::number(*m_arguments.firma), known.join(u'\n')));
    }

    OpenedQuery openQuery()
    {
        switch (m_arguments.source) {
        case QuerySource::File:
            return openFile();
        case QuerySource::Saved:
            return openSaved();
        case QuerySource::Sql:
            break;
        }
        // Typed into a fresh editor: no name and no layout.
        return {QString(), m_arguments.query, QByteArray()};
    }

    OpenedQuery openFile()
    {
        try {
            const library::QueryFileContents contents = library::readQueryFile(m_arguments.query);
            return {contents.title, QString(contents.sql).replace(u'\n', lineBreakText(contents.lineBreak)),
                    contents.layout};
        } catch (const library::QueryFileError &error) {
            throw CommandError(QueryUnavailable, error.message());
        }
    }

    // By ID when the text is a number that names a record, otherwise by description.
    OpenedQuery openSaved()
    {
        db::Connection &connection = m_database.dbConnection;
        if (!library::SavedQueries::tableExists(connection))
            throw CommandError(QueryUnavailable,
                               u"A base de dados não tem a tabela SQL01 das consultas guardadas."_s);
        db::Transaction transaction(&connection);
        library::SavedQueries saved(connection, transaction);
        const QString &wanted = m_arguments.query;
        std::optional<library::SavedQuery> found;
        bool isNumber = false;
        const qint64 id = wanted.trimmed().toLongLong(&isNumber);
        if (isNumber)
            found = saved.byId(id);
        if (!found) {
            const QList<library::SavedQuery> named = saved.byDescription(wanted);
            if (named.size() > 1) {
                QStringList ids;
                for (const library::SavedQuery &query : named)
                    ids.append(QString::number(query.id));
                throw CommandError(QueryUnavailable,
                                   u"Há %1 consultas guardadas com a descrição '%2': indique uma pelo número "
                                   u"(%3)."_s.arg(QString::number(named.size()), wanted, ids.join(u", "_s)));
            }
            if (!named.isEmpty())
                found = named.first();
        }
        transaction.commit();
        if (!found)
            throw CommandError(QueryUnavailable, u"Não existe a consulta guardada '%1'."_s.arg(wanted));
        if (!found->sql)
            throw CommandError(QueryUnavailable, u"A consulta guardada '%1' não tem SQL."_s.arg(wanted));
        return {found->description, *found->sql, found->layout.value_or(QByteArray())};
    }

    // Prepares the query with its parameters, as the explorer's execution does; returns the
    // summary of the parameters' values.
    QString prepare(const QString &sql)
    {
        db::Dataset &query = m_database.dbQuery;
        query.setSelectSql(sql);
        try {
            query.prepare();
        } catch (const db::DatabaseError &error) {
            throw CommandError(QueryFailed,
                               u"Erro do servidor ao preparar a consulta:\n"_s + error.message());
        } catch (const base::Error &error) {
            throw CommandError(QueryUnavailable, error.message());
        }
        return assignParameters(query, m_database.dbFirmas, m_arguments.params);
    }

    // Runs the query's execution and fetch, which `work` starts, with their failures told as
    // the explorer's execution tells them.
    template<typename Work> void execute(Work work)
    {
        try {
            work();
        } catch (const db::ParameterError &error) {
            throw CommandError(BadParameters, error.message());
        } catch (const db::DatabaseError &error) {
            throw CommandError(QueryFailed,
                               error.isReadOnlyRefusal()
                                   ? session::Session::executionErrorText(error)
                                   : u"Erro do servidor ao executar a consulta:\n"_s + error.message());
        }
    }

    // The explorer's results grid over the query's rows as they are now, arranged as it
    // arranges it after a run. Its view's name is part of the column names that stored layouts
    // hold.
    std::unique_ptr<grid::Grid> arrangedGrid(const OpenedQuery &query)
    {
        auto gridResults = std::make_unique<grid::Grid>();
        gridResults->setObjectName(u"gridResults"_s);
        gridResults->setFont(ui::Fonts::window());
        grid::GridView *view = gridResults->tableView();
        view->setObjectName(u"gridResultsDBTableView1"_s);
        view->setDataSource(std::make_shared<DatasetSource>(&m_database.dbQuery));
        view->createColumnsFromSource();
        if (!query.layout.isEmpty()) {
            QByteArray bytes = query.layout;
            QBuffer layout(&bytes);
            layout.open(QIODevice::ReadOnly);
            try {
                m_layoutNote = view->restoreLayout(layout);
            } catch (const grid::LayoutError &error) {
                throw CommandError(BadLayout,
                                   u"O esquema da grelha guardado com a consulta não pode ser lido: "_s
                                       + error.message());
            }
        }
        if (view->groupingColumnCount() > 0)
            view->fullExpand();
        return gridResults;
    }

    // What the explorer's export and print read: the view's rows in its header's order and
    // visibility.
    static grid::GridData viewData(const grid::Grid &gridResults)
    {
        const grid::GridView *view = gridResults.tableView();
        grid::GridData data = view->gridModel()->gridData();
        data.setColumns(view->columns());
        return data;
    }

    void writeOutput(const OpenedQuery &query, const QString &paramsText)
    {
        output::ReportSettings settings;
        settings.caption = query.name;
        settings.companyName = m_database.dbFirmas.asText(u"NOME"_s);
        settings.levelCaption = query.name + u' ' + paramsText;
        if (m_arguments.scalePercent) {
            settings.scaleMode = output::ScaleMode::Percentage;
            settings.percent = *m_arguments.scalePercent;
        } else if (m_arguments.fitPages) {
            settings.scaleMode = output::ScaleMode::FitToPages;
            std::tie(settings.pagesWide, settings.pagesTall) = *m_arguments.fitPages;
        }
        const output::ExportOptions options {query.name};
        if (m_arguments.format == OutputFormat::Png || m_arguments.format == OutputFormat::Svg) {
            execute([this] { m_database.dbQuery.open(); });
            writeChart(*arrangedGrid(query), query.name);
            return;
        }
        // The layout, read before any row, tells whether the rows must be held (to be sorted,
        // grouped or paginated) or can be written as they arrive.
        if (m_arguments.format != OutputFormat::Pdf && output::canStream(viewData(*arrangedGrid(query)))) {
            writeStreamed(query, options);
            return;
        }
        execute([this] { m_database.dbQuery.open(); });
        const std::unique_ptr<grid::Grid> gridResults = arrangedGrid(query);
        const grid::GridData data = viewData(*gridResults);
        // As the explorer prints it: a chart shown with the grid on a page before the rows.
        output::ReportRenderer::PagePainter chartPage;
        if (gridResults->tableView()->chartSettings().visible) {
            chartPage = chart::chartPainter(
                chart::buildSeries(data, gridResults->tableView()->chartSettings()), ChartImageSize);
        }
        if (m_arguments.out == StandardOutput) {
            writeStandardOutput(data, settings, options, chartPage);
            return;
        }
        const QString &fileName = m_arguments.out;
        try {
            if (m_arguments.format == OutputFormat::Pdf) {
                output::ReportRenderer renderer(data, settings);
                renderer.setLeadingPage(chartPage);
                output::printToPdf(renderer, fileName);
            } else {
                output::exportGrid(data, exportFormat(), fileName, options);
            }
        } catch (const output::ExportError &error) {
            throw outputFailed(error.message());
        } catch (const output::ReportError &error) {
            throw outputFailed(error.message());
        }
    }

    // Each batch of rows is written while the next is fetched, and let go: memory does not
    // grow with the rows. The grid is arranged over the first batch, as over the held rows,
    // whose first rows size its columns.
    void writeStreamed(const OpenedQuery &query, const output::ExportOptions &options)
    {
        const bool toStandardOutput = m_arguments.out == StandardOutput;
        const std::unique_ptr<base::OutputFile> standardOutput
            = toStandardOutput ? base::OutputFile::standardOutput() : nullptr;
        std::unique_ptr<grid::Grid> gridResults;
        grid::GridData layout;
        std::optional<output::ExportStream> stream;
        const auto start = [&] {
            gridResults = arrangedGrid(query);
            layout = viewData(*gridResults);
            if (toStandardOutput)
                stream.emplace(layout, exportFormat(), standardOutput->device(), options);
            else
                stream.emplace(layout, exportFormat(), m_arguments.out, options);
        };
        // The fetch's thread must not close the connection, and the dataset with it, under the
        // rows being written: a lost connection still ends the command, as its error.
        db::Connection &connection = m_database.dbConnection;
        const auto closeOnLoss
            = std::exchange(connection.onConnectionLost, [] { return db::Connection::LostAction::Ignore; });
        const auto restore = qScopeGuard([&] { connection.onConnectionLost = closeOnLoss; });
        try {
            execute([&] {
                db::streamRows(m_database.dbQuery, StreamBatchRows, [&] {
                    if (!stream)
                        start();
                    stream->write(*layout.source());
                });
            });
            if (!stream)
                start();
            stream->finish();
            if (standardOutput)
                standardOutput->commit();
        } catch (const output::ExportError &error) {
            if (!toStandardOutput)
                throw outputFailed(error.message());
            throw standardOutputFailed(standardOutput->failed() ? standardOutput->failure() + u'.'
                                                                : error.message());
        } catch (const base::OutputFileError &error) {
            throw standardOutputFailed(error.reason() + u'.');
        }
    }

    // The chart the query was saved with; without one, bars of the row count of the first
    // level's groups, or of the first column's values when the result is not grouped.
    void writeChart(const grid::Grid &gridResults, const QString &title)
    {
        grid::GridData data = viewData(gridResults);
        grid::ChartSettings settings = gridResults.tableView()->chartSettings();
        if (settings == grid::ChartSettings()) {
            settings.kind = grid::ChartKind::Bars;
            data.setGroupSummaries(grid::Summaries());
        }
        // The first shown column that can group (a blob cannot).
        for (const int index : data.columns().visualOrder()) {
            if (!data.grouping().empty())
                break;
            if (data.columns().at(index).visible)
                data.setGrouping({index});
        }
        if (data.grouping().empty())
            throw outputFailed(u"nenhuma coluna do resultado agrupa os registos para o gráfico."_s);
        const chart::ChartSeries series = chart::buildSeries(data, settings);
        for (const QString &note : {m_layoutNote, series.note}) {
            if (!note.isEmpty())
                m_errors << u"Aviso: "_s << note << Qt::endl;
        }
        const chart::ImageFormat format
            = m_arguments.format == OutputFormat::Png ? chart::ImageFormat::Png : chart::ImageFormat::Svg;
        if (m_arguments.out == StandardOutput) {
            const std::unique_ptr<base::OutputFile> out = base::OutputFile::standardOutput();
            try {
                chart::writeChartImage(series, ChartImageSize, format, title, out->device());
                out->commit();
            } catch (const base::OutputFileError &error) {
                throw standardOutputFailed(error.reason() + u'.');
            } catch (const base::Error &error) {
                throw standardOutputFailed(out->failed() ? out->failure() + u'.' : error.message());
            }
            return;
        }
        try {
            chart::saveChartImage(series, ChartImageSize, format, title, m_arguments.out);
        } catch (const base::OutputFileError &error) {
            throw outputFailed(error.reason());
        } catch (const base::Error &error) {
            throw outputFailed(error.message());
        }
    }

    static CommandError standardOutputFailed(const QString &reason)
    {
        return CommandError(OutputFailed, u"Não foi possível escrever na saída padrão: %1"_s.arg(reason));
    }

    // Streamed as it is made, for a pipe: no temporary file, and nothing to take back once
    // written. A write that fails (a closed pipe, a full device) ends the command.
    void writeStandardOutput(const grid::GridData &data, const output::ReportSettings &settings,
                             const output::ExportOptions &options,
                             const output::ReportRenderer::PagePainter &chartPage)
    {
        const std::unique_ptr<base::OutputFile> out = base::OutputFile::standardOutput();
        try {
            if (m_arguments.format == OutputFormat::Pdf) {
                output::ReportRenderer renderer(data, settings);
                renderer.setLeadingPage(chartPage);
                output::writePdf(renderer, out->device());
            } else {
                output::exportGrid(data, exportFormat(), out->device(), options);
            }
            out->commit();
        } catch (const output::ExportError &error) {
            // The writer's words say less than the system's.
            throw standardOutputFailed(out->failed() ? out->failure() + u'.' : error.message());
        } catch (const base::OutputFileError &error) {
            throw standardOutputFailed(error.reason() + u'.');
        }
    }

    CommandError outputFailed(const QString &reason) const
    {
        // A report's message parts its lines as a message box does.
        return CommandError(OutputFailed,
                            u"Não foi possível escrever o ficheiro '%1': %2"_s.arg(
                                m_arguments.out, QString(reason).replace(u'\r', u'\n')));
    }

    output::ExportFormat exportFormat() const
    {
        switch (m_arguments.format) {
        case OutputFormat::Html:
            return output::ExportFormat::Html;
        case OutputFormat::Xml:
            return output::ExportFormat::Xml;
        case OutputFormat::Xls:
            return output::ExportFormat::Xls;
        case OutputFormat::Xlsx:
            return output::ExportFormat::Xlsx;
        case OutputFormat::Csv:
        case OutputFormat::Pdf:
        case OutputFormat::Png:
        case OutputFormat::Svg:
            break;
        }
        return output::ExportFormat::Csv;
    }

    const ExportArguments &m_arguments;
    QTextStream &m_errors;
    QString m_layoutNote; // what the stored layout left out
    session::Session m_database;
};

} // namespace

int runExportCommand(const QStringList &arguments, QTextStream &out, QTextStream &errors)
{
    try {
        const ExportArguments parsed = parseArguments(arguments);
        if (parsed.help) {
            out << usageText();
            out.flush();
            return Success;
        }
        ui::Fonts::load();
        ExportRun(parsed, errors).run();
        return Success;
    } catch (const CommandError &error) {
        errors << error.message() << Qt::endl;
        return error.code();
    } catch (const db::ResultTooLarge &error) {
        errors << error.message() << Qt::endl;
        return ResultTooLarge;
    } catch (const db::DatabaseError &error) {
        errors << u"Erro da base de dados:\n"_s << error.message() << Qt::endl;
        return DatabaseUnavailable;
    } catch (const std::exception &error) {
        errors << u"Erro inesperado: "_s << QString::fromLocal8Bit(error.what()) << Qt::endl;
        return UnexpectedError;
    }
}

} // namespace exportcli
