/*
 * Sets the shared picker up on the entity table ENT_0001 of the active company, showing code and
 * name sorted by code. Each ChooseEntity call sets the caption and a filter on the fetched rows,
 * opens the list, shows it on the current code and reads the chosen CODE. closeList runs on every
 * way out of the call.
 */
#include "params/unCustomersDlg.h"

#include "grid/GridView.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

TfrmCustomersDlg *frmCustomersDlg = nullptr;

TfrmCustomersDlg::TfrmCustomersDlg(session::Session &database, QWidget *parent)
    : PickerDialog(database,
                   u"select CODE, CLI, FORN, NOME, ACTIVA from ENT_0001 where FIRMA=:FIRMA order by CODE"_s,
                   {{u"CODE"_s, u"Código"_s, 96}, {u"NOME"_s, u"Nome"_s, 384}}, parent)
    , transCustomersDlg(m_transaction)
    , qCustomers(m_dataset)
    , gridCustomers(gridView)
{
    setObjectName(u"frmCustomersDlg"_s);
    setWindowTitle(u"Clientes/Fornecedores"_s);
    gridCustomers->setObjectName(u"gridCustomers"_s);
    setSortedByFirstColumn(true);
}

qint32 TfrmCustomersDlg::ChooseEntity(bool customers, bool suppliers, qint32 currentCode)
{
    // The filter is applied to the fetched rows; the statement stays the same.
    if (customers && suppliers) {
        setWindowTitle(u"Entidades"_s);
        qCustomers.setFilter(QString());
    } else if (customers) {
        setWindowTitle(u"Clientes"_s);
        qCustomers.setFilter(u"CLI='T'"_s);
    } else if (suppliers) {
        setWindowTitle(u"Fornecedores"_s);
        qCustomers.setFilter(u"FORN='T'"_s);
    }
    // The guard closes the list on each return, the -1 ones included, and when openList or
    // showList throws.
    const auto done = qScopeGuard([this] { closeList(); });
    if (!openList())
        return -1;
    // Filtering is switched on only after the open, and only for a non-empty filter, so
    // "Entidades" shows every fetched row.
    qCustomers.setFiltered(!qCustomers.filter().isEmpty());
    // 1 is the picker's OK answer; any other answer counts as cancelled.
    if (showList(u"CODE"_s, currentCode) != 1)
        return -1;
    return qCustomers.asInteger(u"CODE"_s);
}
