/*
 * Sets up the products picker on PickerDialog's query of STK_0003, filtered by :FIRMA, with two
 * grid columns. It exposes the base class's transaction, dataset and grid under this dialog's own
 * names.
 */
#include "params/unProductsDlg.h"

#include "grid/GridView.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

TfrmProductsDlg *frmProductsDlg = nullptr;

TfrmProductsDlg::TfrmProductsDlg(session::Session &database, QWidget *parent)
    : PickerDialog(database,
                   u"select CODE, DESCONTINUADO, COMPRADO, VENDIDO, DESCRICAO from STK_0003 "
                   u"where FIRMA=:FIRMA order by CODE"_s,
                   {{u"CODE"_s, u"Referência"_s, 134}, {u"DESCRICAO"_s, u"Descrição"_s, 288}}, parent)
    , transProductsDlg(m_transaction)
    , qProducts(m_dataset)
    , gridProducts(gridView)
{
    setObjectName(u"frmProductsDlg"_s);
    setWindowTitle(u"Artigos"_s);
    gridProducts->setObjectName(u"gridProducts"_s);
}

QString TfrmProductsDlg::ChooseProduct(const QString &currentCode)
{
    // The scope guard closes the list on every return, including when opening fails or the user
    // cancels.
    const auto done = qScopeGuard([this] { closeList(); });
    if (!openList())
        return QString();
    // Only a result of 1 counts as a choice; the code is then read from the dataset's current row.
    if (showList(u"CODE"_s, currentCode) != 1)
        return QString();
    return qProducts.asText(u"CODE"_s);
}
