/*
 * Builds the decrease dialog. It has a combo filled from the JianSaoLX codes, a required date
 * starting at today, and a hidden member label that setMember fills and shows. accept() asks
 * missing() for a reason and keeps the dialog open while there is one.
 */
#include "dlgjiansaody.h"

#include "data/datamodule.h"
#include "data/dateedit.h"
#include "data/services.h"
#include "frames/dialogbuttons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace corvexa::client {

TDlgJianSaoDY::TDlgJianSaoDY(TDM& dm, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgJianSaoDY"));
    setWindowTitle(QStringLiteral("减少党员"));
    auto* group = new QGroupBox(QStringLiteral("减少党员设置"), this);
    auto* form = new QFormLayout(group);
    m_member = new QLabel(group);
    m_member->setObjectName(QStringLiteral("member"));
    // The label stays hidden until setMember is called, so a dialog used for several members shows
    // no member line at all.
    m_member->setVisible(false);
    form->addRow(m_member);
    cmbType = new QComboBox(group);
    dm.fillCodeCombo(cmbType, QStringLiteral("JianSaoLX"));
    // No type is offered before the user picks one.
    cmbType->setCurrentIndex(-1);
    edtDate = new DateEdit(clock().today(), group);
    edtDate->setRequired(true);
    form->addRow(QStringLiteral("减少类型"), cmbType);
    form->addRow(QStringLiteral("减少日期"), edtDate);

    QDialogButtonBox* buttons = okCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

QString TDlgJianSaoDY::type() const {
    return cmbType->currentText();
}

QDate TDlgJianSaoDY::date() const {
    return edtDate->date();
}

void TDlgJianSaoDY::setMember(const QString& id, const QString& name) {
    m_member->setText(QStringLiteral("减少的党员：%1（%2）").arg(name, id));
    m_member->setVisible(true);
}

QString TDlgJianSaoDY::missing() const {
    // The checks run in a fixed order and only the first failure is reported. For example, with no
    // type chosen and an unreadable date, only "请选择减少类型。" is shown. The date problem comes up on
    // the next attempt.
    if (type().trimmed().isEmpty()) return QStringLiteral("请选择减少类型。");
    if (edtDate->isUnreadable()) return edtDate->unreadableReason();
    if (!date().isValid()) return QStringLiteral("请输入减少日期。");
    return {};
}

void TDlgJianSaoDY::accept() {
    const QString why = missing();
    if (!why.isEmpty()) {
        ShowWarning(why);
        (type().trimmed().isEmpty() ? static_cast<QWidget*>(cmbType) : edtDate)->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace corvexa::client
