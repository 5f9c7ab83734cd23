#pragma once
// The decrease dialog: the decrease type and date for the selected members.
// The member frame keeps one for the run, so the last choice is offered again.
#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;

namespace corvexa::client {

class DateEdit;

class TDM;

class TDlgJianSaoDY : public QDialog {
    Q_OBJECT
public:
    TDlgJianSaoDY(TDM& dm, QWidget* parent = nullptr);

    QComboBox* cmbType;
    DateEdit* edtDate;

    // Empty while no type is chosen; the journal refuses such a row.
    QString type() const;
    QDate date() const;
    // Names the member the decrease acts on.
    void setMember(const QString& id, const QString& name);
    // Says what is missing or unreadable (the type, the date) and stays open.
    void accept() override;
    // Why the choice cannot be taken; empty when it can.
    QString missing() const;

private:
    QLabel* m_member;
};

} // namespace corvexa::client
