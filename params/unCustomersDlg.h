#pragma once

#include "params/PickerDialog.h"

// The customers and suppliers of the active company, from which the parameter dialog picks an
// entity code.
class TfrmCustomersDlg : public params::PickerDialog
{
    Q_OBJECT
public:
    explicit TfrmCustomersDlg(session::Session &database, QWidget *parent = nullptr);

    // The CODE of the chosen entity, or -1 when the user cancelled. Customers and suppliers
    // together list every entity under "Entidades"; one of them lists only the customers
    // ("Clientes") or the suppliers ("Fornecedores"); neither keeps the caption and the choice
    // of the call before. The list opens on `currentCode`, else on its first row.
    qint32 ChooseEntity(bool customers, bool suppliers, qint32 currentCode);

    db::Transaction &transCustomersDlg;
    db::Dataset &qCustomers;
    grid::GridView *gridCustomers;
};

// The entities picker of the run, created after the login.
extern TfrmCustomersDlg *frmCustomersDlg;
