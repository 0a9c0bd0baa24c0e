// vlq2-admin: makes the stored forms the product's other tools write, for the demo database,
// the installed settings file and the people who look after them.

#include "auth/cripto.h"
#include "base/Cp1252.h"
#include "base/unVLQ2Tools.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

enum ExitCode { Success = 0, BadValue = 1, BadArguments = 2 };

const auto Usage = uR"(Utilização:
  vlq2-admin hash-password UTILIZADOR SENHA
      escreve a forma guardada da senha (coluna PASS da tabela sup_0002)
  vlq2-admin encode-setting TEXTO [--key HEX]
      escreve a forma guardada de DatabasePath, DatabaseUser ou DatabasePass
  vlq2-admin decode-setting TEXTO [--key HEX]
      escreve o texto de uma forma guardada
A chave (32 dígitos hexadecimais) é, sem --key, o valor ConfigKey da secção VLQ2\Preferences
das configurações do programa.)"_s;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int fail(ExitCode code, const QString &message)
{
    err() << message << Qt::endl;
    return code;
}

bool isWindows1252(const QString &text)
{
    return cp1252::decode(cp1252::encode(text)) == text;
}

int hashPassword(const QStringList &args)
{
    if (args.size() != 2)
        return fail(BadArguments, Usage);
    const QString user = cripto::upperUserName(cripto::trimmedCredential(args[0]));
    const QString password = cripto::trimmedCredential(args[1]);
    if (!isWindows1252(user) || !isWindows1252(password))
        return fail(BadValue, u"O utilizador ou a senha têm caracteres que não existem em Windows-1252."_s);
    out() << HashPassword(user, password) << Qt::endl;
    return Success;
}

struct SettingArguments
{
    QString text;
    std::optional<QString> keyHex;
};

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

int convertSetting(const QStringList &args, bool encode)
{
    const std::optional<SettingArguments> parsed = parseSettingArguments(args);
    if (!parsed)
        return fail(BadArguments, Usage);

    QByteArray key;
    if (parsed->keyHex) {
        key = cripto::parseKey(*parsed->keyHex);
        if (key.isEmpty())
            return fail(BadValue, u"Chave inválida: são precisos 32 dígitos hexadecimais."_s);
    } else {
        vlq2::setConfigLocations(vlq2::defaultConfigLocations());
        key = cripto::configKey();
        if (key.isEmpty())
            return fail(BadValue,
                        u"Falta a chave: o valor ConfigKey da secção VLQ2\\Preferences não existe ou não tem "
                        "32 dígitos hexadecimais. Indique-a com --key."_s);
    }

    if (encode) {
        if (!isWindows1252(parsed->text))
            return fail(BadValue, u"O texto tem caracteres que não existem em Windows-1252."_s);
        out() << QString::fromLatin1(cripto::encodeBytes(cp1252::encode(parsed->text), key)) << Qt::endl;
        return Success;
    }
    try {
        out() << cp1252::decode(cripto::decodeBytes(parsed->text.toUtf8(), key)) << Qt::endl;
    } catch (const cripto::InvalidBase64 &) {
        return fail(BadValue, u"Valor inválido: não é um texto Base64."_s);
    } catch (const cripto::CipherFormatError &) {
        return fail(BadValue, u"Impossível executar o procedimento de decriptação dos dados."_s);
    }
    return Success;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    const QStringList rest = args.mid(1);
    if (command == "hash-password"_L1)
        return hashPassword(rest);
    if (command == "encode-setting"_L1)
        return convertSetting(rest, true);
    if (command == "decode-setting"_L1)
        return convertSetting(rest, false);
    return fail(BadArguments, Usage);
}
