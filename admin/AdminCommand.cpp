/*
 * Runs one vlq2-admin command, chosen by the first argument, and returns its exit status from
 * ExitCode. hash-password, encode-setting and decode-setting are handled here. configure and
 * show-config are passed on to the settings commands together with the remaining arguments. Every
 * failure goes through fail, which writes one message to err and returns the code. Badly formed
 * arguments always print the usage text on err with BadArguments.
 */
#include "admin/AdminCommand.h"
#include "admin/SettingsCommands.h"
#include "auth/cripto.h"
#include "base/Cp1252.h"
#include "base/unVLQ2Tools.h"

#include <QTextStream>

#include <optional>

using namespace Qt::StringLiterals;

namespace admincli {

// The same text serves as the --help output on out and as the error message for any arguments that
// do not parse.
QString usageText()
{
    return uR"(Utilização:
  vlq2-admin configure --database CAMINHO --db-user UTILIZADOR
                       (--db-password-file FICHEIRO | --db-password-stdin)
                       [--system [--group GRUPO] | --user] [--force] [--system-file FICHEIRO]
      escreve as definições de ligação (DatabasePath, DatabaseUser, DatabasePass) e a sua
      chave (ConfigKey) em /etc/vlq2/vlq2.conf (--system, por omissão: modo 0640, do grupo
      GRUPO, root por omissão) ou nas definições do utilizador (--user: modo 0600); só
      substitui definições que já existam com --force
  vlq2-admin show-config [--system-file FICHEIRO]
      mostra as definições em vigor e o ficheiro de onde vem cada uma (a palavra passe só
      como definida ou não definida)
  vlq2-admin hash-password UTILIZADOR SENHA
      escreve a forma guardada da senha (coluna PASS da tabela sup_0002)
  vlq2-admin encode-setting TEXTO [--key HEX]
      escreve a forma guardada de DatabasePath, DatabaseUser ou DatabasePass
  vlq2-admin decode-setting TEXTO [--key HEX]
      escreve o texto de uma forma guardada
  vlq2-admin --help
      mostra este texto

A chave (32 dígitos hexadecimais) é, sem --key, o valor ConfigKey da secção VLQ2\Preferences
das configurações do programa. --system-file FICHEIRO lê e escreve FICHEIRO no lugar de
/etc/vlq2/vlq2.conf (para testes, ou para preparar as definições de outro computador).

Códigos de saída:
  0   feito
  1   valor inválido (texto, chave, palavra passe ou grupo)
  2   opções inválidas
  3   o ficheiro já tem definições de ligação e não foi dado --force
  4   não foi possível escrever o ficheiro de definições ou dar-lhe o grupo
)"_s;
}

namespace {

// Writes the message and a line end, then returns the code, so a caller can stop with a single
// "return fail(...)".
int fail(QTextStream &err, ExitCode code, const QString &message)
{
    err << message << Qt::endl;
    return code;
}

bool isWindows1252(const QString &text)
{
    // A character with no place in Windows-1252 comes back changed from the encode-decode round
    // trip, so the text is refused instead of being stored altered.
    return cp1252::decode(cp1252::encode(text)) == text;
}

int hashPassword(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Exactly two arguments, the user and the password. Fewer or more give the usage text with
    // code 2.
    if (args.size() != 2)
        return fail(err, BadArguments, usageText());
    // The user name goes through trimmedCredential and then upperUserName, while the password only
    // goes through trimmedCredential. The check and the hash work on these forms, not on the raw
    // arguments.
    const QString user = cripto::upperUserName(cripto::trimmedCredential(args[0]));
    const QString password = cripto::trimmedCredential(args[1]);
    if (!isWindows1252(user) || !isWindows1252(password))
        return fail(err, BadValue,
                    u"O utilizador ou a senha têm caracteres que não existem em Windows-1252."_s);
    out << HashPassword(user, password) << Qt::endl;
    return Success;
}

struct SettingArguments
{
    QString text;
    std::optional<QString> keyHex;
};

// Accepts one text argument and at most one "--key HEX" pair, in either order. For example,
// ["abc", "--key", "K"] gives text "abc" with keyHex "K". A second text, a repeated --key, --key
// as the last argument, or no text at all gives nullopt. Any other word, even one starting with
// "--", is taken as the text.
std::optional<SettingArguments> parseSettingArguments(const QStringList &args)
{
    SettingArguments parsed;
    bool haveText = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == "--key"_L1) {
            if (i + 1 >= args.size() || parsed.keyHex)
                return std::nullopt;
            parsed.keyHex = args[++i];
        } else if (!haveText) {
            parsed.text = args[i];
            haveText = true;
        } else {
            return std::nullopt;
        }
    }
    if (!haveText)
        return std::nullopt;
    return parsed;
}

// encode picks the direction: true for encode-setting, false for decode-setting. The key comes
// from --key when given, otherwise from the ConfigKey setting. Every refusal returns BadValue.
int convertSetting(const QStringList &args, bool encode, QTextStream &out, QTextStream &err)
{
    const std::optional<SettingArguments> parsed = parseSettingArguments(args);
    if (!parsed)
        return fail(err, BadArguments, usageText());

    QByteArray key;
    if (parsed->keyHex) {
        // An empty result means parseKey did not accept the hex text.
        key = cripto::parseKey(*parsed->keyHex);
        if (key.isEmpty())
            return fail(err, BadValue, u"Chave inválida: são precisos 32 dígitos hexadecimais."_s);
    } else {
        // The locations are set first so that configKey reads the installed program's default
        // settings files.
        vlq2::setConfigLocations(vlq2::defaultConfigLocations());
        key = cripto::configKey();
        if (key.isEmpty())
            return fail(err, BadValue,
                        u"Falta a chave: o valor ConfigKey da secção VLQ2\\Preferences não existe ou não tem "
                        "32 dígitos hexadecimais. Indique-a com --key."_s);
    }

    if (encode) {
        if (!isWindows1252(parsed->text))
            return fail(err, BadValue, u"O texto tem caracteres que não existem em Windows-1252."_s);
        // The encoded bytes are printed as Latin-1 characters.
        out << QString::fromLatin1(cripto::encodeBytes(cp1252::encode(parsed->text), key)) << Qt::endl;
        return Success;
    }
    try {
        // The stored form is taken as UTF-8 bytes and decoded with the key, and the bytes that
        // result are read as Windows-1252. Only the two cripto exceptions are caught and turned
        // into BadValue messages.
        out << cp1252::decode(cripto::decodeBytes(parsed->text.toUtf8(), key)) << Qt::endl;
    } catch (const cripto::InvalidBase64 &) {
        return fail(err, BadValue, u"Valor inválido: não é um texto Base64."_s);
    } catch (const cripto::CipherFormatError &) {
        return fail(err, BadValue, u"Impossível executar o procedimento de decriptação dos dados."_s);
    }
    return Success;
}

} // namespace

int runAdminCommand(const QStringList &arguments, QIODevice &input, QTextStream &out, QTextStream &err)
{
    // With no arguments, value(0) is an empty string, which matches no command and ends in the
    // usage error.
    const QString command = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    if (command == "hash-password"_L1)
        return hashPassword(rest, out, err);
    if (command == "encode-setting"_L1)
        return convertSetting(rest, true, out, err);
    if (command == "decode-setting"_L1)
        return convertSetting(rest, false, out, err);
    if (command == "configure"_L1)
        return configure(rest, input, out, err);
    if (command == "show-config"_L1)
        return showConfig(rest, out, err);
    // --help is accepted only on its own, so "--help x" is a usage error. flush rather than endl
    // is used because the usage text already ends in a line break.
    if (command == "--help"_L1 && rest.isEmpty()) {
        out << usageText() << Qt::flush;
        return Success;
    }
    return fail(err, BadArguments, usageText());
}

} // namespace admincli
