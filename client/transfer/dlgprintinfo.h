#pragma once
// The sender data printed on every introduction letter and the letters'
// print settings: edits a copy of the data module's letter settings, which
// "确  定" hands back. Created for each use.
#include "data/settings.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace corvexa::client {

class DateEdit;
class RecordSet;
class TDM;

class TDlgPrintInfo : public QDialog {
    Q_OBJECT
public:
    // organization: the organization's record (CDS_DZZ), for "默  认".
    TDlgPrintInfo(const LetterSettings& settings, RecordSet& organization, QWidget* parent = nullptr);

    // The settings as the dialog shows them.
    LetterSettings settings() const;
    // "默  认": the six texts from the organization's record.
    void fillFromOrganization();

    QLineEdit* edtDWFrom;
    QLineEdit* edtDZZFrom;
    QLineEdit* edtAddr;
    QLineEdit* edtTel;
    QLineEdit* edtFax;
    QLineEdit* edtZip;
    QSpinBox* spinDangFei;
    QSpinBox* spinYouXiaoQi;
    DateEdit* edtPrintDate;
    QCheckBox* chkUseCurDate;

private:
    RecordSet& m_organization;
};

// Opens the dialog on the data module's letter settings and stores what it
// gives back on "确  定" (written to the settings when the program ends).
// True when the settings were taken.
bool editPrintSettings(TDM& dm, QWidget* parent, const std::function<int(TDlgPrintInfo&)>& exec);

} // namespace corvexa::client
