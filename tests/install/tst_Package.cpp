// The installed program and its Debian package, made from this build tree: `cmake --install`
// into a temporary prefix and `cpack` into a temporary folder, then read back with the tools a
// desktop and dpkg use.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int exitCode = -1;
    QString output; // standard output and error together
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // No time limit of our own: ctest's timeout bounds a stuck tool.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return {-1, program + u" não terminou: "_s + process.errorString()};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

QString tool(const QString &name)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        qWarning("%s is missing: scripts/setup installs it", qPrintable(name));
    return path;
}

// The architecture dpkg installs packages for on this machine.
QString architecture()
{
    return run(u"dpkg"_s, {u"--print-architecture"_s}).output.trimmed();
}

// The "[Desktop Entry]" group of a desktop file, key by key.
QMap<QString, QString> desktopEntry(const QString &path)
{
    QFile file(path);
    QMap<QString, QString> entry;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    bool inGroup = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            inGroup = line == u"[Desktop Entry]"_s;
        else if (const qsizetype equals = line.indexOf(u'='); inGroup && equals > 0)
            entry.insert(line.left(equals), line.mid(equals + 1));
    }
    return entry;
}

// The package names of a control field such as Depends, alternatives included.
QStringList packageNames(const QString &field)
{
    QStringList names;
    for (const QString &alternatives : field.split(u',', Qt::SkipEmptyParts)) {
        for (const QString &relation : alternatives.split(u'|'))
            names << relation.trimmed().section(u' ', 0, 0).section(u':', 0, 0);
    }
    return names;
}

} // namespace

class tst_Package : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void installedCommandRuns();
    void desktopEntryFields_data();
    void desktopEntryFields();
    void desktopEntryOpensTheExplorer();
    void packageFileName();
    void packageControl_data();
    void packageControl();
    void packageRelations_data();
    void packageRelations();
    void packageContents_data();
    void packageContents();
    void manualPageDocumentsHelp_data();
    void manualPageDocumentsHelp();
    void explorerManualPage();
    void lintianFindsNothing();

private:
    static void addInstalledFiles();
    QString controlField(const QString &name) const;

    QTemporaryDir m_dir;
    QString m_prefix;
    QString m_package;
    QString m_control; // the control file's fields, as dpkg-deb --field prints them
    QString m_contents; // one line per file: mode, owner, size, date, time, path
};

void tst_Package::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_prefix = m_dir.filePath(u"prefix"_s);
    const Run install = run(QStringLiteral(VLQ2_CMAKE_COMMAND),
                            {u"--install"_s, QStringLiteral(VLQ2_BUILD_DIR), u"--prefix"_s, m_prefix});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));

    // -B sends the package and CPack's staging tree to the temporary folder: the build tree
    // is left as it was.
    const QString packageDir = m_dir.filePath(u"package"_s);
    const Run pack
        = run(QStringLiteral(VLQ2_CPACK_COMMAND),
              {u"--config"_s, QStringLiteral(VLQ2_BUILD_DIR "/CPackConfig.cmake"), u"-B"_s, packageDir});
    QVERIFY2(pack.exitCode == 0, qPrintable(pack.output));
    const QStringList debs = QDir(packageDir).entryList({u"*.deb"_s}, QDir::Files);
    QVERIFY2(debs.size() == 1, qPrintable(pack.output));
    m_package = QDir(packageDir).filePath(debs.first());

    const QString dpkgDeb = tool(u"dpkg-deb"_s);
    QVERIFY(!dpkgDeb.isEmpty());
    QVERIFY(!tool(u"desktop-file-validate"_s).isEmpty());
    const Run control = run(dpkgDeb, {u"--field"_s, m_package});
    QVERIFY2(control.exitCode == 0, qPrintable(control.output));
    m_control = control.output;
    const Run contents = run(dpkgDeb, {u"--contents"_s, m_package});
    QVERIFY2(contents.exitCode == 0, qPrintable(contents.output));
    m_contents = contents.output;
}

void tst_Package::addInstalledFiles()
{
    QTest::addColumn<QString>("path"); // below the prefix
    QTest::addColumn<int>("iconSize"); // 0: not an icon

    QTest::newRow("explorer") << u"bin/vlq2"_s << 0;
    QTest::newRow("administration command") << u"bin/vlq2-admin"_s << 0;
    QTest::newRow("export command") << u"bin/vlq2-export"_s << 0;
    QTest::newRow("menu entry") << u"share/applications/vlq2.desktop"_s << 0;
    for (const char *program : {"vlq2", "vlq2-export", "vlq2-admin"})
        QTest::addRow("manual page %s", program)
            << u"share/man/man1/%1.1.gz"_s.arg(QLatin1String(program)) << 0;
    QTest::newRow("copyright") << u"share/doc/vlq2/copyright"_s << 0;
    QTest::newRow("changelog") << u"share/doc/vlq2/changelog.Debian.gz"_s << 0;
    for (const int size : {16, 32, 48, 64, 96})
        QTest::addRow("icon %dx%d", size, size)
            << u"share/icons/hicolor/%1x%1/apps/vlq2.png"_s.arg(size) << size;
}

void tst_Package::installedFiles_data()
{
    addInstalledFiles();
}

void tst_Package::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(int, iconSize);

    const QFileInfo file(QDir(m_prefix).filePath(path));
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    if (path.startsWith(u"bin/"_s))
        QVERIFY(file.isExecutable());
    if (iconSize > 0) {
        const QImage icon(file.filePath());
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.size(), QSize(iconSize, iconSize));
    }
}

// The installed executables carry nothing of the build tree they came from.
void tst_Package::installedCommandRuns()
{
    const Run help = run(QDir(m_prefix).filePath(u"bin/vlq2-export"_s), {u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.output.contains(u"--format"_s), qPrintable(help.output));
}

void tst_Package::desktopEntryFields_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("name") << u"Name"_s << u"VLQ2 - Explorador de dados"_s;
    QTest::newRow("type") << u"Type"_s << u"Application"_s;
    QTest::newRow("categories") << u"Categories"_s << u"Office;Database;"_s;
    QTest::newRow("no terminal") << u"Terminal"_s << u"false"_s;
}

void tst_Package::desktopEntryFields()
{
    QFETCH(QString, key);
    QFETCH(QString, value);

    const auto entry = desktopEntry(QDir(m_prefix).filePath(u"share/applications/vlq2.desktop"_s));
    QCOMPARE(entry.value(key), value);
}

void tst_Package::desktopEntryOpensTheExplorer()
{
    const QString path = QDir(m_prefix).filePath(u"share/applications/vlq2.desktop"_s);
    const Run validate = run(tool(u"desktop-file-validate"_s), {path});
    QCOMPARE(validate.exitCode, 0);
    QVERIFY2(validate.output.trimmed().isEmpty(), qPrintable(validate.output));

    const auto entry = desktopEntry(path);
    QVERIFY(!entry.value(u"Comment"_s).isEmpty());
    // The menu finds the program on PATH and the icon in the hicolor theme, by name.
    QCOMPARE(entry.value(u"Exec"_s).section(u' ', 0, 0), u"vlq2"_s);
    QVERIFY(QFileInfo(QDir(m_prefix).filePath(u"bin/vlq2"_s)).isExecutable());
    QVERIFY(QFileInfo::exists(
        QDir(m_prefix).filePath(u"share/icons/hicolor/48x48/apps/%1.png"_s.arg(entry.value(u"Icon"_s)))));
}

QString tst_Package::controlField(const QString &name) const
{
    // A field runs from "Name: " to the next line that does not start with a blank.
    const QRegularExpression field(u"^%1: (.*?)(?=\\n\\S|\\s*\\z)"_s.arg(QRegularExpression::escape(name)),
                                   QRegularExpression::MultilineOption
                                       | QRegularExpression::DotMatchesEverythingOption);
    return field.match(m_control).captured(1).trimmed();
}

void tst_Package::packageFileName()
{
    QCOMPARE(QFileInfo(m_package).fileName(),
             u"vlq2_%1_%2.deb"_s.arg(QStringLiteral(VLQ2_DEBIAN_VERSION), architecture()));
}

void tst_Package::packageControl_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pattern");

    QTest::newRow("package") << u"Package"_s << u"^vlq2$"_s;
    // The program's version and the Debian revision of its packaging.
    QTest::newRow("version") << u"Version"_s
                             << u"^%1-[0-9]+$"_s.arg(
                                    QRegularExpression::escape(QStringLiteral(VLQ2_VERSION)));
    QTest::newRow("architecture") << u"Architecture"_s << u"^%1$"_s.arg(architecture());
    QTest::newRow("section") << u"Section"_s << u"^database$"_s;
    QTest::newRow("maintainer") << u"Maintainer"_s << u"^.+ <.+@.+>$"_s;
    // The summary once, then the Portuguese text indented below it, accents intact.
    QTest::newRow("description") << u"Description"_s
                                 << u"^Explorador de dados [^\n]+\n Programa de escritório .*facturação"_s;
}

void tst_Package::packageControl()
{
    QFETCH(QString, field);
    QFETCH(QString, pattern);

    const QString value = controlField(field);
    QVERIFY2(
        QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(value).hasMatch(),
        qPrintable(field + u": "_s + value));
}

void tst_Package::packageRelations_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("package");

    QTest::newRow("Qt 6 core") << u"Depends"_s << u"libqt6core6"_s;
    QTest::newRow("Qt 6 gui") << u"Depends"_s << u"libqt6gui6"_s;
    QTest::newRow("Qt 6 widgets") << u"Depends"_s << u"libqt6widgets6"_s;
    QTest::newRow("Qt 6 print support") << u"Depends"_s << u"libqt6printsupport6"_s;
    QTest::newRow("QScintilla") << u"Depends"_s << u"libqscintilla2-qt6-15"_s;
    QTest::newRow("Firebird client") << u"Depends"_s << u"libfbclient2"_s;
    QTest::newRow("embedded engine") << u"Recommends"_s << u"firebird3.0-server-core"_s;
    QTest::newRow("window font") << u"Recommends"_s << u"fonts-wine"_s;
    QTest::newRow("editor font") << u"Recommends"_s << u"fonts-liberation2"_s;
    QTest::newRow("Qt 6 sql") << u"Depends"_s << u"libqt6sql6"_s;
    QTest::newRow("history driver") << u"Recommends"_s << u"libqt6sql6-sqlite"_s;
}

void tst_Package::packageRelations()
{
    QFETCH(QString, field);
    QFETCH(QString, package);

    const QString value = controlField(field);
    QVERIFY2(packageNames(value).contains(package), qPrintable(field + u": "_s + value));
}

void tst_Package::packageContents_data()
{
    addInstalledFiles();
}

void tst_Package::packageContents()
{
    QFETCH(QString, path);

    const QString wanted = u"./usr/"_s + path;
    QString mode;
    for (const QString &line : m_contents.split(u'\n')) {
        if (line.endsWith(u' ' + wanted))
            mode = line.section(u' ', 0, 0);
    }
    QVERIFY2(!mode.isEmpty(), qPrintable(wanted + u" is not in the package:\n"_s + m_contents));
    QCOMPARE(mode.left(4), path.startsWith(u"bin/"_s) ? u"-rwx"_s : u"-rw-"_s);
}

// What "man" shows of an installed manual page: plain text, lines not hyphenated, blanks
// collapsed, so that a phrase reads the same wherever the page breaks its lines.
static QString manualPageText(const QString &page)
{
    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    environment.insert(u"MANWIDTH"_s, u"100"_s);
    man.setProcessEnvironment(environment);
    man.start(tool(u"man"_s), {u"--no-hyphenation"_s, u"--no-justification"_s, u"-l"_s, page});
    if (!man.waitForFinished(-1) || man.exitCode() != 0)
        return {};
    QString text = QString::fromUtf8(man.readAllStandardOutput());
    text.remove(QRegularExpression(u".\\x08"_s)); // overstrike of bold and underlined letters
    text.replace(QChar(0x2010), u'-').replace(QChar(0x2212), u'-');
    return text.simplified();
}

void tst_Package::manualPageDocumentsHelp_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("export command") << u"vlq2-export"_s;
    QTest::newRow("administration command") << u"vlq2-admin"_s;
}

// Every option that "--help" lists, and every exit status with its meaning, are in the page.
void tst_Package::manualPageDocumentsHelp()
{
    QFETCH(QString, program);

    const Run help = run(QDir(m_prefix).filePath(u"bin/"_s + program), {u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    const QString page = manualPageText(QDir(m_prefix).filePath(u"share/man/man1/%1.1.gz"_s.arg(program)));
    QVERIFY2(page.startsWith(u"%1(1)"_s.arg(program)), qPrintable(page.left(200)));

    static const QRegularExpression option(u"(?:^|[\\s\\[(|])(--?[a-z][a-z-]*)"_s);
    QStringList options;
    for (auto match = option.globalMatch(help.output); match.hasNext();) {
        const QString name = match.next().captured(1);
        if (!options.contains(name))
            options.append(name);
    }
    QVERIFY2(options.size() > 5, qPrintable(help.output));
    for (const QString &name : std::as_const(options))
        QVERIFY2(page.contains(
                     QRegularExpression(u"(?<![\\w-])%1(?![\\w-])"_s.arg(QRegularExpression::escape(name)))),
                 qPrintable(program + u": "_s + name + u" is not in the manual page"_s));

    const QString exitCodes = help.output.section(u"Códigos de saída:"_s, 1);
    QVERIFY2(!exitCodes.isEmpty(), qPrintable(help.output));
    static const QRegularExpression exitLine(u"^\\s+(\\d+)\\s+(.+)$"_s, QRegularExpression::MultilineOption);
    int count = 0;
    for (auto match = exitLine.globalMatch(exitCodes); match.hasNext(); ++count) {
        const auto line = match.next();
        const QString entry = line.captured(1) + u' ' + line.captured(2).simplified();
        QVERIFY2(page.contains(entry),
                 qPrintable(program + u": exit status \""_s + entry + u"\" is not in the manual page"_s));
    }
    QVERIFY(count > 0);
}

// The explorer has no "--help": its page names its four options and the settings files.
void tst_Package::explorerManualPage()
{
    const QString page = manualPageText(QDir(m_prefix).filePath(u"share/man/man1/vlq2.1.gz"_s));
    QVERIFY2(page.startsWith(u"vlq2(1)"_s), qPrintable(page.left(200)));
    for (const QString &text : {u"-dbpath CAMINHO"_s, u"-uname UTILIZADOR_BD"_s, u"-upass SENHA_BD"_s,
                                u"-ignoredbver"_s, u"/etc/vlq2/vlq2.conf"_s, u"vlq2-admin configure"_s})
        QVERIFY2(page.contains(text), qPrintable(text));
}

// Debian's own check of the package: no error, no warning, and none of the notes it gives at
// its most pedantic level (packaging/lintian-overrides says why some do not apply).
void tst_Package::lintianFindsNothing()
{
    QProcess lintian;
    lintian.start(
        tool(u"lintian"_s),
        {u"--display-info"_s, u"--pedantic"_s, u"--fail-on"_s, u"error,warning,info,pedantic"_s, m_package});
    QVERIFY(lintian.waitForFinished(-1));
    const QString output = QString::fromUtf8(lintian.readAllStandardOutput());
    QString errors = QString::fromUtf8(lintian.readAllStandardError());
    // Its one remark when run by root, as CI runs, is about itself, not the package.
    errors.remove(u"running with root privileges is not recommended!\n"_s);
    QVERIFY2(lintian.exitCode() == 0 && output.isEmpty() && errors.isEmpty(), qPrintable(output + errors));
}

QTEST_GUILESS_MAIN(tst_Package)
#include "tst_Package.moc"
