#include "db/EmbeddedEngine.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace db {

bool pathHasHost(const QString &path)
{
    // Before the first colon: a host, a host and its port ("host/3050"), or an IPv6 address in
    // brackets. Anything else with a slash there is a folder whose file name has a colon.
    static const QRegularExpression server(uR"(^(\\\\|[a-z]+://|\[[^\]]*\]|[^:/]+(/[^:/]+)?:))"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    return server.match(path).hasMatch();
}

QString embeddedEngineFile()
{
    Firebird::IConfigManager *config = Firebird::fb_get_master_interface()->getConfigManager();
    const QString plugins = QFile::decodeName(config->getDirectory(Firebird::IConfigManager::DIR_PLUGINS));
    return QDir(plugins).filePath(u"libEngine12.so"_s);
}

bool embeddedEngineInstalled()
{
    return QFileInfo(embeddedEngineFile()).isFile();
}

} // namespace db
