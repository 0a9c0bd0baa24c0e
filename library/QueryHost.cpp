/*
 * Puts new layout bytes in the host's buffer and records which query file, if any, gave them.
 */
#include "library/QueryHost.h"

namespace library {

QueryHost::~QueryHost() = default;

void QueryHost::setLayoutBytes(const QByteArray &bytes, const QString &fromFile)
{
    LayoutFile = fromFile;
    LayoutStream.close();
    LayoutStream.setData(bytes);
    LayoutStream.open(QIODevice::ReadWrite);
}

} // namespace library
