// The end of the program with nobody there to answer, and what it keeps for the next start.

#include "workspace/unMain.h"

#include "base/unVLQ2Tools.h"
#include "ui/MessageBox.h"
#include "workspace/SqlEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

QString TfrmMain::recoveryFile()
{
    const QString userFile = vlq2::configLocations().userFile;
    if (userFile.isEmpty())
        return {};
    return QFileInfo(userFile).absoluteDir().filePath(u"vlq2-recuperado.sql"_s);
}

void TfrmMain::endWithoutQuestion()
{
    const QString path = recoveryFile();
    if (mmSQL && mmSQL->isModified() && !path.isEmpty()) {
        // Whole or not at all: the next start must not offer half a text.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(mmSQL->text().toUtf8());
            file.commit();
        }
    }
    FormClose();
}

void TfrmMain::offerRecoveredText()
{
    const QString path = recoveryFile();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    // Offered once: a text the user declines is not asked about again at every start.
    file.remove();
    if (!mmSQL
        || !ui::MessageBox::question(
            u"Foi recuperado o texto de uma consulta que não tinha sido guardada. Deseja abri-lo?"_s,
            u"Consulta recuperada"_s, this))
        return;
    acLimparExecute();
    mmSQL->setUnsavedText(text);
}
