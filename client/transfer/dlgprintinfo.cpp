/*
 * Builds the print settings dialog for introduction letters from a LetterSettings value: six
 * sender texts, two spin boxes, a required print date and a "today" check box. settings() reads
 * every control back into a fresh value. fillFromOrganization copies texts from the organization
 * record when 默  认 is pressed. editPrintSettings runs the dialog through an exec function supplied
 * by the caller, and writes dm.letters only when the dialog returns Accepted.
 */
#include "dlgprintinfo.h"

#include "data/datamodule.h"
#include "data/dateedit.h"
#include "data/helpers.h"
#include "data/recordset.h"
#include "data/services.h"
#include "frames/dialogbuttons.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace corvexa::client {

namespace {
// A text row with its example line below the field.
QLineEdit* textRow(QFormLayout* form, const QString& label, const QString& example = {}) {
    // Without an example the edit goes straight into the form row. Otherwise the edit and a greyed
    // hint label are stacked in a box with no margins and one pixel of spacing, so the hint sits
    // right under the field. The edit and box get no parent here; adding them to a form installed
    // on a group box reparents them.
    auto* edit = new QLineEdit;
    if (example.isEmpty()) {
        form->addRow(label, edit);
        return edit;
    }
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* hint = new QLabel(example, box);
    hint->setEnabled(false);
    column->addWidget(edit);
    column->addWidget(hint);
    form->addRow(label, box);
    return edit;
}
} // namespace

TDlgPrintInfo::TDlgPrintInfo(const LetterSettings& settings, RecordSet& organization, QWidget* parent)
    : QDialog(parent), m_organization(organization) {
    setObjectName(QStringLiteral("DlgPrintInfo"));
    setWindowTitle(QStringLiteral("转出信息打印设置"));
    auto* sender = new QGroupBox(QStringLiteral("党组织基本信息和联系方式"), this);
    auto* senderForm = new QFormLayout(sender);
    edtDWFrom = textRow(senderForm, QStringLiteral("二级单位名称："), QStringLiteral("如“人文学院”"));
    edtDZZFrom = textRow(senderForm, QStringLiteral("二级党组织："), QStringLiteral("如“人文学院党委”"));
    edtAddr = textRow(senderForm, QStringLiteral("党委地址："), QStringLiteral("如“文华路1号行政楼301室”"));
    edtTel = textRow(senderForm, QStringLiteral("联系电话："));
    edtFax = textRow(senderForm, QStringLiteral("传真："));
    edtZip = textRow(senderForm, QStringLiteral("邮编："));

    auto* printing = new QGroupBox(QStringLiteral("打印设置"), this);
    auto* printForm = new QFormLayout(printing);
    spinDangFei = new QSpinBox(printing);
    // The fee month runs from 1 to 12 and the validity from 1 to 1000 days. A stored value outside
    // these ranges is clamped by QSpinBox when it is set further down.
    spinDangFei->setRange(1, 12);
    spinYouXiaoQi = new QSpinBox(printing);
    spinYouXiaoQi->setRange(1, 1000);
    edtPrintDate = new DateEdit(clock().today(), printing);
    edtPrintDate->setRequired(true);
    chkUseCurDate = new QCheckBox(QStringLiteral("以当天为打印日期"), printing);
    printForm->addRow(QStringLiteral("党费交至（月份）"), spinDangFei);
    printForm->addRow(QStringLiteral("有效期（天）"), spinYouXiaoQi);
    printForm->addRow(QStringLiteral("打印日期："), edtPrintDate);
    printForm->addRow(chkUseCurDate);
    // Today's date leaves nothing to pick.
    connect(chkUseCurDate, &QCheckBox::toggled, edtPrintDate,
            [this](bool today) { edtPrintDate->setEnabled(!today); });

    QDialogButtonBox* buttons = okCancelButtons(this, QStringLiteral("确  定"), QStringLiteral("取  消"));
    QPushButton* defaults = buttons->addButton(QStringLiteral("默  认"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("btnDefault"));
    defaults->setToolTip(QStringLiteral("从党组织信息里自动获取"));
    connect(defaults, &QPushButton::clicked, this, &TDlgPrintInfo::fillFromOrganization);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sender);
    layout->addWidget(printing);
    layout->addWidget(buttons);

    // The stored settings are copied in only after every control exists, so the toggled connection
    // above is already in place when the check box is set.
    edtDWFrom->setText(settings.DWFrom);
    edtDZZFrom->setText(settings.DZZFrom);
    edtAddr->setText(settings.DZZ_Addr);
    edtTel->setText(settings.DZZ_Tel);
    edtFax->setText(settings.DZZ_Fax);
    edtZip->setText(settings.DZZ_Zip);
    spinDangFei->setValue(settings.DangFei);
    spinYouXiaoQi->setValue(settings.YouXiaoQi);
    // An invalid stored print date leaves the edit at the today value it was created with.
    if (settings.PrintDate.isValid()) edtPrintDate->setDate(settings.PrintDate);
    chkUseCurDate->setChecked(settings.UseCurDate);
    // This is set directly because setChecked emits toggled only when the state actually changes.
    // With UseCurDate false and the box already unchecked, the lambda would never run.
    edtPrintDate->setEnabled(!settings.UseCurDate);
}

void TDlgPrintInfo::fillFromOrganization() {
    // The organization set is opened only when 默  认 is first used. Later presses read the already
    // open set.
    if (!m_organization.isOpen()) m_organization.open();
    auto text = [this](const char* field) { return m_organization.text(QString::fromLatin1(field)); };
    const QString name = text("DZZ_Name");
    // The unit name is derived from the party organization's name through OrgUnitName, while the
    // full name goes unchanged into the organization field.
    edtDWFrom->setText(OrgUnitName(name));
    edtDZZFrom->setText(name);
    edtTel->setText(text("DZZ_TEL"));
    edtFax->setText(text("DZZ_Fax"));
    edtZip->setText(text("DZZ_ZipCode"));
    edtAddr->setText(text("DZZ_Addr"));
}

LetterSettings TDlgPrintInfo::settings() const {
    LetterSettings s;
    s.DWFrom = edtDWFrom->text();
    s.DZZFrom = edtDZZFrom->text();
    s.DZZ_Addr = edtAddr->text();
    s.DZZ_Tel = edtTel->text();
    s.DZZ_Fax = edtFax->text();
    s.DZZ_Zip = edtZip->text();
    s.DangFei = spinDangFei->value();
    s.YouXiaoQi = spinYouXiaoQi->value();
    s.PrintDate = edtPrintDate->date();
    s.UseCurDate = chkUseCurDate->isChecked();
    return s;
}

bool editPrintSettings(TDM& dm, QWidget* parent, const std::function<int(TDlgPrintInfo&)>& exec) {
    // The dialog starts from a copy of dm.letters and the CDS_DZZ set for 默  认. The exec function
    // decides how the dialog is run and returns its result code, which is compared against
    // Accepted.
    TDlgPrintInfo dialog(dm.letters, dm.set(u"CDS_DZZ"), parent);
    if (exec(dialog) != QDialog::Accepted) return false;
    dm.letters = dialog.settings();
    return true;
}

} // namespace corvexa::client
