/*
 * Drives the login. The dialog fills its fields from saved settings, and on OK check connects to
 * the typed server, reconnecting only when the address has changed, then logs in and maps each
 * refusal to its own message. A success saves the fields if the box is ticked and accepts the
 * dialog. The fourth failed attempt, counted in m_attempts, closes the dialog as rejected.
 * DialogLogin::run shows the dialog modally and reports whether the login went through.
 */
#include "dlglogin.h"

#include "data/errors.h"
#include "data/services.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace corvexa::client {

TDlgLogin::TDlgLogin(TDM& dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
    setObjectName(QStringLiteral("DlgLogin"));
    setWindowTitle(QStringLiteral("Corvexa登录"));
    auto* group = new QGroupBox(QStringLiteral("用户登录"), this);
    auto* form = new QFormLayout(group);
    edtUser = new QLineEdit(group);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtPSWD = new QLineEdit(group);
    edtPSWD->setObjectName(QStringLiteral("edtPSWD"));
    edtPSWD->setEchoMode(QLineEdit::Password);
    SpinYear = new QSpinBox(group);
    SpinYear->setObjectName(QStringLiteral("SpinYear"));
    SpinYear->setRange(1900, 3000);
    EditIP = new QLineEdit(group);
    EditIP->setObjectName(QStringLiteral("EditIP"));
    chkSave = new QCheckBox(QStringLiteral("记住登录信息"), group);
    chkSave->setObjectName(QStringLiteral("chkSave"));
    form->addRow(QStringLiteral("登录名"), edtUser);
    form->addRow(QStringLiteral("口令"), edtPSWD);
    form->addRow(QStringLiteral("工作年度"), SpinYear);
    form->addRow(QStringLiteral("服务器IP"), EditIP);
    form->addRow(QString(), chkSave);

    auto* buttons = new QDialogButtonBox(this);
    BitBtn1 = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Failures 1 to 3 leave the dialog open for another try. Because check increments the count
    // before it tries anything, the fourth failure rejects the dialog.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (check()) {
            if (chkSave->isChecked()) saveSettings();
            accept();
        } else if (m_attempts > 3) {
            reject();
        }
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    readSettings();
    // The dialog gets a fixed size at least 320 pixels wide, so the user cannot resize it.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

void TDlgLogin::readSettings() {
    SettingsStore& store = m_dm.settings();
    // With no usable store, the fields get fixed values and the save box is disabled, because
    // saveSettings would write nothing anyway.
    if (!store.isUsable()) {
        // Nothing can be read nor saved.
        SpinYear->setValue(2004);
        EditIP->clear();
        chkSave->setChecked(false);
        chkSave->setEnabled(false);
        return;
    }
    // The user name and password are filled in only when a previous save has set SaveInfo.
    const bool saved = store.value(QStringLiteral("SaveInfo")).toInt() != 0;
    chkSave->setChecked(saved);
    if (saved) {
        edtUser->setText(store.value(QStringLiteral("UserName")).toString());
        edtPSWD->setText(store.value(QStringLiteral("UserPSWD")).toString());
    }
    const int year = clock().today().year();
    SpinYear->setValue(
        store.contains(QStringLiteral("WorkYear")) ? store.value(QStringLiteral("WorkYear")).toInt() : year);
    EditIP->setText(store.contains(QStringLiteral("SrvIP")) ? store.value(QStringLiteral("SrvIP")).toString()
                                                            : QStringLiteral("127.0.0.1"));
    // BiYeNianDu goes straight into the login data rather than into a field, and like WorkYear it
    // defaults to the current year.
    m_dm.login.BiYeNianDu = store.contains(QStringLiteral("BiYeNianDu"))
                                ? store.value(QStringLiteral("BiYeNianDu")).toInt()
                                : year;
}

namespace {

// A refused certificate is no matter of the address typed: the hint to check
// it would mislead.
void showConnectionFailure(const DataError& failure) {
    // A CertificateError is told apart from other DataError kinds by its dynamic type.
    if (dynamic_cast<const CertificateError*>(&failure))
        ShowError(QStringLiteral("服务器的证书没有通过检查，为安全起见没有连接。请与管理员联系，"
                                 "确认服务器的证书和本机设置中的证书文件是否正确。\n\n") +
                  failure.message());
    else
        ShowError(QStringLiteral("连接数据库服务器时出现错误，请确认输入的数据库服务器IP地址是否正确。\n\n") +
                  failure.message());
}

} // namespace

bool TDlgLogin::check() {
    ++m_attempts;
    const QString host = EditIP->text().trimmed();
    ServerConnection& connection = m_dm.connection();
    try {
        // A live connection to another address is dropped first, so changing the IP between
        // attempts reaches the new server.
        if (connection.isConnected() && host != m_connectedHost) connection.disconnect();
        if (!connection.isConnected()) {
            connection.connectTo(host);
            // The address is recorded only after connectTo returns, so a failed connect leaves the
            // old value and the next attempt connects again.
            m_connectedHost = host;
        }
    } catch (const DataError& e) {
        showConnectionFailure(e);
        return false;
    }
    LoginResult result;
    // Errors thrown during the login itself are also reported as connection failures.
    try {
        result = m_dm.logIn(host, edtUser->text(), edtPSWD->text(), SpinYear->value());
    } catch (const DataError& e) {
        showConnectionFailure(e);
        return false;
    }
    // Every refusal returns false and counts toward the attempt limit; only Ok leads to true.
    switch (result) {
    case LoginResult::UnknownUser:
        ShowError(QStringLiteral("该用户名不存在！"));
        return false;
    case LoginResult::WrongPassword:
        ShowError(QStringLiteral("用户名密码不正确！"));
        return false;
    case LoginResult::Disabled:
        ShowWarning(QStringLiteral("登录信息正确，但目前该帐号被禁用，不能登录到系统。\n\n请与管理员联系"));
        return false;
    case LoginResult::Throttled:
        ShowWarning(
            QStringLiteral("登录失败的次数太多，为防止口令被猜测，服务器暂停接受该用户名或本机的登录。\n\n"
                           "请一分钟后再试。"));
        return false;
    case LoginResult::Ok:
        break;
    }
    return true;
}

void TDlgLogin::saveSettings() {
    SettingsStore& store = m_dm.settings();
    // An unusable store saves nothing, which matches the disabled checkbox.
    if (!store.isUsable()) return;
    // The order in which the values have always been written.
    store.setValue(QStringLiteral("SaveInfo"), 1);
    store.setValue(QStringLiteral("UserName"), edtUser->text());
    store.setValue(QStringLiteral("WorkYEar"), SpinYear->value());
    // The password and address are trimmed before they are stored, while the user name is kept
    // exactly as typed.
    store.setValue(QStringLiteral("UserPSWD"), edtPSWD->text().trimmed());
    store.setValue(QStringLiteral("SrvIP"), EditIP->text().trimmed());
    store.sync();
}

bool DialogLogin::run(TDM& dm) {
    TDlgLogin dialog(dm);
    // Returns only after OK succeeds, Cancel is pressed, or the attempt limit is reached.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace corvexa::client
