/*
 * Implements configure, which writes the encoded connection settings and a fresh key to a settings
 * file, and show-config, which reports where each setting comes from. configure parses and checks
 * its options, looks up the group, reads the password and checks every value before it loads the
 * target file. Only then does it encode the three values under a new random key, save the file
 * under a restrictive mask and, for a machine-wide file, set its group and mode 0640. show-config
 * points the configuration at the default or given files, lists them in reading order with their
 * state, then prints each known setting with its value and source.
 */
#include "admin/SettingsCommands.h"
#include "admin/AdminCommand.h"
#include "auth/cripto.h"
#include "base/Cp1252.h"
#include "base/IniFile.h"
#include "base/unVLQ2Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>

#include <optional>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace admincli {
namespace {

const QString BaseSection = u"VLQ2"_s;
// The preferences section name starts with BaseSection, and showConfig relies on that when it
// derives section suffixes.
const QString PreferencesSection = u"VLQ2\\Preferences"_s;
// These three names, together with ConfigKey, are what counts as existing connection settings when
// deciding whether --force is needed.
const QStringList ConnectionSettings {u"DatabasePath"_s, u"DatabaseUser"_s, u"DatabasePass"_s};

int fail(QTextStream &err, ExitCode code, const QString &message)
{
    err << message << Qt::endl;
    return code;
}

bool isWindows1252(const QString &text)
{
    return cp1252::decode(cp1252::encode(text)) == text;
}

// Holds the parsed configure options. An empty systemFile means the default machine-wide file, and
// an unset group leaves group 0 in configure.
struct ConfigureArguments
{
    QString database;
    QString user;
    std::optional<QString> passwordFile;
    bool passwordStdin = false;
    bool perUser = false; // --user
    bool system = false; // --system, which is also what neither says
    std::optional<QString> group;
    bool force = false;
    QString systemFile;
};

// Every option once; a value option takes the next argument whatever it is.
std::optional<ConfigureArguments> parseConfigure(const QStringList &args)
{
    ConfigureArguments parsed;
    QStringList seen;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &option = args[i];
        // Only option words are recorded in seen, never the values taken by ++i, so a repeated
        // option fails but a value may equal an option name.
        if (seen.contains(option))
            return std::nullopt;
        seen.append(option);
        const bool takesValue = option == "--database"_L1 || option == "--db-user"_L1
            || option == "--db-password-file"_L1 || option == "--group"_L1 || option == "--system-file"_L1;
        // A value option cannot be the last argument.
        if (takesValue && i + 1 >= args.size())
            return std::nullopt;
        if (option == "--database"_L1)
            parsed.database = args[++i];
        else if (option == "--db-user"_L1)
            parsed.user = args[++i];
        else if (option == "--db-password-file"_L1)
            parsed.passwordFile = args[++i];
        else if (option == "--group"_L1)
            parsed.group = args[++i];
        else if (option == "--system-file"_L1)
            parsed.systemFile = args[++i];
        else if (option == "--db-password-stdin"_L1)
            parsed.passwordStdin = true;
        else if (option == "--system"_L1)
            parsed.system = true;
        else if (option == "--user"_L1)
            parsed.perUser = true;
        else if (option == "--force"_L1)
            parsed.force = true;
        else
            return std::nullopt;
    }
    // Exactly one password source is allowed: --db-password-file or --db-password-stdin, never
    // both and never neither.
    const bool oneSource = parsed.passwordFile.has_value() != parsed.passwordStdin;
    const bool systemOptions = parsed.group || !parsed.systemFile.isEmpty();
    // --database and --db-user are required and must not be empty. --user cannot be combined with
    // --system, --group or --system-file.
    if (parsed.database.isEmpty() || parsed.user.isEmpty() || !oneSource
        || (parsed.perUser && (parsed.system || systemOptions)))
        return std::nullopt;
    return parsed;
}

// The first line of the password file or of standard input, without its line break, as
// vlq2-export reads its password file.
std::optional<QString> readPassword(const ConfigureArguments &args, QIODevice &input, QTextStream &err)
{
    QByteArray line;
    if (args.passwordStdin) {
        line = input.readLine();
    } else {
        QFile file(*args.passwordFile);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(err, BadValue,
                 u"Não foi possível ler o ficheiro da palavra passe %1: %2"_s.arg(*args.passwordFile,
                                                                                  file.errorString()));
            return std::nullopt;
        }
        line = file.readLine();
    }
    // Every trailing CR and LF is removed, so "secret\r\n" becomes "secret".
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // Both an empty first line and empty input are refused. The message is written here, so
    // configure returns BadValue without writing a second one.
    if (line.isEmpty()) {
        fail(err, BadValue, u"A palavra passe da base de dados está vazia."_s);
        return std::nullopt;
    }
    return QString::fromUtf8(line);
}

// --user picks the default per-user file. Otherwise --system-file is used when given, and the
// default machine-wide file when not.
QString targetFile(const ConfigureArguments &args)
{
    const vlq2::ConfigLocations locations = vlq2::defaultConfigLocations();
    if (args.perUser)
        return locations.userFile;
    return args.systemFile.isEmpty() ? locations.systemFile : args.systemFile;
}

// Any one of the three connection settings in the base section, or a ConfigKey in the preferences
// section, counts as existing.
bool hasConnectionSettings(const vlq2::IniFile &ini)
{
    for (const QString &name : ConnectionSettings) {
        if (ini.value(BaseSection, name))
            return true;
    }
    return ini.value(PreferencesSection, u"ConfigKey"_s).has_value();
}

// The folder of a machine-wide file is made readable by all, so that the group can reach the
// file; the file's own mode keeps everybody else out.
bool makeFolder(const QString &file, bool system)
{
    // A folder that already exists is left with its permissions as they are. Only a newly made
    // folder of a machine-wide file gets mode 0755, and only the last folder of the path receives
    // it.
    const QString folder = QFileInfo(file).absolutePath();
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    return !system
        || QFile::setPermissions(folder,
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                     | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

// The text of an encoded setting as the explorer decodes it, or why it cannot be decoded.
QString decoded(const QString &stored)
{
    // The key is read from the locations showConfig has set. On any failure a readable reason is
    // returned in place of the value, so the listing continues.
    const QByteArray key = cripto::configKey();
    if (key.isEmpty())
        return u"ilegível (falta a chave ConfigKey)"_s;
    try {
        return cp1252::decode(cripto::decodeBytes(stored.toLatin1(), key));
    } catch (const cripto::InvalidBase64 &) {
        return u"ilegível (não é um texto Base64)"_s;
    } catch (const cripto::CipherFormatError &) {
        return u"ilegível (Impossível executar o procedimento de decriptação dos dados.)"_s;
    }
}

} // namespace

// Every check, from the options through to --force, happens before anything is written. A refusal
// therefore leaves the target file as it was.
int configure(const QStringList &arguments, QIODevice &input, QTextStream &out, QTextStream &err)
{
    const std::optional<ConfigureArguments> args = parseConfigure(arguments);
    if (!args)
        return fail(err, BadArguments, usageText());
    // Everything that is not --user is treated as the machine-wide case, with or without --system.
    const bool system = !args->perUser;

    // When no --group is given, group stays 0, the root group named in the usage text.
    gid_t group = 0;
    if (system && args->group) {
        // The group is looked up before the password is read or any file is touched.
        const struct group *entry = getgrnam(args->group->toLocal8Bit().constData());
        if (!entry)
            return fail(err, BadValue, u"O grupo %1 não existe."_s.arg(*args->group));
        group = entry->gr_gid;
    }
    const std::optional<QString> password = readPassword(*args, input, err);
    if (!password)
        return BadValue;
    // All three values are encoded from Windows-1252 below, so each must survive that code page
    // unchanged.
    for (const QString &value : {args->database, args->user, *password}) {
        if (!isWindows1252(value))
            return fail(err, BadValue,
                        u"O caminho, o utilizador ou a palavra passe têm caracteres que não existem em "
                        "Windows-1252."_s);
    }

    const QString file = targetFile(*args);
    vlq2::IniFile ini(file);
    // The file is loaded first, so the check sees what is already stored in it.
    if (hasConnectionSettings(ini) && !args->force)
        return fail(
            err, SettingsExist,
            u"O ficheiro %1 já tem definições de ligação; para as substituir indique --force."_s.arg(file));

    // Each run makes a new 16-byte key, and all three settings are encoded again under it. Its hex
    // form is 32 digits, matching what the key parser requires.
    QByteArray key(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(key.begin(), key.end());
    // Applies the same transformation as encode-setting, but with the new key.
    const auto encoded = [&key](const QString &text) {
        return QString::fromLatin1(cripto::encodeBytes(cp1252::encode(text), key));
    };
    ini.setValue(BaseSection, u"DatabasePath"_s, encoded(args->database));
    ini.setValue(BaseSection, u"DatabaseUser"_s, encoded(args->user));
    ini.setValue(BaseSection, u"DatabasePass"_s, encoded(*password));
    ini.setValue(PreferencesSection, u"ConfigKey"_s, QString::fromLatin1(key.toHex().toUpper()));

    const QString cannotWrite = u"Não foi possível escrever as definições em %1."_s.arg(file);
    // The folder must exist before the file can be saved into it.
    if (!makeFolder(file, system))
        return fail(err, CannotWrite, cannotWrite);
    // Nobody but the owner may read the file until it has its group: the new file is made
    // under this mask, and an existing one keeps its mode through the replacement.
    if (QFileInfo::exists(file) && ::chmod(QFile::encodeName(file).constData(), S_IRUSR | S_IWUSR) != 0)
        return fail(err, CannotWrite, cannotWrite);
    // Mask 077 makes a newly created file 0600. The old mask is restored whether or not the save
    // succeeded.
    const mode_t oldMask = ::umask(S_IRWXG | S_IRWXO);
    const bool saved = ini.save();
    ::umask(oldMask);
    if (!saved)
        return fail(err, CannotWrite, cannotWrite);
    const QByteArray path = QFile::encodeName(file);
    // chown with uid -1 keeps the owner and changes only the group, and then the mode becomes
    // 0640. A per-user file stays at 0600. A failure here leaves the settings already written,
    // which the message says.
    if (system) {
        if (::chown(path.constData(), uid_t(-1), group) != 0
            || ::chmod(path.constData(), S_IRUSR | S_IWUSR | S_IRGRP) != 0)
            return fail(err, CannotWrite,
                        u"As definições foram escritas em %1, mas não foi possível dar-lhe o grupo %2 e o "
                        "modo 0640."_s.arg(file, args->group.value_or(u"root"_s)));
    }
    out << u"Definições de ligação escritas em %1."_s.arg(file) << Qt::endl;
    // This is only a warning on err, and the exit status stays Success.
    if (UseIniFile())
        err << u"Atenção: existe %1, e enquanto existir o programa lê só esse ficheiro."_s.arg(
            vlq2::iniFilePath())
            << Qt::endl;
    return Success;
}

// The only accepted arguments are none at all or exactly "--system-file FILE". The locations are
// set before any of the configuration reads below.
int showConfig(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    vlq2::ConfigLocations locations = vlq2::defaultConfigLocations();
    if (arguments.size() == 2 && arguments[0] == "--system-file"_L1)
        locations.systemFile = arguments[1];
    else if (!arguments.isEmpty())
        return fail(err, BadArguments, usageText());
    vlq2::setConfigLocations(locations);

    out << u"Ficheiros de definições, pela ordem em que são lidos:"_s << Qt::endl;
    for (const QString &file : vlq2::configReadFiles()) {
        const QFileInfo info(file);
        // A file is reported as unreadable if either the readability check or an actual open
        // fails. A file that can be read gets no note.
        const QString state = !info.exists()                               ? u"não existe"_s
            : !info.isReadable() || !QFile(file).open(QIODevice::ReadOnly) ? u"sem permissão de leitura"_s
                                                                           : QString();
        out << u"  "_s << file << (state.isEmpty() ? QString() : u" ("_s + state + u')') << Qt::endl;
    }

    // Plain values are printed as stored, Encoded ones are decoded with ConfigKey, and Secret ones
    // are only reported as set or not set.
    struct Setting
    {
        QString section;
        QString name;
        enum { Plain, Encoded, Secret } kind;
    };
    const QList<Setting> settings {
        {BaseSection, u"DatabasePath"_s, Setting::Encoded},
        {BaseSection, u"DatabaseUser"_s, Setting::Encoded},
        {BaseSection, u"DatabasePass"_s, Setting::Secret},
        {PreferencesSection, u"ConfigKey"_s, Setting::Secret},
        {BaseSection, u"LastUser"_s, Setting::Plain},
        {BaseSection, u"LastFirma"_s, Setting::Plain},
        {BaseSection, u"LastLocal"_s, Setting::Plain},
        {PreferencesSection, u"ShowLastUser"_s, Setting::Plain},
    };
    out << u"Definições:"_s << Qt::endl;
    for (const Setting &setting : settings) {
        // The suffix is the section name with BaseSection's length cut off: "VLQ2" gives "", and
        // "VLQ2\\Preferences" gives "\\Preferences".
        const QString suffix = setting.section.mid(BaseSection.size());
        // An empty source means no file defines the setting. Otherwise the source is printed in
        // brackets after the value.
        const QString source = vlq2::configSource(suffix, setting.name);
        QString shown;
        if (source.isEmpty()) {
            shown = u"não definida"_s;
        } else if (setting.kind == Setting::Secret) {
            shown = u"definida"_s;
        } else {
            const QString stored = ReadConfigString(suffix, setting.name, QString());
            if (setting.kind == Setting::Plain) {
                shown = stored;
            } else {
                shown = decoded(stored);
            }
        }
        out << u"  "_s << setting.name << u" = "_s << shown;
        if (!source.isEmpty())
            out << u"  ["_s << source << u']';
        out << Qt::endl;
    }
    return Success;
}

} // namespace admincli
