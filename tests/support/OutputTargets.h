#pragma once

// The kinds of thing a name given to a writer may be, made in a test's folder, and a small
// file system that fills up: what tests of the program's writers (base::OutputFile and its
// users) are run against.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

enum class TargetKind {
    Missing, // no such name yet: created
    RegularFile, // replaced
    LinkToFile, // followed: the file is replaced, the link stays
    LinkToLink, // two links, the second relative: followed to the file
    DanglingLink, // a link to a name not taken: the file is made there, the link stays
    Folder, // refused, left as it is
    LinkToFolder,
    Fifo,
    LinkToFifo,
    Device, // a character device
    LinkToDevice,
    Socket,
};

// What is on the disk under a name, to compare before and after: the kind of thing, a link's
// text, a file's bytes, a device's numbers, a folder's entries.
inline QString stateOf(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("link to ") + QFileInfo(path).symLinkTarget();
    if (S_ISREG(status.st_mode)) {
        QFile file(path);
        return QStringLiteral("file ")
            + QString::fromLatin1((file.open(QIODevice::ReadOnly) ? file.readAll() : "?").toHex());
    }
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("folder ")
            + QDir(path)
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                  .join(u',');
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("fifo");
    if (S_ISSOCK(status.st_mode))
        return QStringLiteral("socket");
    if (S_ISCHR(status.st_mode))
        return QStringLiteral("character device %1,%2").arg(major(status.st_rdev)).arg(minor(status.st_rdev));
    return QStringLiteral("other");
}

// A name of one kind in a folder of the test's own.
struct OutputTarget
{
    QString name; // what the writer is given
    QString file; // where the written file is read back (through links), for those written
    QString link; // the link that must stay a link
    bool writable = false;
    QString refusal; // words the refusal holds
    QString skip; // why this kind cannot be made here

    // Everything in the test's folder (and the device), to compare after a refusal.
    QString state(const QTemporaryDir &dir) const
    {
        QStringList states;
        for (const QString &entry :
             QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            states << entry + u'=' + stateOf(dir.filePath(entry));
        if (!name.startsWith(dir.path()))
            states << name + u'=' + stateOf(name);
        return states.join(u'\n');
    }
};

inline QString targetKindName(TargetKind kind)
{
    switch (kind) {
    case TargetKind::Missing:
        return QStringLiteral("a name not taken");
    case TargetKind::RegularFile:
        return QStringLiteral("a regular file");
    case TargetKind::LinkToFile:
        return QStringLiteral("a link to a file");
    case TargetKind::LinkToLink:
        return QStringLiteral("a link to a relative link to a file");
    case TargetKind::DanglingLink:
        return QStringLiteral("a link to a name not taken");
    case TargetKind::Folder:
        return QStringLiteral("a folder");
    case TargetKind::LinkToFolder:
        return QStringLiteral("a link to a folder");
    case TargetKind::Fifo:
        return QStringLiteral("a FIFO");
    case TargetKind::LinkToFifo:
        return QStringLiteral("a link to a FIFO");
    case TargetKind::Device:
        return QStringLiteral("a character device");
    case TargetKind::LinkToDevice:
        return QStringLiteral("a link to a character device");
    case TargetKind::Socket:
        return QStringLiteral("a socket");
    }
    return {};
}

inline const QList<TargetKind> &allTargetKinds()
{
    static const QList<TargetKind> kinds {
        TargetKind::Missing,      TargetKind::RegularFile, TargetKind::LinkToFile,   TargetKind::LinkToLink,
        TargetKind::DanglingLink, TargetKind::Folder,      TargetKind::LinkToFolder, TargetKind::Fifo,
        TargetKind::LinkToFifo,   TargetKind::Device,      TargetKind::LinkToDevice, TargetKind::Socket};
    return kinds;
}

// A character device that writes nothing anywhere: the super-user makes a null device of
// the test's own at `path`, so that a writer that wrongly replaced it replaced nothing of the
// system's; anyone else is given /dev/null, which they could not replace.
inline QString makeDevice(const QString &path, QString &skip)
{
    if (::geteuid() != 0)
        return QStringLiteral("/dev/null");
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        skip = QStringLiteral("no device could be made: ") + QString::fromLocal8Bit(std::strerror(errno));
    return path;
}

inline QString makeFifo(const QString &path, QString &skip)
{
    if (::mkfifo(QFile::encodeName(path).constData(), 0666) != 0)
        skip = QStringLiteral("no FIFO could be made: ") + QString::fromLocal8Bit(std::strerror(errno));
    return path;
}

inline QString makeSocket(const QString &path, QString &skip)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof(address.sun_path)) {
        skip = QStringLiteral("the test's folder is too deep for a socket's name");
        return path;
    }
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket < 0 || ::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
        skip = QStringLiteral("no socket could be made: ") + QString::fromLocal8Bit(std::strerror(errno));
    if (socket >= 0)
        ::close(socket);
    return path;
}

// Makes the thing of that kind, named `name` in the folder (an earlier file holds `earlier`).
inline OutputTarget makeOutputTarget(const QTemporaryDir &dir, TargetKind kind, const QString &name,
                                     const QByteArray &earlier)
{
    OutputTarget target;
    target.name = dir.filePath(name);
    const auto writeEarlier = [&](const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(earlier) != earlier.size())
            target.skip = QStringLiteral("the earlier file could not be written");
    };
    const auto link = [&](const QString &to, const QString &from) {
        if (!QFile::link(to, from))
            target.skip = QStringLiteral("no symbolic link could be made");
    };
    switch (kind) {
    case TargetKind::Missing:
        target.file = target.name;
        target.writable = true;
        break;
    case TargetKind::RegularFile:
        writeEarlier(target.name);
        target.file = target.name;
        target.writable = true;
        break;
    case TargetKind::LinkToFile:
        QDir(dir.path()).mkdir(QStringLiteral("real"));
        target.file = dir.filePath(QStringLiteral("real/file"));
        writeEarlier(target.file);
        link(target.file, target.name);
        target.link = target.name;
        target.writable = true;
        break;
    case TargetKind::LinkToLink:
        QDir(dir.path()).mkdir(QStringLiteral("real"));
        target.file = dir.filePath(QStringLiteral("real/file"));
        writeEarlier(target.file);
        // Relative to the folder the second link is in.
        link(QStringLiteral("file"), dir.filePath(QStringLiteral("real/relative")));
        link(dir.filePath(QStringLiteral("real/relative")), target.name);
        target.link = target.name;
        target.writable = true;
        break;
    case TargetKind::DanglingLink:
        target.file = dir.filePath(QStringLiteral("still-missing"));
        link(target.file, target.name);
        target.link = target.name;
        target.writable = true;
        break;
    case TargetKind::Folder:
        QDir(dir.path()).mkdir(name);
        QDir(target.name).mkdir(QStringLiteral("inside"));
        target.refusal = QStringLiteral("é uma pasta");
        break;
    case TargetKind::LinkToFolder:
        QDir(dir.path()).mkdir(QStringLiteral("real"));
        link(dir.filePath(QStringLiteral("real")), target.name);
        target.refusal = QStringLiteral("que é uma pasta");
        break;
    case TargetKind::Fifo:
        makeFifo(target.name, target.skip);
        target.refusal = QStringLiteral("é um canal com nome (FIFO)");
        break;
    case TargetKind::LinkToFifo:
        link(makeFifo(dir.filePath(QStringLiteral("canal")), target.skip), target.name);
        target.refusal = QStringLiteral("que é um canal com nome (FIFO)");
        break;
    case TargetKind::Device:
        target.name = makeDevice(target.name, target.skip);
        target.refusal = QStringLiteral("é um dispositivo");
        break;
    case TargetKind::LinkToDevice:
        link(makeDevice(dir.filePath(QStringLiteral("dispositivo")), target.skip), target.name);
        target.refusal = QStringLiteral("que é um dispositivo");
        break;
    case TargetKind::Socket:
        makeSocket(target.name, target.skip);
        target.refusal = QStringLiteral("é um socket");
        break;
    }
    return target;
}

// The data rows of a test run once for each kind of target.
inline void addTargetKindRows()
{
    QTest::addColumn<TargetKind>("kind");
    for (TargetKind kind : allTargetKinds())
        QTest::newRow(qPrintable(targetKindName(kind))) << kind;
}

// A file system of `size` bytes (tmpfs) mounted on a folder of its own, for the cases of a full
// disk; only the super-user can mount one. skip() says why there is none.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &size = QStringLiteral("64k"))
    {
        if (!m_folder.isValid()) {
            m_skip = QStringLiteral("no temporary folder");
        } else if (::geteuid() != 0) {
            m_skip = QStringLiteral("only the super-user can mount the small file system a full disk needs");
        } else if (QProcess::execute(QStringLiteral("mount"),
                                     {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                      QStringLiteral("size=") + size, QStringLiteral("tmpfs"),
                                      m_folder.path()})
                   != 0) {
            m_skip = QStringLiteral("no small file system could be mounted (mount -t tmpfs failed)");
        } else {
            m_mounted = true;
        }
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_folder.path()});
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    const QString &skip() const { return m_skip; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // Takes all the room but `bytes` (to a page: less by up to one) with a file of its own
    // (named ".filler").
    bool leaveFree(qint64 bytes)
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray page(4096, 'x');
        while (free() - page.size() >= bytes) {
            if (filler.write(page) != page.size())
                return false;
        }
        return true;
    }

    qint64 free() const
    {
        struct statvfs status;
        if (::statvfs(QFile::encodeName(path()).constData(), &status) != 0)
            return -1;
        return qint64(status.f_bavail) * qint64(status.f_frsize);
    }

    // The names in the folder but the filler: what a failed write must not leave behind.
    QStringList entries() const
    {
        QStringList names = QDir(path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        names.removeAll(QStringLiteral(".filler"));
        return names;
    }

private:
    QTemporaryDir m_folder;
    QString m_skip;
    bool m_mounted = false;
};

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::TargetKind)
