/*
 * Carries out the member frame's category changes for one branch. Each public operation reads the
 * selected keys from a frame list, edits the frame's record sets, applies them to the server, and
 * only after success updates the list widgets and marks other pages stale. Before the first edit,
 * an operation snapshots every set it will touch in a SetsBefore, which transaction and
 * storeOrRestore hand back on failure. Every modal dialog runs through execDialog, so its answer
 * can be supplied without showing a window. The four dialogs held as members are created on first
 * use and kept for later calls.
 */
#include "memberoperations.h"

#include "branchpage.h"
#include "data/datamodule.h"
#include "data/errors.h"
#include "data/services.h"
#include "dlgchangezb.h"
#include "dlggetshuji.h"
#include "dlgyubei.h"
#include "import/formimport.h"
#include "memberentry.h"
#include "memberframe.h"
#include "transfer/dlghuizhi.h"
#include "transfer/dlgjiansaody.h"

#include <QDialog>
#include <algorithm>

namespace corvexa::client {

// The sets as they were before an operation changed them, to return to when
// the server did not store it.
class SetsBefore {
public:
    // Takes one snapshot per set in the given order, so restore can pair m_before[i] with
    // m_sets[i]. It must be constructed before the operation touches any of these sets, or the
    // snapshot would already hold the change.
    explicit SetsBefore(QList<RecordSet*> sets) : m_sets(std::move(sets)) {
        for (RecordSet* set : m_sets)
            m_before << set->snapshot();
    }
    // Returns every set to the state captured at construction, whatever rows were appended, edited
    // or removed since.
    void restore() {
        for (qsizetype i = 0; i < m_sets.size(); ++i)
            m_sets[i]->restore(m_before[i]);
    }

private:
    QList<RecordSet*> m_sets;
    QList<RecordSet::Snapshot> m_before;
};

namespace {
// An empty string becomes a null Value, so an empty dialog field is stored as null rather than as
// an empty text.
Value text(const QString& value) {
    return value.isEmpty() ? Value() : Value::fromText(value);
}
// An invalid date, such as a default-constructed QDate, becomes null; a valid one is stored as the
// start of that day.
Value day(const QDate& date) {
    return date.isValid() ? Value::fromDateTime(date.startOfDay()) : Value();
}
// The fields a member takes into the other population's record.
const char* const kCrossFields[] = {"Name",      "Sex",        "JiGuan",   "MinZhu", "ChuShengRQ", "XueLi",
                                    "RuDangRQ",  "DangYuanLX", "SFZ_ID",   "LX_TEL", "LX_Mobile",  "LX_Mail",
                                    "isLiuDong", "LiuDongLX",  "LiuChuRQ", "LD_Memo"};
// "('a','b')" for a statement's IN.
QString idList(const QStringList& rows) {
    // Each key is passed through TDM::quoted before joining. Two keys a and b give an open
    // bracket, quoted a, a comma, quoted b and a close bracket; an empty list would give just the
    // brackets.
    QStringList ids;
    for (const QString& id : rows)
        ids << TDM::quoted(id);
    return QLatin1Char('(') + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}
} // namespace

// By default, execDialog calls the dialog's own exec(); assigning another function lets a caller
// answer dialogs without showing them.
MemberOperations::MemberOperations(TFrameDY& frame)
    : execDialog([](QDialog& dialog) { return dialog.exec(); }), m_frame(frame), m_dm(frame.dm()) {}

MemberOperations::~MemberOperations() = default;

// Maps each selected list row to its key, which every operation then matches against DY_ID. An
// empty selection gives an empty list.
QStringList MemberOperations::selectedRows(int category) const {
    const ListView* list = m_frame.list(category);
    QStringList ids;
    for (int row : list->selectedRows())
        ids << list->key(row);
    return ids;
}

// The snapshots are restored only when inTransaction reports failure; on success, the sets keep
// their posted rows.
bool MemberOperations::transaction(SetsBefore& before, const std::function<void()>& body) {
    if (m_dm.inTransaction(body)) return true;
    before.restore();
    return false;
}

void MemberOperations::storeOrRestore(SetsBefore& before, int category, const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        before.restore(); // what was not stored does not linger to go with a later save
        // Once the sets are back, the frame follows its list selection again, and the original
        // error then propagates to the operation's caller.
        m_frame.followSelection(category);
        throw;
    }
}

// Leaves a new row in insert state with the member, the login's organisation and the given branch
// filled in. Callers set any further fields, then post and apply it.
void MemberOperations::appendCategoryRow(RecordSet& set, const QString& id, const QString& branchId) {
    set.append();
    set.setValue(u"DY_ID", Value::fromText(id));
    set.setValue(u"DZZ_ID", Value::fromText(m_dm.login.DZZ_ID));
    set.setValue(u"DZB_ID", Value::fromText(branchId));
}

// Removes the rows from the list widget only, with its signals blocked so each removal does not
// fire a selection change; every caller reselects afterwards.
void MemberOperations::deleteRows(int category, const QStringList& rows) {
    ListView* list = m_frame.list(category);
    const QSignalBlocker block(list);
    for (const QString& id : rows)
        list->listModel()->removeRowAt(list->rowOfKey(id));
}

// Appends the new person's record, with defaults from the one shown (a new
// member is most often a classmate of his), and his category row dated today,
// then runs the entry dialog on them. Empty when it is cancelled: the records
// and the number are given back.
QString MemberOperations::enterNewPerson(int category, RecordSet& info, RecordSet& journal,
                                         const char* dateField, MemberEntryDialog& dialog) {
    const auto& population = m_frame.population();
    const QDate today = clock().today();
    // The number is drawn from the frame's counter before the dialog opens; a cancel hands it back
    // through UndoNo below.
    const QString id = m_frame.memberPrefix() + m_frame.memberNumbers().NextNo(6);
    // The defaults are copied out before append, while the shown record is still the one read;
    // with nobody shown, every default is null.
    const bool nobodyShown = info.isEmpty();
    QList<Value> defaults;
    for (const QString& field : population.newDefaults)
        defaults << (nobodyShown ? Value() : info.value(field));
    info.append();
    info.setValue(u"DY_ID", Value::fromText(id));
    for (qsizetype i = 0; i < defaults.size(); ++i)
        info.setValue(population.newDefaults[i], defaults[i]);
    // BiYeRQ is preset to today only for a population that has defaults to copy, only when there
    // was nobody to copy from, and only if the set has that field.
    if (!population.newDefaults.isEmpty() && nobodyShown && info.fieldIndex(u"BiYeRQ") >= 0)
        info.setValue(u"BiYeRQ", day(today));
    if (category == Current) info.setValue(u"isLiuDong", Value::fromBool(false));
    if (category == PreReview && population.presetCandidateType)
        info.setValue(u"DangYuanLX", Value::fromText(QStringLiteral("预审")));
    appendCategoryRow(journal, id, m_frame.branchId());
    journal.setValue(QString::fromLatin1(dateField), day(today));
    // On acceptance, both records are still unposted; the calling operation posts and applies them
    // inside its transaction.
    dialog.openPage(population, info, journal);
    if (execDialog(dialog) == QDialog::Accepted) return id;
    // A cancel drops both appended rows and returns the number, so the next new person reuses it.
    info.cancel();
    journal.cancel();
    m_frame.memberNumbers().UndoNo();
    m_frame.followSelection(category);
    return {};
}

void MemberOperations::selectNewRow(int category, const QString& id) {
    ListView* list = m_frame.list(category);
    const int row = m_frame.addListRow(category, id);
    list->clearSelection();
    list->setCurrentRow(row);
    list->setRowSelected(row, true);
}

void MemberOperations::newMember() {
    RecordSet& info = m_frame.infoSet(Current);
    RecordSet& added = m_frame.journalSet(Added);
    RecordSet& roster = m_frame.journalSet(Current);
    SetsBefore before({&info, &added, &roster});
    if (!m_newMember) m_newMember = new TDlgXinZenDY(m_dm, &m_frame);
    const QString id = enterNewPerson(Current, info, added, "XinZenRQ", *m_newMember);
    if (id.isEmpty()) return;
    // The roster size is read before the new row exists, so DY_Index is one past it: 12 listed
    // members give index 13.
    const int rosterSize = m_frame.list(Current)->rowCount();
    // Info and added-journal rows are applied first; the roster row is appended inside the
    // transaction, so a failure leaves none behind after restore.
    const bool stored = transaction(before, [&] {
        info.post();
        added.post();
        TDM::applyOrRaise(info);
        TDM::applyOrRaise(added);
        appendCategoryRow(roster, id, m_frame.branchId());
        roster.setValue(u"DY_Index", Value::fromInt(rosterSize + 1));
        roster.post();
        TDM::applyOrRaise(roster);
    });
    if (!stored) {
        m_frame.followSelection(Current);
        return;
    }
    // The added-journal page holds a new row it does not show yet; only the current list gets the
    // row directly.
    m_frame.markStale(Added);
    selectNewRow(Current, id);
}

void MemberOperations::newCandidate() {
    const auto& population = m_frame.population();
    RecordSet& info = m_frame.infoSet(PreReview);
    RecordSet& journal = m_frame.journalSet(PreReview);
    // A limit of zero or less means no limit. The check uses the journal's row count before the
    // new candidate is added.
    if (population.candidateLimit > 0 && journal.rowCount() > population.candidateLimit) {
        ShowError(m_frame.branchName() + QStringLiteral(" 的预审人数已经超过 ") +
                  QString::number(population.candidateLimit) + QStringLiteral("人,不能再继续新增！"));
        return;
    }
    // The snapshot comes after the limit check, so a refused candidate touches no set.
    SetsBefore before({&info, &journal});
    if (!m_newCandidate) m_newCandidate = new TDlgXinZenYS(m_dm, &m_frame);
    const QString id = enterNewPerson(PreReview, info, journal, "YuSenRQ", *m_newCandidate);
    if (id.isEmpty()) return;
    const bool stored = transaction(before, [&] {
        info.post();
        journal.post();
        TDM::applyOrRaise(info);
        TDM::applyOrRaise(journal);
    });
    if (!stored) {
        m_frame.followSelection(PreReview);
        return;
    }
    selectNewRow(PreReview, id);
}

void MemberOperations::deleteCandidates() {
    const QStringList rows = selectedRows(PreReview);
    if (rows.isEmpty()) {
        ShowError(QStringLiteral("没有选中任何党员！"));
        return;
    }
    // The page column whose field is ZYS_No is found; its list text tells whether a form number
    // was issued.
    const auto& columns = m_frame.population().pages[PreReview].columns;
    const auto form = std::find_if(columns.begin(), columns.end(),
                                   [](const ListColumn& c) { return qstrcmp(c.field, "ZYS_No") == 0; });
    const int formColumn = int(form - columns.begin());
    const ListView* list = m_frame.list(PreReview);
    for (const QString& id : rows) {
        // A single selected candidate with a non-blank form number stops the whole deletion before
        // the question is asked.
        if (!list->text(list->rowOfKey(id), formColumn).trimmed().isEmpty()) {
            ShowError(QStringLiteral("要删除的预审党员中有已经发给入党志愿书的，不能删除！"));
            return;
        }
    }
    if (AskDelete(QStringLiteral("这将删除没有通过预审的党员的个人资料！\n\n确定要删除吗?")) !=
        MessageAnswer::Yes)
        return;
    RecordSet& info = m_frame.infoSet(PreReview);
    RecordSet& journal = m_frame.journalSet(PreReview);
    SetsBefore before({&info, &journal});
    int count = 0;
    // Each key removes its info and journal rows where they exist; count counts the selected keys,
    // whether or not rows were found.
    for (const QString& row : rows) {
        const Value id = Value::fromText(row);
        if (info.locate(u"DY_ID", id)) info.remove();
        if (journal.locate(u"DY_ID", id)) journal.remove();
        ++count;
    }
    if (!transaction(before, [&] {
            TDM::applyOrRaise(info);
            TDM::applyOrRaise(journal);
        })) {
        m_frame.followSelection(PreReview);
        return;
    }
    deleteRows(PreReview, rows);
    ShowInfo(QString::number(count) + QStringLiteral(" 名预审党员的记录已被成功删除！"));
    m_frame.reselect(PreReview);
}

// Works only on exactly one selected candidate; any other selection returns without a message.
void MemberOperations::toProbationary() {
    const QStringList rows = selectedRows(PreReview);
    if (rows.size() != 1) return;
    const QString id = rows.first();
    const ListView* list = m_frame.list(PreReview);
    RecordSet& info = m_frame.infoSet(PreReview);
    RecordSet& journal = m_frame.journalSet(PreReview);
    // The form number is checked on the info record itself, not the list text, and a member
    // missing from the info set gets the same message.
    if (!info.locate(u"DY_ID", Value::fromText(id)) || info.value(u"ZYS_No").text().trimmed().isEmpty()) {
        ShowError(QStringLiteral("没有入党志愿书编号，不能转为预备！"));
        return;
    }
    // The dialog is given the list's column 1 text on the candidate's row.
    TDlgYuBei dialog(list->text(list->rowOfKey(id), 1), &m_frame);
    if (execDialog(dialog) != QDialog::Accepted) return;
    const QDate joined = dialog.joinDate();
    RecordSet& added = m_frame.journalSet(Added);
    RecordSet& roster = m_frame.journalSet(Current);
    SetsBefore before({&info, &journal, &added, &roster});
    const bool stored = transaction(before, [&] {
        // The record is located again inside the body; a missing one raises DataError there, so
        // transaction restores all four sets.
        if (!info.locate(u"DY_ID", Value::fromText(id)))
            throw DataError(QStringLiteral("找不到党员 %1").arg(id));
        // The person's info turns probationary with the chosen join date, his pre-review row goes,
        // and he gets an added-journal row dated today and a roster row, all in one transaction.
        info.edit();
        info.setValue(u"RuDangRQ", day(joined));
        info.setValue(u"DangYuanLX", Value::fromText(QStringLiteral("预备")));
        info.post();
        TDM::applyOrRaise(info);
        if (journal.locate(u"DY_ID", Value::fromText(id))) journal.remove();
        TDM::applyOrRaise(journal);
        appendCategoryRow(added, id, m_frame.branchId());
        added.setValue(u"XinZenLX", Value::fromText(QStringLiteral("发展新党员")));
        added.setValue(u"XinZenRQ", day(clock().today()));
        added.post();
        TDM::applyOrRaise(added);
        appendCategoryRow(roster, id, m_frame.branchId());
        roster.post();
        TDM::applyOrRaise(roster);
    });
    if (!stored) {
        m_frame.followSelection(PreReview);
        return;
    }
    // Rows were written to the current and added-journal sets but not to their lists, so both
    // pages are marked stale.
    m_frame.markStale(Current);
    m_frame.markStale(Added);
    deleteRows(PreReview, rows);
    m_frame.reselect(PreReview);
}

// The dialog runs before the selection is read; with nothing selected, an accepted dialog still
// changes nothing.
void MemberOperations::decrease() {
    if (!m_decrease) m_decrease = new TDlgJianSaoDY(m_dm, &m_frame);
    if (execDialog(*m_decrease) != QDialog::Accepted) return;
    const QStringList rows = selectedRows(Current);
    if (rows.isEmpty()) return;
    const Value type = text(m_decrease->type());
    const Value date = day(m_decrease->date());
    RecordSet& roster = m_frame.journalSet(Current);
    RecordSet& decreased = m_frame.journalSet(Decreased);
    SetsBefore before({&roster, &decreased});
    const bool stored = transaction(before, [&] {
        // For each member, his roster row is removed when present and a decreased row is appended
        // with the dialog's type and date; both sets are applied once after the loop.
        for (const QString& id : rows) {
            if (roster.locate(u"DY_ID", Value::fromText(id))) roster.remove();
            appendCategoryRow(decreased, id, m_frame.branchId());
            decreased.setValue(u"JianSaoLX", type);
            decreased.setValue(u"JianSaoRQ", date);
            decreased.post();
        }
        TDM::applyOrRaise(roster);
        TDM::applyOrRaise(decreased);
    });
    if (!stored) {
        m_frame.followSelection(Current);
        return;
    }
    m_frame.markStale(Decreased);
    deleteRows(Current, rows);
    // Whether a decrease marks the order as changed depends on the population.
    if (m_frame.population().decreaseReorders) m_frame.setOrderChanged(true);
    m_frame.reselect(Current);
}

// The dialog's node type picks the path. The other population's branch type goes to crossMove; the
// same branch only gets a message; any other branch has the category rows' DZB_ID rewritten.
void MemberOperations::moveToBranch(int category) {
    if (!m_changeBranch) m_changeBranch = new TDlgChangeZB(m_dm, &m_frame);
    m_changeBranch->openPage(!m_frame.population().students());
    if (execDialog(*m_changeBranch) != QDialog::Accepted) return;
    const QString target = m_changeBranch->nodeId();
    if (m_changeBranch->nodeType() == m_frame.population().otherBranchType) {
        crossMove(category, target);
    } else if (target == m_frame.branchId()) {
        ShowInfo(QStringLiteral("选择的支部就是当前的支部，不必转换。"));
    } else {
        const QStringList rows = selectedRows(category);
        RecordSet& journal = m_frame.journalSet(category);
        SetsBefore before({&journal});
        // Only one set is applied, so no server transaction is used. On failure, storeOrRestore
        // restores and rethrows, so deleteRows and reselect are skipped.
        storeOrRestore(before, category, [&] {
            for (const QString& id : rows) {
                // A member with no row in the category set is skipped, yet deleteRows still
                // removes him from the list.
                if (!journal.locate(u"DY_ID", Value::fromText(id))) continue;
                journal.edit();
                journal.setValue(u"DZB_ID", Value::fromText(target));
                journal.post();
            }
            TDM::applyOrRaise(journal);
        });
        deleteRows(category, rows);
    }
    m_frame.reselect(category);
}

// The member gets a record of the other population with a new identifier;
// his old record stays without a category row.
void MemberOperations::crossMove(int category, const QString& branchId) {
    const auto& population = m_frame.population();
    const QStringList rows = selectedRows(category);
    RecordSet& info = m_frame.infoSet(category);
    RecordSet& journal = m_frame.journalSet(category);
    // The target sets are named from otherFamily(category) between CDS_ and _Info or _List.
    RecordSet& otherInfo = m_dm.set(QStringLiteral("CDS_%1_Info").arg(population.otherFamily(category)));
    RecordSet& otherList = m_dm.set(QStringLiteral("CDS_%1_List").arg(population.otherFamily(category)));
    // A students population takes the ZGDY counter and prefix, any other takes the XSDY ones, for
    // the new identifier.
    TAutoIncNo& numbers = population.students() ? m_dm.ZGDYNo : m_dm.XSDYNo;
    const QString prefix = population.students() ? m_dm.ZGDYPrefix : m_dm.XSDYPrefix;
    // A target set that is not open is opened with the login's organisation and ADZB_ID set to -1
    // before rows are appended; an open set is used as it is.
    auto openEmpty = [this](RecordSet& set) {
        if (set.isOpen()) return;
        set.setParam(QStringLiteral("ADZZ_ID"), m_dm.login.DZZ_ID);
        set.setParam(QStringLiteral("ADZB_ID"), QStringLiteral("-1"));
        set.open();
    };
    SetsBefore before({&journal, &otherInfo, &otherList});
    const bool stored = transaction(before, [&] {
        for (const QString& id : rows) {
            if (!info.locate(u"DY_ID", Value::fromText(id)))
                throw DataError(QStringLiteral("找不到党员 %1").arg(id));
            openEmpty(otherInfo);
            const QString newId = prefix + numbers.NextNo(6);
            otherInfo.append();
            otherInfo.setValue(u"DY_ID", Value::fromText(newId));
            // Only the listed fields present in both sets are copied; a field missing on either
            // side stays unset in the new record.
            for (const char* field : kCrossFields) {
                const QString name = QString::fromLatin1(field);
                if (info.fieldIndex(name) >= 0 && otherInfo.fieldIndex(name) >= 0)
                    otherInfo.setValue(name, info.value(name));
            }
            otherInfo.post();
            openEmpty(otherList);
            appendCategoryRow(otherList, newId, branchId);
            // A target list with a YuSenRQ field is treated as a candidate list. Today is used
            // when the member had no category row or his date was null.
            const bool candidate = otherList.fieldIndex(u"YuSenRQ") >= 0;
            const bool listed = journal.locate(u"DY_ID", Value::fromText(id));
            if (candidate) {
                // A candidate keeps the date of his pre-review.
                const Value since = listed ? journal.value(u"YuSenRQ") : Value();
                otherList.setValue(u"YuSenRQ", since.isNull() ? day(clock().today()) : since);
            }
            otherList.post();
            // His old category row goes; his info record is left in place.
            if (listed) journal.remove();
        }
        TDM::applyOrRaise(journal);
        TDM::applyOrRaise(otherInfo);
        TDM::applyOrRaise(otherList);
    });
    // On failure, the list keeps its rows; moveToBranch still reselects afterwards.
    if (!stored) return;
    deleteRows(category, rows);
}

// Asks first, then reads the selection; a No answer or an empty selection returns false without
// running a statement. With a year column XinZenRQ, the statement ends in And Year(XinZenRQ)=
// followed by the login's work year.
bool MemberOperations::deleteSelected(int category, const QString& table, const QString& question,
                                      const QString& yearColumn) {
    if (AskConfirm(question) != MessageAnswer::Yes) return false;
    const QStringList rows = selectedRows(category);
    if (rows.isEmpty()) return false;
    QString statement = QStringLiteral("Delete from %1 where DY_ID in ").arg(table) + idList(rows);
    if (!yearColumn.isEmpty())
        statement += QStringLiteral(" And Year(%1)=%2").arg(yearColumn).arg(m_dm.login.WorkYear);
    // The statement runs on the server through CDS_Temp, outside the record sets, so nothing is
    // snapshotted and only the list is updated.
    m_dm.ExecSQL(m_dm.CDS_Temp(), statement);
    deleteRows(category, rows);
    m_frame.reselect(category);
    return true;
}

// The members' added-journal rows of the work year go (only they are listed;
// earlier years' rows are history); they stay current members.
void MemberOperations::deleteAdded() {
    deleteSelected(Added, QLatin1String(m_frame.population().tablePrefix) + QStringLiteral("_XinZen"),
                   QStringLiteral("确定要彻底删除这些记录吗？"), QStringLiteral("XinZenRQ"));
}

// The decreased members' records themselves go.
void MemberOperations::deleteDecreased() {
    deleteSelected(Decreased, QLatin1String(m_frame.population().tablePrefix) + QStringLiteral("_DYInfo"),
                   QString::fromUtf8(m_frame.population().deleteDecreasedQuestion));
}

// Each selected decreased member found in the info set gets the dialog's receipt flag and date;
// the apply runs only when something changed, for instance not when no member was found.
void MemberOperations::signReceipts() {
    TDlgHuiZhi dialog(&m_frame);
    if (execDialog(dialog) != QDialog::Accepted) return;
    const Value received = Value::fromBool(dialog.received());
    const Value date = day(dialog.date());
    const QStringList rows = selectedRows(Decreased);
    RecordSet& info = m_frame.infoSet(Decreased);
    SetsBefore before({&info});
    storeOrRestore(before, Decreased, [&] {
        for (const QString& id : rows) {
            if (!info.locate(u"DY_ID", Value::fromText(id))) continue;
            info.edit();
            info.setValue(u"HuiZhi", received);
            info.setValue(u"HuiZhiRQ", date);
            info.post();
        }
        if (info.hasChanges()) TDM::applyOrRaise(info);
    });
    // The list rows are refilled from the stored values one by one, since their text came from the
    // set before the edit.
    for (const QString& id : rows)
        m_frame.refillRow(Decreased, m_frame.list(Decreased)->rowOfKey(id));
    m_frame.followSelection(Decreased);
}

// The dialog is offered every current member, by list columns 0 and 1 on each row; the choice goes
// to the branch page as secretary or, with deputy set, as deputy secretary.
void MemberOperations::chooseSecretary(bool deputy) {
    TDlgGetShuJi dialog(&m_frame);
    const ListView* list = m_frame.list(Current);
    for (int i = 0; i < list->rowCount(); ++i)
        dialog.addMember(list->text(i, 0), list->text(i, 1));
    if (execDialog(dialog) != QDialog::Accepted) return;
    m_frame.branchPage()->setSecretary(deputy, dialog.chosenId(), dialog.chosenName());
}

void MemberOperations::importMembers(int category) {
    // The page number is the category plus one, so pre-review (1) is page 2. The import's callback
    // marks that list stale and reopens the page only while it is the one shown.
    const int page = 1 + category;
    ImportTarget target{m_frame.branchId(), m_frame.branchName(), [this, category, page] {
                            m_frame.markStale(category);
                            if (m_frame.currentPage() == page) m_frame.openPage(page);
                        }};
    TFormImport window(m_dm, importWindowFor(m_frame.population().students(), category == PreReview),
                       std::move(target), &m_frame);
    execDialog(window);
}

} // namespace corvexa::client
