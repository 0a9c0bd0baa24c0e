#pragma once

#include <QDialog>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QUrl;

namespace ui {
class LinkLabel;
}

// The About window: the program's name, version and the maker's web address. It fades in
// when it opens and fades out when it is closed.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    // Shows a new About window modally and releases it when the modal run ends.
    static void Execute();

    // Opens a web address. The desktop's browser unless a test replaced it; an empty function
    // puts the desktop's back.
    using UrlOpener = std::function<void(const QUrl &url)>;
    static void setUrlOpener(UrlOpener opener);

    // The window's opacity: 0 invisible to 255 opaque.
    int AlphaBlendValue() const { return m_alphaBlendValue; }
    bool isFadingOut() const { return fadingOut; }

    QFrame *Panel1;
    QLabel *imgBack;
    QLabel *Label1;
    QLabel *Label2;
    ui::LinkLabel *Label3;
    QFrame *Panel3;
    QLabel *lVersao;
    QPushButton *btnOk;
    QTimer *fadeTimer;

public Q_SLOTS:
    void fadeTimerTimer();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    bool FormCloseQuery();
    void Label3Click();
    void Label3MouseEnter();
    void Label3MouseLeave();
    void setAlphaBlendValue(int value);

    bool fadingOut = false;
    int m_alphaBlendValue = 255;
};
