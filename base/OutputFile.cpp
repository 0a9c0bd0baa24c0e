#include "base/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace base {

OutputFileError::OutputFileError(Kind kind, const QString &fileName, const QString &reason,
                                 const QString &message, bool folder)
    : Error(message)
    , m_kind(kind)
    , m_fileName(fileName)
    , m_reason(reason)
    , m_folder(folder)
{ }

namespace {

// More links in a row than the system itself follows.
constexpr int MaximumLinks = 40;

QString shown(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a thing that is not a regular file is, in words.
QString whatItIs(mode_t mode)
{
    if (S_ISDIR(mode))
        return u"é uma pasta, não um ficheiro"_s;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return u"é um dispositivo, não um ficheiro"_s;
    if (S_ISFIFO(mode))
        return u"é um canal com nome (FIFO), não um ficheiro"_s;
    if (S_ISSOCK(mode))
        return u"é um socket, não um ficheiro"_s;
    return u"não é um ficheiro comum"_s;
}

[[noreturn]] void refuse(const QString &fileName, const QString &reason, bool folder = false)
{
    throw OutputFileError(OutputFileError::Kind::NotAFile, fileName, reason,
                          u"Não é possível escrever em \"%1\": %2. Indique o nome de um ficheiro."_s.arg(
                              shown(fileName), reason),
                          folder);
}

// Where a symbolic link leads, as a path that can be opened from here.
QString linkTarget(const QString &link)
{
    const QByteArray native = QFile::encodeName(link);
    QByteArray target(4096, '\0');
    const ssize_t size = ::readlink(native.constData(), target.data(), size_t(target.size()));
    if (size < 0 || size >= target.size())
        return {};
    target.truncate(size);
    const QString path = QFile::decodeName(target);
    if (QDir::isAbsolutePath(path))
        return path;
    // Relative to the folder that holds the link; not cleaned, since ".." after a linked folder
    // is not the folder the name shows.
    return QFileInfo(link).path() + u'/' + path;
}

// The device every writer gets: the bytes gather in a buffer of its own and go to the
// (unbuffered) file in large writes, each carried through to its end or to the system's
// reason why not. The first failure sticks.
class CheckedDevice : public QIODevice
{
public:
    explicit CheckedDevice(QFileDevice &file)
        : m_file(file)
    {
        m_buffer.reserve(Capacity);
        QIODevice::open(QIODevice::WriteOnly);
    }

    bool failed() const { return !m_failure.isEmpty(); }
    const QString &failure() const { return m_failure; }
    qint64 written() const { return m_written; }

    // Writes what the buffer holds; false (and failed()) when it could not.
    bool drain()
    {
        if (failed())
            return false;
        qint64 done = 0;
        // A write that stops short (a full disk) gives no reason of its own: writing on from
        // where it stopped makes the system give it.
        while (done < m_buffer.size()) {
            const qint64 count = m_file.write(m_buffer.constData() + done, m_buffer.size() - done);
            if (count <= 0) {
                m_failure = m_file.errorString();
                if (m_failure.isEmpty())
                    m_failure = u"erro de escrita"_s;
                setErrorString(m_failure);
                m_buffer.clear();
                return false;
            }
            done += count;
        }
        m_buffer.clear();
        return true;
    }

    qint64 size() const override { return m_written; }
    // Only where the writing stands: the bytes go straight on.
    bool seek(qint64 position) override { return position == m_written && QIODevice::seek(position); }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 length) override
    {
        if (failed())
            return -1;
        if (m_buffer.size() + length > Capacity && !drain())
            return -1;
        m_buffer.append(data, length);
        m_written += length;
        if (m_buffer.size() >= Capacity && !drain())
            return -1;
        return length;
    }

private:
    static constexpr qsizetype Capacity = 64 * 1024;
    QFileDevice &m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
    QString m_failure;
};

} // namespace

struct OutputFile::Private
{
    QString fileName;
    QString target;
    std::unique_ptr<QFileDevice> file; // a QSaveFile, or a QFile on standard output
    std::unique_ptr<CheckedDevice> device;
    bool standardOutput = false;
    bool done = false;

    [[noreturn]] void failWrite(const QString &reason)
    {
        const QString where
            = standardOutput ? u"na saída padrão"_s : u"o ficheiro \"%1\""_s.arg(shown(fileName));
        throw OutputFileError(OutputFileError::Kind::CannotWrite, fileName, reason,
                              u"Não foi possível escrever %1: %2."_s.arg(where, reason));
    }
};

QString OutputFile::checkTarget(const QString &fileName)
{
    QString current = fileName;
    for (int links = 0;; ++links) {
        struct stat status;
        if (::lstat(QFile::encodeName(current).constData(), &status) != 0)
            return current; // nothing there (or nothing we may look at): opening tells
        if (S_ISREG(status.st_mode))
            return current;
        if (!S_ISLNK(status.st_mode)) {
            const bool folder = S_ISDIR(status.st_mode);
            if (links == 0)
                refuse(fileName, whatItIs(status.st_mode), folder);
            refuse(fileName,
                   u"é uma ligação para \"%1\", que %2"_s.arg(shown(current), whatItIs(status.st_mode)),
                   folder);
        }
        const QString next = linkTarget(current);
        if (links >= MaximumLinks || next.isEmpty())
            refuse(fileName, u"é uma ligação simbólica que não leva a um ficheiro"_s);
        current = next;
    }
}

OutputFile::OutputFile(const QString &fileName)
    : d(std::make_unique<Private>())
{
    d->fileName = fileName;
    if (fileName.isEmpty())
        throw OutputFileError(OutputFileError::Kind::CannotCreate, fileName, u"falta o nome do ficheiro"_s,
                              u"Não foi possível criar o ficheiro: falta o nome do ficheiro."_s);
    d->target = checkTarget(fileName);
    auto file = std::make_unique<QSaveFile>(d->target);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw OutputFileError(
            OutputFileError::Kind::CannotCreate, fileName, file->errorString(),
            u"Não foi possível criar o ficheiro \"%1\": %2."_s.arg(shown(fileName), file->errorString()));
    d->file = std::move(file);
    d->device = std::make_unique<CheckedDevice>(*d->file);
}

OutputFile::OutputFile(StandardOutput)
    : d(std::make_unique<Private>())
{
    d->fileName = u"-"_s;
    d->standardOutput = true;
    auto file = std::make_unique<QFile>();
    if (!file->open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::DontCloseHandle))
        throw OutputFileError(OutputFileError::Kind::CannotCreate, d->fileName, file->errorString(),
                              u"Não foi possível escrever na saída padrão: %1."_s.arg(file->errorString()));
    d->file = std::move(file);
    d->device = std::make_unique<CheckedDevice>(*d->file);
}

std::unique_ptr<OutputFile> OutputFile::standardOutput()
{
    return std::unique_ptr<OutputFile>(new OutputFile(StandardOutput()));
}

OutputFile::~OutputFile()
{
    cancel();
}

QIODevice &OutputFile::device()
{
    return *d->device;
}

void OutputFile::write(QByteArrayView bytes)
{
    d->device->write(bytes.data(), bytes.size());
}

const QString &OutputFile::fileName() const
{
    return d->fileName;
}

const QString &OutputFile::targetPath() const
{
    return d->target;
}

bool OutputFile::isStandardOutput() const
{
    return d->standardOutput;
}

bool OutputFile::failed() const
{
    return d->device && d->device->failed();
}

QString OutputFile::failure() const
{
    return d->device ? d->device->failure() : QString();
}

void OutputFile::commit()
{
    if (d->done)
        throw std::logic_error("OutputFile::commit after commit or cancel");
    CheckedDevice &device = *d->device;
    QFileDevice &file = *d->file;
    const auto failWrite = [&](const QString &reason) {
        cancel();
        d->failWrite(reason);
    };
    // The last bytes wait in the buffer: their write is checked here.
    if (!device.drain())
        failWrite(device.failure());
    if (isStandardOutput()) {
        d->done = true;
        device.close();
        return;
    }
    // What the temporary file holds must be every byte the writer gave.
    if (file.size() != device.written())
        failWrite(u"o ficheiro ficou incompleto"_s);
    // A disk that reports its failure only when the bytes are put on it (a network folder).
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        failWrite(systemReason(errno));
    // The target is looked at again: what took its place meanwhile is not replaced either.
    try {
        if (checkTarget(d->target) != d->target)
            refuse(d->fileName, u"mudou enquanto era escrito"_s);
    } catch (const OutputFileError &) {
        cancel();
        throw;
    }
    auto &saveFile = static_cast<QSaveFile &>(file);
    d->done = true;
    device.close();
    if (!saveFile.commit())
        d->failWrite(saveFile.errorString());
}

void OutputFile::cancel()
{
    if (d->done)
        return;
    d->done = true;
    if (d->device)
        d->device->close();
    if (!d->file)
        return;
    if (isStandardOutput()) {
        // What was made so far goes out: a pipe's reader takes it as far as it goes.
        d->device->drain();
        return;
    }
    // The temporary file goes with its object.
    static_cast<QSaveFile &>(*d->file).cancelWriting();
    d->file.reset();
}

} // namespace base
