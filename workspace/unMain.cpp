#include "workspace/unMain.h"

#include "base/IniFile.h"
#include "base/unVLQ2Tools.h"
#include "ui/Fonts.h"
#include "ui/MessageBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

using namespace Qt::StringLiterals;

TfrmMain *frmMain = nullptr;

namespace {

const QString stateSection = u"frmMain"_s;

QString &stateFileOverride()
{
    static QString path;
    return path;
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(u"frmMain"_s);
    setWindowTitle(u"VLQ2 - Explorador de dados"_s);
    setFont(ui::Fonts::window());
    resize(810, 552);

    pgsMain = new QTabWidget(this);
    pgsMain->setObjectName(u"pgsMain"_s);
    setCentralWidget(pgsMain);

    tabSQL = new QWidget;
    auto *editLayout = new QVBoxLayout(tabSQL);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->setSpacing(0);
    lComandosSQL = new QLabel(u" Comandos SQL"_s, tabSQL);
    editLayout->addWidget(lComandosSQL);
    mmSQL = new QsciScintilla(tabSQL);
    mmSQL->setObjectName(u"mmSQL"_s);
    mmSQL->setFont(ui::Fonts::editor());
    mmSQL->setFrameShape(QFrame::NoFrame);
    editLayout->addWidget(mmSQL, 1);
    pgsMain->addTab(tabSQL, u"Editar"_s);

    tabResults = new QWidget;
    pgsMain->addTab(tabResults, u"Resultados"_s);

    // Hints go to the status bar's text panel.
    statusBar()->setFixedHeight(20);

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    destroyEditor();
}

void TfrmMain::FormCreate()
{
    LoadWindowState();
    pgsMain->setCurrentWidget(tabSQL);
    pgsMain->setTabVisible(pgsMain->indexOf(tabResults), false);
    QueryId = 0;
    QueryName.clear();
    LayoutStream.close();
    LayoutStream.setData(QByteArray());
    LayoutStream.open(QIODevice::ReadWrite);
    ParamsText.clear();
}

QString TfrmMain::windowStateFileFor(const QString &programFile, const QString &userSettingsFolder)
{
    const QFileInfo program(programFile);
    const QString name = program.completeBaseName() + u".ini"_s;
    const QString beside = program.absoluteDir().filePath(name);
    const bool writable = QFileInfo(program.absolutePath()).isWritable();
    if (writable && (QFileInfo::exists(beside) || name != u"vlq2.ini"_s))
        return beside;
    return QDir(userSettingsFolder).filePath(name);
}

QString TfrmMain::windowStateFile()
{
    if (!stateFileOverride().isEmpty())
        return stateFileOverride();
    return windowStateFileFor(QCoreApplication::applicationFilePath(),
                              QFileInfo(vlq2::configLocations().userFile).absolutePath());
}

void TfrmMain::setWindowStateFile(const QString &path)
{
    stateFileOverride() = path;
}

void TfrmMain::LoadWindowState()
{
    const vlq2::IniFile ini(windowStateFile());
    if (ini.readInteger(stateSection, u"WindowsState"_s, 0) == 2) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    setWindowState(Qt::WindowNoState);
    // A position that the file does not give stays the system's choice.
    if (ini.value(stateSection, u"Top"_s))
        move(x(), ini.readInteger(stateSection, u"Top"_s, y()));
    if (ini.value(stateSection, u"Left"_s))
        move(ini.readInteger(stateSection, u"Left"_s, x()), y());
    resize(ini.readInteger(stateSection, u"Width"_s, width()), height());
    resize(width(), ini.readInteger(stateSection, u"Height"_s, height()));
}

// Top and Left are the position of the window's frame, Width and Height the size inside it:
// what move() and resize() take back, whatever frame the window manager draws.
void TfrmMain::SaveWindowState()
{
    vlq2::IniFile ini(windowStateFile());
    if (isMinimized())
        return;
    ini.setInteger(stateSection, u"WindowsState"_s, isMaximized() ? 2 : 0);
    ini.setInteger(stateSection, u"Top"_s, y());
    ini.setInteger(stateSection, u"Left"_s, x());
    ini.setInteger(stateSection, u"Width"_s, width());
    ini.setInteger(stateSection, u"Height"_s, height());
    ini.save();
}

void TfrmMain::destroyEditor()
{
    delete mmSQL;
    mmSQL = nullptr;
}

bool TfrmMain::FormCloseQuery()
{
    if (!mmSQL || !mmSQL->isModified())
        return true;
    return ui::MessageBox::question(
        u"O comando SQL da consulta foi alterado.\r\rTem a certeza de que deseja sair e "
        u"perder as alterações efectuadas?"_s,
        u"Confirma perder as alterações"_s, this);
}

void TfrmMain::FormClose()
{
    SaveWindowState();
    destroyEditor();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(event);
}
