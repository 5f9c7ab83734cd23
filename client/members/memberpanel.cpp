/*
 * Builds a member's detail panel: grouped editors bound to up to three record sets, the member's
 * info set, the category's journal set and the letters set. Each panel entry is a field name,
 * optionally prefixed "List:" or "Letters:", and setOf and binderOf use that prefix to pick the
 * set and its binder. The constructor chooses each editor from the field's type, lays editors out
 * as label and editor pairs, then marks the read-only entries and caps past dates at today.
 * Afterwards refresh reloads every binder, and the other methods adjust editors by their full
 * entry name.
 */
#include "memberpanel.h"

#include "data/catalogue.h"
#include "data/datamodule.h"
#include "data/dateedit.h"
#include "data/recordsetbinder.h"
#include "data/services.h"
#include "data/widgethelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace corvexa::client {

namespace {
// Applied only to editors that are QLineEdit or derive from it; combos, checkboxes and memos keep
// their normal look.
const QString kReadOnlyStyle = QStringLiteral("background: #e6f4e6;"); // pale green: not to be typed in

// Labels of the category rows' own fields.
QString journalCaption(const QString& field) {
    // Captions for prefixed entries only; an unknown field yields an empty string, which the
    // constructor then replaces with the field name.
    static const QHash<QString, QString> captions = {
        {QStringLiteral("YuSenRQ"), QStringLiteral("预审时间")},
        {QStringLiteral("XinZenLX"), QStringLiteral("新增类型")},
        {QStringLiteral("XinZenRQ"), QStringLiteral("新增日期")},
        {QStringLiteral("JianSaoLX"), QStringLiteral("减少类型")},
        {QStringLiteral("JianSaoRQ"), QStringLiteral("减少日期")},
        {QStringLiteral("XiaoNeiID"), QStringLiteral("介绍信编号")},
        {QStringLiteral("GZW_ID"), QStringLiteral("高工委编号")},
    };
    return captions.value(field);
}
} // namespace

// The text after the first colon, so "List:YuSenRQ" gives "YuSenRQ" and "Letters:GZW_ID" gives
// "GZW_ID"; an entry without a colon comes back unchanged.
QString panelFieldName(const QString& entry) {
    const qsizetype colon = entry.indexOf(u':');
    return colon < 0 ? entry : entry.mid(colon + 1);
}

MemberPanel::MemberPanel(TDM& dm, PanelSets sets, const QList<PanelGroup>& groups,
                         const QSet<QString>& readOnly, bool candidate, QWidget* parent, int pairsPerLine)
    : QWidget(parent), m_dm(dm), m_sets(sets), m_candidate(candidate) {
    // Always three slots in info, journal, letters order, null where a set is absent; binderOf
    // relies on indices 1 and 2 meaning journal and letters.
    for (RecordSet* set : {sets.info, sets.journal, sets.letters})
        m_binders << (set ? new RecordSetBinder(set, this) : nullptr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const PanelGroup& group : groups) {
        auto* box = new QGroupBox(group.caption, this);
        auto* grid = new QGridLayout(box);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(3);
        int index = 0;
        for (const QString& entry : group.fields) {
            // An entry whose set is missing is skipped without using a grid slot, because index
            // only advances for created editors.
            RecordSet* set = setOf(entry);
            RecordSetBinder* binder = binderOf(entry);
            if (!set || !binder) continue;
            const QString field = panelFieldName(entry);
            const int f = set->fieldIndex(field);
            const FieldType type = f >= 0 ? set->field(f).type : FieldType::Text;
            // Caption precedence: the record set's own field caption, then the catalogue for plain
            // entries or the journal dictionary for prefixed ones, then the bare field name.
            QString caption = entry == field ? Catalogue::memberCaption(field) : journalCaption(field);
            if (f >= 0 && !set->field(f).caption.isEmpty()) caption = set->field(f).caption;
            if (caption.isEmpty()) caption = field;
            QWidget* editor = nullptr;
            // Date, boolean and memo fields get their editor by type even when read-only; a combo
            // is used only for an editable field with a code list, so a read-only coded field
            // shows its stored text in a line edit.
            if (type == FieldType::DateTime) {
                auto* date = new DateEdit(box);
                binder->bind(date, field);
                editor = date;
            } else if (type == FieldType::Boolean) {
                auto* check = new QCheckBox(caption, box);
                binder->bind(check, field);
                editor = check;
            } else if (type == FieldType::Memo) {
                auto* memo = new QPlainTextEdit(box);
                memo->setMaximumHeight(48);
                binder->bind(memo, field);
                editor = memo;
            } else if (!readOnly.contains(entry) && Catalogue::codeListFor(field, candidate)) {
                auto* combo = new QComboBox(box);
                dm.fillCodeCombo(combo, field, candidate);
                binder->bind(combo, field);
                editor = combo;
            } else {
                auto* edit = new QLineEdit(box);
                binder->bind(edit, field);
                editor = edit;
            }
            editor->setObjectName(field);
            // Each pair takes a label column and an editor column; with pairsPerLine 3, index 4
            // lands on row 1, label in column 2, editor in column 3. pairsPerLine must be above
            // zero.
            const int row = index / pairsPerLine, column = (index % pairsPerLine) * 2;
            // A checkbox already shows its caption, so it gets no separate label.
            if (type != FieldType::Boolean)
                grid->addWidget(new QLabel(caption + QStringLiteral("："), box), row, column);
            grid->addWidget(editor, row, column + 1);
            grid->setColumnStretch(column + 1, 1);
            // Keyed by the full entry, prefix included, so later calls must pass prefixed names
            // such as "List:YuSenRQ".
            m_editors.insert(entry, editor);
            ++index;
        }
        layout->addWidget(box);
        m_groups << box;
    }
    layout->addStretch(1);
    // Runs after every editor exists so the read-only style reaches them.
    setFieldsReadOnly(readOnly.values(), true);
    limitDates(pastDates(), clock().today());
}

// Birth, joining and the days a person entered or left a category have
// happened; graduation, starting work and leaving as a mobile member may be
// planned ahead.
QStringList MemberPanel::pastDates() {
    // Written as panel entries with their prefixes, matching the keys in m_editors.
    return {QStringLiteral("ChuShengRQ"), QStringLiteral("RuDangRQ"), QStringLiteral("List:YuSenRQ"),
            QStringLiteral("List:XinZenRQ"), QStringLiteral("List:JianSaoRQ")};
}

RecordSet* MemberPanel::setOf(const QString& entry) const {
    if (entry.startsWith(u"List:")) return m_sets.journal;
    if (entry.startsWith(u"Letters:")) return m_sets.letters;
    return m_sets.info;
}

RecordSetBinder* MemberPanel::binderOf(const QString& entry) const {
    if (entry.startsWith(u"List:")) return m_binders[1];
    if (entry.startsWith(u"Letters:")) return m_binders[2];
    return m_binders[0];
}

void MemberPanel::refresh() {
    for (RecordSetBinder* binder : m_binders)
        if (binder) binder->refresh();
}

// Looked up under the unprefixed names; a read-only field built as a line edit is skipped by the
// cast. The refresh afterwards lets the refilled combos show the current record's value again.
void MemberPanel::refillCodeLists() {
    for (const char* field : {"ZuanYe", "BanJi"}) {
        if (auto* combo = qobject_cast<QComboBox*>(m_editors.value(QString::fromLatin1(field))))
            m_dm.fillCodeCombo(combo, QString::fromLatin1(field), m_candidate);
    }
    refresh();
}

void MemberPanel::setFieldsReadOnly(const QStringList& fields, bool readOnly) {
    for (const QString& entry : fields) {
        // The binder is told even for an entry with no editor in this panel.
        if (RecordSetBinder* binder = binderOf(entry)) binder->setReadOnly(panelFieldName(entry), readOnly);
        QWidget* editor = m_editors.value(entry);
        if (qobject_cast<QLineEdit*>(editor)) // date editors too
            editor->setStyleSheet(readOnly ? kReadOnlyStyle : QString());
    }
}

void MemberPanel::limitDates(const QStringList& fields, const QDate& last) {
    for (const QString& entry : fields)
        if (auto* date = qobject_cast<DateEdit*>(m_editors.value(entry))) date->setMaximumDate(last);
}

void MemberPanel::filterKeys(const QStringList& entries) {
    for (const QString& entry : entries) {
        QWidget* editor = m_editors.value(entry);
        RecordSet* set = setOf(entry);
        if (!editor || !set) continue;
        // An identity-card number may end in the check letter X.
        const QString field = panelFieldName(entry);
        const int f = set->fieldIndex(field);
        // The set's declared width of SFZ_ID is passed as the place of the check letter; every
        // other field passes 0. Calling this twice on an entry installs a second filter.
        const int letterPlace = field == u"SFZ_ID" && f >= 0 ? set->field(f).width : 0;
        editor->installEventFilter(new NumKeyFilter(editor, letterPlace));
    }
}

} // namespace corvexa::client
