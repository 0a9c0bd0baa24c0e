#pragma once

#include <QWidget>

class QLineEdit;
class QTableView;

namespace history {
class HistoryModel;
class QueryHistory;
} // namespace history

// The window "Histórico": the statements the user ran, newest first, with a search box that
// narrows the list as one types. Enter or a double-click hands the statement of the current row
// over through chosen().
class TfrmHistory : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmHistory(QWidget *parent = nullptr);
    ~TfrmHistory() override;

    QLineEdit *edPesquisa;
    QTableView *gridHistorico;
    history::HistoryModel *model() const { return m_model; }

    // The history read at every showing; null leaves the list empty.
    void setHistory(history::QueryHistory *history) { m_history = history; }

    void FormShow();
    // Hands the current row's statement over, when there is one.
    void choose();

Q_SIGNALS:
    void chosen(const QString &sql);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectFirstRow();

    history::HistoryModel *m_model;
    history::QueryHistory *m_history = nullptr;
};
