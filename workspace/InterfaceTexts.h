#pragma once

#include <QHash>
#include <QTranslator>

// The Portuguese texts of the interface elements that Qt itself draws: the print preview, print
// and page setup dialogs, the file dialogs, the buttons of message boxes and dialog button boxes,
// and the context menus of text editors. Our own windows carry their Portuguese texts in their
// code; Qt asks every installed translator for its texts, so one table installed before the
// first window shows covers all of Qt's.
class InterfaceTexts : public QTranslator
{
    Q_OBJECT
public:
    explicit InterfaceTexts(QObject *parent = nullptr);

    // Installs the table into the application once; later calls keep the one installed. The
    // table stays for the whole run.
    static void install();

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

private:
    QHash<QByteArray, QString> m_texts;
};
