/*
 * Builds the modal dialog that asks for the first school letter number. Four fixed labels explain
 * the YYZZXXXX layout, and the caller reads edtStart once the dialog has been accepted.
 */
#include "dlgbh.h"

#include "frames/dialogbuttons.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvexa::client {

TDlgBH::TDlgBH(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgBH"));
    setWindowTitle(QStringLiteral("组织关系介绍信校内编号（学生）"));
    setModal(true);
    auto* group = new QGroupBox(QStringLiteral("设置初始编号"), this);
    auto* inner = new QVBoxLayout(group);
    for (const char* line :
         {"校内编号分3部分：YYZZXXXX", "YY为年度，2位；", "ZZ为二级编号，2位", "XXXX为序号，4位"})
        inner->addWidget(new QLabel(QString::fromUtf8(line), group));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("起始编号："), group));
    // This default only fills the edit. The organization view replaces it with its own proposed
    // start before it shows the dialog.
    edtStart = new QLineEdit(QStringLiteral("05010001"), group);
    edtStart->setObjectName(QStringLiteral("edtStart"));
    row->addWidget(edtStart);
    inner->addLayout(row);
    inner->addWidget(new QLabel(QStringLiteral("利用该起始编号对列表内选中的记录编号"), group));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(okCancelButtons(this));
}

} // namespace corvexa::client
