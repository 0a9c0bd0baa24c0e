#pragma once

#include "base/Error.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

class QIODevice;

namespace base {

// Why a file could not be written. message() is a whole sentence for the user; reason() is
// the part after the file's name ("é uma pasta, não um ficheiro", the system's words for a
// full disk), for the writers that keep a sentence of their own around it.
class OutputFileError : public Error
{
public:
    enum class Kind {
        NotAFile, // the name is a folder, a device, a FIFO or a socket (or a link to one): refused
        CannotCreate, // the temporary file could not be made (no folder, no permission)
        CannotWrite, // a write, the flush or the replacement failed
    };

    OutputFileError(Kind kind, const QString &fileName, const QString &reason, const QString &message,
                    bool folder = false);

    Kind kind() const { return m_kind; }
    const QString &fileName() const { return m_fileName; }
    const QString &reason() const { return m_reason; }
    // NotAFile: what the name is, or leads to, is a folder.
    bool isFolder() const { return m_folder; }

private:
    Kind m_kind;
    QString m_fileName;
    QString m_reason;
    bool m_folder;
};

// The one way the program writes a file of its own (exports, PDF reports, query files, filter
// files, settings, the window state), or streams one to standard output.
//
// A file name may only be a regular file, which is replaced, or a name nothing has yet, which
// is created. A symbolic link is followed to what it leads to, which is replaced while the link
// stays. A folder, a device, a FIFO or a socket, named or led to, is refused before anything is
// written and left as it is (OutputFileError, NotAFile).
//
// The bytes go to a temporary file beside the file being replaced and take its place at
// commit(). Every write is checked: a write that stops short (a full disk) is carried on until
// the system gives its reason, and after the first failure the device takes no more bytes.
// commit() flushes, checks that the temporary file holds every byte written, syncs it to the
// disk and renames it over the file; any failure throws (CannotWrite), removes the temporary
// file and leaves the earlier file whole. An object destroyed, or cancel()led, before commit()
// leaves no trace.
//
// Standard output (standardOutput()) is written straight through, with no temporary file;
// commit() flushes it and reports the first failed write (a closed pipe, a full device).
class OutputFile
{
public:
    // Checks the target and opens the temporary file beside it. Throws OutputFileError.
    explicit OutputFile(const QString &fileName);
    static std::unique_ptr<OutputFile> standardOutput();
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // What is written goes here. A write takes every byte or fails (-1); after a failure every
    // write fails.
    QIODevice &device();
    // Writes to device(); a failure is kept for commit() to report.
    void write(QByteArrayView bytes);

    // The name as given, or "-" for standard output.
    const QString &fileName() const;
    // The file that is replaced: the name with its symbolic links followed; empty for
    // standard output.
    const QString &targetPath() const;
    bool isStandardOutput() const;
    // True once a write failed; failure() tells why (in the system's words).
    bool failed() const;
    QString failure() const;

    // Puts the file in place (see above). Throws OutputFileError.
    void commit();
    // Drops what was written: the earlier file stays as it was.
    void cancel();

    // The file a name leads to when it may be written (the name itself, or where its links
    // lead); throws OutputFileError (NotAFile) when it may not. A name that does not exist, or
    // whose folder does not exist, passes: creating it is what tells.
    static QString checkTarget(const QString &fileName);

private:
    struct StandardOutput
    {
    };
    explicit OutputFile(StandardOutput);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace base
