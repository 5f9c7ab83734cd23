#pragma once
// The first number of the school letters about to be numbered: eight digits,
// the year's last two, the organization's two, then a running four.
#include <QDialog>

class QLineEdit;

namespace corvexa::client {

class TDlgBH : public QDialog {
    Q_OBJECT
public:
    explicit TDlgBH(QWidget* parent = nullptr);

    QLineEdit* edtStart;
};

} // namespace corvexa::client
