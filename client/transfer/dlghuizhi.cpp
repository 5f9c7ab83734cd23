/*
 * Builds the receipt dialog. Two radio buttons choose between signing and withdrawing, and a
 * required date edit starts at today. received() and date() give the choice back once accept() has
 * let the dialog close.
 */
#include "dlghuizhi.h"

#include "data/dateedit.h"
#include "data/services.h"
#include "frames/dialogbuttons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvexa::client {

TDlgHuiZhi::TDlgHuiZhi(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgHuiZhi"));
    setWindowTitle(QStringLiteral("党员组织关系转移回执签收"));
    auto* group = new QGroupBox(QStringLiteral("回执签收"), this);
    // Both buttons share the group, so exactly one is chosen.
    rbReceived = new QRadioButton(QStringLiteral("收到回执"), group);
    rbWithdrawn = new QRadioButton(QStringLiteral("取消回执"), group);
    // Signing is the preset choice, so a plain 确  定 with the default date signs the receipt for
    // today.
    rbReceived->setChecked(true);
    edtDate = new DateEdit(clock().today(), group);
    edtDate->setRequired(true);
    auto* form = new QFormLayout(group);
    form->addRow(rbReceived);
    form->addRow(rbWithdrawn);
    form->addRow(QStringLiteral("回执签收日期"), edtDate);

    QDialogButtonBox* buttons = okCancelButtons(this, QStringLiteral("确  定"), QStringLiteral("取  消"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

bool TDlgHuiZhi::received() const {
    return rbReceived->isChecked();
}

QDate TDlgHuiZhi::date() const {
    return edtDate->date();
}

void TDlgHuiZhi::accept() {
    // The warning text comes from the date edit itself. The cursor goes back to the edit, so the
    // user can correct the text at once and press 确  定 again.
    if (edtDate->isUnreadable()) {
        ShowWarning(edtDate->unreadableReason());
        edtDate->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace corvexa::client
