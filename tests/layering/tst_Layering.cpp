/*
 * Checks the program's library layering from its build files. librariesOf reads every
 * vlq2_add_library declaration under the source root into Library records, which initTestCase
 * stores once for all tests. linkClosure follows links transitively, ownerOf maps a file path to
 * the library that owns it, and filesOf lists a library's own files. includesAgainstLinks and
 * widgetTies build on these and return one text line per fault, so an empty list is a pass. The
 * tests look for link cycles, includes that reach unlinked libraries, widget ties in widget-free
 * libraries and the database layer's exact links, and faultsAreFound reruns the checks on a small
 * tree with a planted fault.
 */
#include "support/DemoDatabase.h"
#include "support/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One library of the tree as its folder's CMakeLists.txt declares it.
struct Library
{
    // The name given as the declaration's first argument, used as the key in every lookup.
    QString target;
    QString folder; // relative to the source root
    // File names as written after SOURCES, split on whitespace; ownerOf compares them with bare
    // names such as Low.cpp.
    QStringList sources;
    // Everything after LIBS: both libraries of the tree and outside targets such as Qt6::Core.
    QStringList links;
};

// Folders that hold no library of the program.
const QStringList NotLibraries {u"tests"_s, u"bench"_s,   u"fuzz"_s, u"packaging"_s,
                                u"demo"_s,  u"scripts"_s, u"cmake"_s};

// What a library without widgets must not link, directly or through another library.
const QStringList WidgetTargets {u"Qt6::Widgets"_s, u"Qt6::PrintSupport"_s, u"QScintilla::QScintilla"_s};

QString readText(const QString &path)
{
    return QString::fromUtf8(testsupport::readFile(path));
}

QList<Library> librariesOf(const QString &root)
{
    // Matches only declarations that list SOURCES before LIBS, with no closing parenthesis inside
    // either list; the lazy source group stops at the whitespace before LIBS. For
    // "vlq2_add_library(low SOURCES Low.cpp LIBS Qt6::Core)" the captures are low, Low.cpp and
    // Qt6::Core.
    static const QRegularExpression declaration(
        u"vlq2_add_library\\(\\s*(\\w+)\\s+SOURCES\\s+([^)]*?)\\s+LIBS\\s+([^)]*)\\)"_s);
    QList<Library> libraries;
    QDirIterator it(root, {u"CMakeLists.txt"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString folder = QDir(root).relativeFilePath(QFileInfo(path).path());
        // Skips the root's own CMakeLists.txt, folders whose path starts with build, and every
        // folder whose first path component is in NotLibraries, so a declaration under tests/
        // never counts.
        if (folder == u"."_s || folder.startsWith(u"build"_s)
            || NotLibraries.contains(folder.section(u'/', 0, 0)))
            continue;
        // globalMatch lets one CMakeLists.txt declare several libraries, all of which share the
        // same folder.
        auto matches = declaration.globalMatch(readText(path));
        while (matches.hasNext()) {
            const auto match = matches.next();
            // SkipEmptyParts drops the empty pieces that leading whitespace would leave, such as
            // the newline after SOURCES.
            libraries.append({match.captured(1), folder,
                              match.captured(2).split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts),
                              match.captured(3).split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts)});
        }
    }
    return libraries;
}

// Every target a library links, directly or through the libraries it links.
QSet<QString> linkClosure(const QList<Library> &libraries, const QString &target)
{
    // seen is both the result and the visited set, so each target is expanded once and a cycle
    // still ends the loop. The start target enters seen only if some chain of links leads back to
    // it, which linksPointOneWay relies on.
    QSet<QString> seen;
    QStringList pending {target};
    while (!pending.isEmpty()) {
        const QString next = pending.takeLast();
        // Targets that no declaration names, such as Qt6::Core, match no library here and so add
        // nothing further.
        for (const Library &library : libraries) {
            if (library.target != next)
                continue;
            for (const QString &link : library.links) {
                if (!seen.contains(link)) {
                    seen.insert(link);
                    pending.append(link);
                }
            }
        }
    }
    return seen;
}

// The library a file of the tree belongs to: the one that compiles the source of that name
// in its folder, else the largest one declared there; empty outside every library.
QString ownerOf(const QList<Library> &libraries, const QString &file)
{
    // For "high/High.h" the folder is "high" and the source looked for is "High.cpp", so a header
    // goes with its same-named source; completeBaseName keeps every dot but the last.
    const QString folder = file.section(u'/', 0, -2);
    const QString source = QFileInfo(file).completeBaseName() + u".cpp"_s;
    const Library *largest = nullptr;
    for (const Library &library : libraries) {
        if (library.folder != folder)
            continue;
        if (library.sources.contains(source))
            return library.target;
        // The strict comparison keeps the first library declared when two have the same number of
        // sources.
        if (!largest || library.sources.size() > largest->sources.size())
            largest = &library;
    }
    return largest ? largest->target : QString();
}

// Lists only the .h and .cpp files directly in the library's folder, not in its subfolders, and
// keeps the ones ownerOf gives to this library, so a folder that declares two libraries splits its
// files between them.
QStringList filesOf(const QString &root, const QList<Library> &libraries, const Library &library)
{
    QStringList files;
    const QDir folder(root + u'/' + library.folder);
    for (const QString &name : folder.entryList({u"*.h"_s, u"*.cpp"_s}, QDir::Files)) {
        const QString relative = library.folder + u'/' + name;
        if (ownerOf(libraries, relative) == library.target)
            files.append(relative);
    }
    return files;
}

QStringList includesOf(const QString &path, bool quoted)
{
    // MultilineOption lets ^ match at each line start. Preprocessor conditions are not evaluated,
    // so an include inside #if 0 is still listed.
    static const QRegularExpression quotedInclude(u"^\\s*#\\s*include\\s*\"([^\"]+)\""_s,
                                                  QRegularExpression::MultilineOption);
    static const QRegularExpression angleInclude(u"^\\s*#\\s*include\\s*<([^>]+)>"_s,
                                                 QRegularExpression::MultilineOption);
    QStringList includes;
    // quoted selects "..." includes, which name files of the tree relative to the root; otherwise
    // <...> includes are taken, which widgetTies compares with Qt header names.
    auto matches = (quoted ? quotedInclude : angleInclude).globalMatch(readText(path));
    while (matches.hasNext())
        includes.append(matches.next().captured(1));
    return includes;
}

// The includes of a library's files that reach a library it does not link.
QStringList includesAgainstLinks(const QString &root, const QList<Library> &libraries, const Library &library)
{
    // A library may include its own headers and those of any library it reaches through links,
    // directly or through other libraries.
    const QSet<QString> reachable = linkClosure(libraries, library.target);
    QStringList faults;
    for (const QString &file : filesOf(root, libraries, library)) {
        for (const QString &include : includesOf(root + u'/' + file, true)) {
            const QString owner = ownerOf(libraries, include);
            // An empty owner means the include names no file of a declared library, and it is not
            // checked.
            if (!owner.isEmpty() && owner != library.target && !reachable.contains(owner))
                faults.append(u"%1 includes %2 (%3)"_s.arg(file, include, owner));
        }
    }
    return faults;
}

// The headers of the Qt modules that are widgets, as this machine's Qt installs them.
QSet<QString> widgetHeaders()
{
    QSet<QString> headers;
    // The header set comes from the Qt that runs the test, so it follows that installation's
    // module folders.
    const QString qtHeaders = QLibraryInfo::path(QLibraryInfo::HeadersPath);
    for (const QString &module : {u"QtWidgets"_s, u"QtPrintSupport"_s}) {
        for (const QString &name : QDir(qtHeaders + u'/' + module).entryList(QDir::Files)) {
            // Both the bare and the module-prefixed names are stored, so <QWidget> and
            // <QtWidgets/QWidget> both match.
            headers.insert(name);
            headers.insert(module + u'/' + name);
        }
    }
    return headers;
}

// What ties a library to widgets: a linked target, or an include of a widget header.
QStringList widgetTies(const QString &root, const QList<Library> &libraries, const Library &library)
{
    QStringList ties;
    // A widget target reached through any linked library counts, not only a direct link.
    for (const QString &link : linkClosure(libraries, library.target)) {
        if (WidgetTargets.contains(link))
            ties.append(u"links %1"_s.arg(link));
    }
    const QSet<QString> widgets = widgetHeaders();
    for (const QString &file : filesOf(root, libraries, library)) {
        for (const QString &include : includesOf(root + u'/' + file, false)) {
            // Qsci/ headers are matched by prefix because they do not sit in the Qt module folders
            // read above.
            if (widgets.contains(include) || include.startsWith(u"Qsci/"_s))
                ties.append(u"%1 includes <%2>"_s.arg(file, include));
        }
    }
    return ties;
}

// Returns a pointer into the list, or null when no library has that target; the pointer stays
// valid only while the list is unchanged.
const Library *find(const QList<Library> &libraries, const QString &target)
{
    for (const Library &library : libraries) {
        if (library.target == target)
            return &library;
    }
    return nullptr;
}

} // namespace

class tst_Layering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void linksPointOneWay();
    void includesFollowLinks_data();
    void includesFollowLinks();
    void withoutWidgets_data();
    void withoutWidgets();
    void databaseLayerLinks();
    void faultsAreFound_data();
    void faultsAreFound();

private:
    // The source root and the declarations, filled once by initTestCase and read by every test and
    // data function.
    QString m_root;
    QList<Library> m_libraries;
};

void tst_Layering::initTestCase()
{
    m_root = testsupport::sourceDir();
    m_libraries = librariesOf(m_root);
    // Without these two libraries the data functions would make no rows, and the per-library tests
    // would pass on nothing.
    QVERIFY2(find(m_libraries, u"vlq2db"_s) && find(m_libraries, u"vlq2workspace"_s),
             "the libraries' declarations were not found");
    // An empty widget header set would let every withoutWidgets row pass, so its contents are
    // checked once up front.
    QVERIFY(widgetHeaders().contains(u"QWidget"_s));
}

void tst_Layering::linksPointOneWay()
{
    // A library whose link closure contains itself lies on a cycle.
    for (const Library &library : std::as_const(m_libraries))
        QVERIFY2(!linkClosure(m_libraries, library.target).contains(library.target),
                 qPrintable(library.target + u" links itself through a cycle"_s));
}

void tst_Layering::includesFollowLinks_data()
{
    QTest::addColumn<QString>("target");
    for (const Library &library : std::as_const(m_libraries))
        QTest::newRow(qPrintable(library.target)) << library.target;
}

void tst_Layering::includesFollowLinks()
{
    QFETCH(QString, target);
    // Each row's target comes from m_libraries, so find cannot return null here.
    const QStringList faults = includesAgainstLinks(m_root, m_libraries, *find(m_libraries, target));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
}

void tst_Layering::withoutWidgets_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("base") << u"vlq2base"_s;
    QTest::newRow("database layer") << u"vlq2db"_s;
    QTest::newRow("grid engine") << u"vlq2gridcore"_s;
    QTest::newRow("chart series") << u"vlq2chartcore"_s;
    QTest::newRow("query files") << u"vlq2queryfile"_s;
    QTest::newRow("export engine") << u"vlq2outputcore"_s;
}

void tst_Layering::withoutWidgets()
{
    QFETCH(QString, target);
    const Library *library = find(m_libraries, target);
    // A renamed or removed target fails here instead of being dereferenced.
    QVERIFY(library);
    const QStringList ties = widgetTies(m_root, m_libraries, *library);
    QVERIFY2(ties.isEmpty(), qPrintable(ties.join(u"\n"_s)));
}

void tst_Layering::databaseLayerLinks()
{
    const Library *db = find(m_libraries, u"vlq2db"_s);
    QVERIFY(db);
    // Sorted so that the comparison ignores the order in which the links are declared.
    QStringList links = db->links;
    links.sort();
    QCOMPARE(links, (QStringList {u"Firebird::fbclient"_s, u"Qt6::Core"_s, u"vlq2base"_s}));
}

// The checks above, on a small tree with one fault planted, so that a check that could never
// fail does not pass unnoticed.
void tst_Layering::faultsAreFound_data()
{
    QTest::addColumn<QString>("lowSource");
    QTest::addColumn<QString>("lowLinks");
    QTest::addColumn<QString>("expected");

    // Low.cpp includes its own header and a Qt header that is not a widget header, so every check
    // must find nothing.
    QTest::newRow("sound") << u"#include \"low/Low.h\"\n#include <QString>\n"_s << u"Qt6::Core"_s
                           << QString();
    // low links only Qt6::Core, yet it includes a header that ownerOf gives to high.
    QTest::newRow("lower includes higher")
        << u"#include \"high/High.h\"\n"_s << u"Qt6::Core"_s << u"low/Low.cpp includes high/High.h (high)"_s;
    QTest::newRow("widget header") << u"#include <QWidget>\n"_s << u"Qt6::Core"_s
                                   << u"low/Low.cpp includes <QWidget>"_s;
    // An empty source leaves the linked target as the only tie.
    QTest::newRow("widgets linked") << QString() << u"Qt6::Widgets"_s << u"links Qt6::Widgets"_s;
}

void tst_Layering::faultsAreFound()
{
    QFETCH(QString, lowSource);
    QFETCH(QString, lowLinks);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QDir(root.path()).mkpath(u"low"_s);
    QDir(root.path()).mkpath(u"high"_s);
    QVERIFY(testsupport::writeFile(
        root.filePath(u"low/CMakeLists.txt"_s),
        (u"vlq2_add_library(low\n    SOURCES Low.cpp\n    LIBS "_s + lowLinks + u")\n"_s).toUtf8()));
    // high links low, so High.cpp including low/Low.h is never a fault, and a sound tree gives an
    // empty list.
    QVERIFY(testsupport::writeFile(root.filePath(u"high/CMakeLists.txt"_s),
                                   "vlq2_add_library(high SOURCES High.cpp LIBS low Qt6::Core)\n"));
    QVERIFY(testsupport::writeFile(root.filePath(u"low/Low.h"_s), "#pragma once\n"));
    QVERIFY(testsupport::writeFile(root.filePath(u"low/Low.cpp"_s), lowSource.toUtf8()));
    QVERIFY(testsupport::writeFile(root.filePath(u"high/High.h"_s), "#pragma once\n"));
    QVERIFY(testsupport::writeFile(root.filePath(u"high/High.cpp"_s), "#include \"low/Low.h\"\n"));

    const QList<Library> libraries = librariesOf(root.path());
    // Two records show that the expression reads the multi-line and the single-line declaration
    // alike.
    QCOMPARE(libraries.size(), 2);
    // The three calls' faults are joined in this order: low's includes, high's includes, then
    // low's widget ties. Each row plants at most one fault, so at most one line is expected.
    QStringList found = includesAgainstLinks(root.path(), libraries, *find(libraries, u"low"_s))
        + includesAgainstLinks(root.path(), libraries, *find(libraries, u"high"_s))
        + widgetTies(root.path(), libraries, *find(libraries, u"low"_s));
    QCOMPARE(found.join(u'\n'), expected);
}

QTEST_GUILESS_MAIN(tst_Layering)

#include "tst_Layering.moc"
