#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Texts of the product's database and files are 8-bit Windows-1252.
namespace cp1252 {

QString decode(QByteArrayView bytes);
// Characters with no Windows-1252 form become '?'.
QByteArray encode(QStringView text);

} // namespace cp1252
