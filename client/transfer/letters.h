#pragma once
// The introduction letters of a relation transfer: which member gets which
// letter, what a letter record holds, and the service through which every
// screen makes, previews, prints and designs them. The main window owns the
// service; it loads the two templates when it is created.
#include "data/settings.h"
#include "office/lettertemplate.h"

#include <QDate>
#include <QVariantHash>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace corvexa::client {

class RecordSet;
class TDM;

// The school letter (XueXiao.rmf) and the provincial committee's (GGW.rmf).
enum class LetterKind { School, Provincial };
QString letterTemplateName(LetterKind kind);

// What a letter says of its member: the texts of his list row or record.
struct LetterMember {
    QString schoolNo;     // XiaoNeiID
    QString provincialNo; // GZW_ID
    QString name, memberType, sex, idCard, nation, age, tel, mobile, mail;
    QString receivingUnit; // QianYueDW
    QString region;        // DWQuYu
    QString unitParty;     // DW_DZZ
};

// The school letter goes to every member not staying at the school for now
// ("暂留学校"); the provincial letter only to those leaving the province ("省外").
bool qualifiesFor(LetterKind kind, const QString& region);
// Today when the settings say so, else their print date.
QDate letterDate(const LetterSettings& settings, const QDate& today);
// One letter record by field name. The school letter to a member leaving the
// province is addressed to the provincial committee's office.
QVariantHash letterValues(LetterKind kind, const LetterMember& member, const LetterSettings& settings,
                          const QDate& date);

class LetterService {
public:
    LetterService(TDM& dm, QString reportDir);

    // Reads both templates from the report folder; a template that cannot be
    // read is reported when it is used.
    void load();
    QString templatePath(LetterKind kind) const;

    // Opens the letter records (CDS_Report) afresh for the organization and
    // appends one letter for each member who qualifies, cut to the fields'
    // widths; never applied. The count of letters made.
    int fill(LetterKind kind, const QList<LetterMember>& members);
    // The letters the last fill made, whatever the set held before them.
    QList<QVariantHash> letters() const;
    // Preview of the letters made (zoom, page set-up, print, PDF).
    void preview(LetterKind kind, QWidget* parent);
    // Fill, then "共有 n满足打印条件的记录！" (with the reminder line when
    // given) and the preview; "没有可以打印的记录！" when nobody qualifies.
    int printLetters(LetterKind kind, const QList<LetterMember>& members, const QString& reminder,
                     QWidget* parent);
    // The designer on the template file; a saved template is loaded again.
    void design(LetterKind kind, QWidget* parent);

    // How the preview and designer windows are run (tests look at them instead).
    std::function<void(QDialog&)> execDialog;

private:
    RecordSet& records() const;
    const office::LetterTemplate* letterTemplate(LetterKind kind) const;

    TDM& m_dm;
    QString m_reportDir;
    std::optional<office::LetterTemplate> m_templates[2];
    QString m_errors[2];
    int m_firstLetter = 0; // the row of the last fill's first letter
};

} // namespace corvexa::client
