#pragma once

#include "params/PickerDialog.h"

// The products of the active company, from which the parameter dialog picks a reference.
class TfrmProductsDlg : public params::PickerDialog
{
    Q_OBJECT
public:
    explicit TfrmProductsDlg(session::Session &database, QWidget *parent = nullptr);

    // The CODE of the chosen product, or an empty text when the user cancelled. The list opens
    // on the product whose CODE is `currentCode` exactly (letter case counts), else on the first.
    QString ChooseProduct(const QString &currentCode);

    db::Transaction &transProductsDlg;
    db::Dataset &qProducts;
    grid::GridView *gridProducts;
};

// The products picker of the run, created after the login.
extern TfrmProductsDlg *frmProductsDlg;
