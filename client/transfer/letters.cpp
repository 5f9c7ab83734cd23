/*
 * Decides which members get which introduction letter and fills the letter records that the
 * templates print. LetterService loads both templates, and fill reopens CDS_Report and appends one
 * record per qualifying member. letters() reads back only the rows that the last fill added, and
 * preview pairs them with a loaded template. design edits a template file and reloads both
 * afterwards. The preview and designer windows run through execDialog.
 */
#include "letters.h"

#include "data/datamodule.h"
#include "data/errors.h"
#include "data/recordset.h"
#include "data/services.h"
#include "office/fileservice.h"
#include "office/letterdesigner.h"
#include "office/letterpreview.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvexa::client {

namespace {
// These region texts are compared exactly, so surrounding spaces or other spellings match neither.
const QString kLeaving = QStringLiteral("省外");
const QString kStaying = QStringLiteral("暂留学校");
// Where the school letter of a member leaving the province goes.
const QString kProvincialOffice = QStringLiteral("中共vo省委高校工委组织处");

QString templateFailure(const QString& path, const QString& reason) {
    return QStringLiteral("介绍信模板不能打开：%1\n%2").arg(path, reason);
}

// School maps to slot 0 and Provincial to slot 1 of m_templates and m_errors.
int index(LetterKind kind) {
    return kind == LetterKind::School ? 0 : 1;
}

// A window around the preview or designer, run through the service's seam.
void showInDialog(const std::function<void(QDialog&)>& exec, QWidget* content, const QString& title,
                  QWidget* parent, const std::function<void()>& closed = {}) {
    // The dialog lives on the stack and the content is reparented into it, so the content is
    // destroyed when this returns. The closed callback runs after exec but before that, while the
    // content still exists.
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    content->setParent(&dialog);
    layout->addWidget(content);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(close, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(close);
    dialog.resize(900, 700);
    exec(dialog);
    if (closed) closed();
}
} // namespace

QString letterTemplateName(LetterKind kind) {
    return kind == LetterKind::School ? QStringLiteral("XueXiao.rmf") : QStringLiteral("GGW.rmf");
}

// Any region but "暂留学校", empty included, gets a school letter; only exactly "省外" gets a provincial
// letter, so a member leaving the province gets both.
bool qualifiesFor(LetterKind kind, const QString& region) {
    return kind == LetterKind::School ? region != kStaying : region == kLeaving;
}

// A print date that is invalid (not set) falls back to today even when UseCurDate is off.
QDate letterDate(const LetterSettings& settings, const QDate& today) {
    return settings.UseCurDate || !settings.PrintDate.isValid() ? today : settings.PrintDate;
}

// The keys are the template's variable names. VarNo takes the school or provincial number
// according to the kind.
QVariantHash letterValues(LetterKind kind, const LetterMember& member, const LetterSettings& settings,
                          const QDate& date) {
    const bool school = kind == LetterKind::School;
    QVariantHash v;
    v.insert(QStringLiteral("VarNo"), school ? member.schoolNo : member.provincialNo);
    v.insert(QStringLiteral("VarName"), member.name);
    v.insert(QStringLiteral("VarDYLX"), member.memberType);
    v.insert(QStringLiteral("VarFrom1"), settings.DZZFrom);
    v.insert(QStringLiteral("VarFrom2"), settings.DWFrom);
    v.insert(QStringLiteral("VarTo"), member.receivingUnit);
    v.insert(QStringLiteral("VarDF"), settings.DangFei);
    v.insert(QStringLiteral("VarYear"), date.year());
    v.insert(QStringLiteral("VarMonth"), date.month());
    v.insert(QStringLiteral("VarDay"), date.day());
    v.insert(QStringLiteral("VarYXQ"), settings.YouXiaoQi);
    v.insert(QStringLiteral("VarSex"), member.sex);
    v.insert(QStringLiteral("VarSFZ"), member.idCard);
    v.insert(QStringLiteral("VarMinZhu"), member.nation);
    bool number = false;
    // " 23 " gives 23; an empty or non-numeric age gives a null value rather than 0.
    const int age = member.age.trimmed().toInt(&number);
    v.insert(QStringLiteral("VarAge"), number ? QVariant(age) : QVariant()); // no age, no value
    v.insert(QStringLiteral("VarLXTEL"), member.tel);
    v.insert(QStringLiteral("VarLXMobile"), member.mobile);
    v.insert(QStringLiteral("VarLXMail"), member.mail);
    v.insert(QStringLiteral("VarDZZ_TEL"), settings.DZZ_Tel);
    v.insert(QStringLiteral("VarDZZ_Fax"), settings.DZZ_Fax);
    v.insert(QStringLiteral("VarDZZ_Zip"), settings.DZZ_Zip);
    v.insert(QStringLiteral("VarDZZ_Addr"), settings.DZZ_Addr);
    // Provincial letters, and school letters to members not leaving, use the member's own unit
    // party organization.
    v.insert(QStringLiteral("VarDZZ"),
             school && member.region == kLeaving ? kProvincialOffice : member.unitParty);
    return v;
}

// reportDir is joined directly to the file name, so it must end with a separator, as in "reports/"
// + "GGW.rmf".
LetterService::LetterService(TDM& dm, QString reportDir)
    : execDialog([](QDialog& dialog) { dialog.exec(); }), m_dm(dm), m_reportDir(std::move(reportDir)) {}

QString LetterService::templatePath(LetterKind kind) const {
    return m_reportDir + letterTemplateName(kind);
}

// Reloading clears an earlier error for a template that now reads, and an error is kept only for
// one that failed.
void LetterService::load() {
    for (LetterKind kind : {LetterKind::School, LetterKind::Provincial}) {
        QString error;
        m_templates[index(kind)] = office::LetterTemplate::load(templatePath(kind), &error);
        m_errors[index(kind)] = m_templates[index(kind)] ? QString() : error;
    }
}

// A missing template is reported here, at use, and null tells the caller to stop.
const office::LetterTemplate* LetterService::letterTemplate(LetterKind kind) const {
    const auto& loaded = m_templates[index(kind)];
    if (loaded) return &*loaded;
    ShowError(templateFailure(templatePath(kind), m_errors[index(kind)]));
    return nullptr;
}

RecordSet& LetterService::records() const {
    return m_dm.set(u"CDS_Report");
}

// m_firstLetter is the row count right after the reopen, so stored rows are skipped later: if the
// open reads 4 rows and 3 of 5 members qualify, rows 4 to 6 are this fill's letters. Controls are
// re-enabled even when a step throws.
int LetterService::fill(LetterKind kind, const QList<LetterMember>& members) {
    RecordSet& set = records();
    set.close();
    set.setParam(QStringLiteral("ADZZ_ID"), m_dm.login.DZZ_ID);
    set.open();
    m_firstLetter = set.rowCount();
    const QDate date = letterDate(m_dm.letters, clock().today());
    int count = 0;
    set.disableControls();
    try {
        for (const LetterMember& member : members) {
            if (!qualifiesFor(kind, member.region)) continue;
            set.append();
            const QVariantHash values = letterValues(kind, member, m_dm.letters, date);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                set.setValue(it.key(), Value::fromVariant(it.value()));
            set.post();
            ++count;
        }
    } catch (...) {
        set.enableControls();
        throw;
    }
    set.enableControls();
    // Moves to the first row only when there is one.
    if (!set.isEmpty()) set.first();
    return count;
}

// Empty when the set is closed. Each row gives display texts only for the letter fields that the
// set actually has.
QList<QVariantHash> LetterService::letters() const {
    RecordSet& set = records();
    QList<QVariantHash> out;
    if (!set.isOpen()) return out;
    for (int row = m_firstLetter; row < set.rowCount(); ++row) {
        QVariantHash record;
        for (const QString& field : office::letterFields()) {
            const int f = set.fieldIndex(field);
            if (f >= 0) record.insert(field, set.displayText(row, f));
        }
        out << record;
    }
    return out;
}

void LetterService::preview(LetterKind kind, QWidget* parent) {
    const office::LetterTemplate* letter = letterTemplate(kind);
    if (!letter) return;
    auto* view = new office::LetterPreview(&office::fileService());
    view->setObjectName(QStringLiteral("LetterPreview"));
    view->setLetters(*letter, letters());
    QObject::connect(view, &office::LetterPreview::failed, view, [](const QString& m) { ShowError(m); });
    showInDialog(execDialog, view, QStringLiteral("打印预览"), parent);
}

// The fill has already run when nobody qualifies, and the count message is shown before the
// preview.
int LetterService::printLetters(LetterKind kind, const QList<LetterMember>& members, const QString& reminder,
                                QWidget* parent) {
    const int count = fill(kind, members);
    if (count == 0) {
        ShowInfo(QStringLiteral("没有可以打印的记录！"));
        return 0;
    }
    QString text = QStringLiteral("共有 %1满足打印条件的记录！").arg(count);
    if (!reminder.isEmpty()) text += QStringLiteral("\n\n") + reminder;
    ShowInfo(text);
    preview(kind, parent);
    return count;
}

// The designer is deleted by hand when opening fails because it is not yet owned by any dialog. On
// close it saves only when modified and the answer is Yes, and the templates are reloaded in any
// case.
void LetterService::design(LetterKind kind, QWidget* parent) {
    auto* designer = new office::LetterDesigner;
    designer->setObjectName(QStringLiteral("LetterDesigner"));
    QString error;
    if (!designer->openTemplate(templatePath(kind), &error)) {
        delete designer;
        ShowError(templateFailure(templatePath(kind), error));
        return;
    }
    QObject::connect(designer, &office::LetterDesigner::failed, designer,
                     [](const QString& m) { ShowError(m); });
    showInDialog(execDialog, designer, QStringLiteral("介绍信模板设计"), parent, [designer] {
        if (!designer->isModified() ||
            AskConfirm(QStringLiteral("介绍信模板已经修改，是否保存？")) != MessageAnswer::Yes)
            return;
        QString failure;
        if (!designer->save(&failure)) ShowError(failure);
    });
    load(); // what the designer saved is what the next letters use
}

} // namespace corvexa::client
