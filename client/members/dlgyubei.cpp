/*
 * Collects the joining date that turns a candidate into a probationary member. The name is shown
 * read-only, and the date field starts at today from the shared clock. accept keeps the dialog
 * open while the name is blank. After the dialog is accepted, the caller reads the chosen date
 * through joinDate.
 */
#include "dlgyubei.h"

#include "data/dateedit.h"
#include "data/services.h"
#include "frames/dialogbuttons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvexa::client {

TDlgYuBei::TDlgYuBei(const QString& name, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgYuBei"));
    setWindowTitle(QStringLiteral("转为预备党员"));
    auto* group = new QGroupBox(QStringLiteral("党员资料"), this);
    auto* form = new QFormLayout(group);
    edtName = new QLineEdit(name, group);
    edtName->setReadOnly(true);
    edtName->setStyleSheet(QStringLiteral("background: #c0dcc0;")); // money green: not to be typed in
    edtRuDang = new DateEdit(clock().today(), group);
    edtRuDang->setRequired(true);
    form->addRow(QStringLiteral("姓  名："), edtName);
    form->addRow(QStringLiteral("入党日期："), edtRuDang);

    QDialogButtonBox* buttons = okCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

QDate TDlgYuBei::joinDate() const {
    return edtRuDang->date();
}

// A candidate whose record has no name cannot be turned into a member.
void TDlgYuBei::accept() {
    // The name is trimmed first, so a name made only of spaces counts as blank too.
    if (edtName->text().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("姓名不能为空！请重新输入"));
        return;
    }
    QDialog::accept();
}

} // namespace corvexa::client
