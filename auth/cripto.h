#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>

// The two encodings the product's other tools write: the stored form of a user's password and
// the obscured form of the three connection settings.

// 22 characters: HMAC-MD5 of the user name under the password, in the digest alphabet.
// Both arguments are trimmed already; the user name is upper case.
QString HashPassword(const QString &userName, const QString &password);

// Plain text of an obscured setting. Empty value: empty result. A cipher format error, or a
// missing or malformed key, is handed to the decode failure reporter and gives an empty text;
// an invalid Base64 character throws cripto::InvalidBase64.
QString DecodeConfigValue(const QString &value);

namespace cripto {

// A typed user name or password without the characters with codes 0 to 32 at both ends, as the
// product trims them before it compares.
QString trimmedCredential(const QString &text);
// Each letter in its capital, as the login's user name box types it; a letter whose capital has
// no Windows-1252 form stays as it is, so the stored digest can be made from the same bytes.
QString upperUserName(const QString &text);

extern const char DigestAlphabet[66]; // 65 characters and the terminating zero

class InvalidBase64 : public std::runtime_error
{
public:
    InvalidBase64()
        : std::runtime_error("Invalid Base64 Character")
    { }
};

class CipherFormatError : public std::runtime_error
{
public:
    CipherFormatError()
        : std::runtime_error("Invalid file format")
    { }
};

QByteArray hmacMd5(const QByteArray &key, const QByteArray &message);
QString encodeVariantBase64(const QByteArray &bytes);

// Called by DecodeConfigValue when a value cannot be decoded, with the message and caption to
// show ("Impossível executar o procedimento de decriptação dos dados.", "Falha ao decriptar").
// This module has no user interface: the program installs a reporter that shows an error box.
// The default reporter does nothing; an empty function restores it.
using DecodeFailureReporter = std::function<void(const QString &text, const QString &caption)>;
void setDecodeFailureReporter(DecodeFailureReporter reporter);

// The 16-byte key of the obscured settings, read from the setting "ConfigKey" (32 hex digits)
// of section "\\Preferences". Empty when missing or malformed.
QByteArray configKey();

// 16 bytes from 32 hex digits (either case); empty when the text is anything else.
QByteArray parseKey(const QString &hex);

// The cipher of the obscured settings on raw bytes, with a given 16-byte key (another size
// throws std::invalid_argument).
QByteArray decodeBytes(const QByteArray &base64, const QByteArray &key); // throws both errors
QByteArray encodeBytes(const QByteArray &plain, const QByteArray &key); // the product's inverse

} // namespace cripto
