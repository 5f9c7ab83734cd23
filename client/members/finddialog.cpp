/*
 * Builds the search windows that look up members by a typed value across both populations,
 * students and staff, and their four categories. A FindDescriptor supplies the captions, the
 * select list, the compared column and the result columns. The constructor lays out the text and
 * the match mode, two CategoryCheckLists that choose the categories to search, and eight result
 * pages, one per population and category; it then hides whatever the login's rights forbid. find
 * checks the input, builds one statement per ticked category with queryText, and runs each through
 * fill, which keeps the answer RecordSet alive in m_answers beside its list. A double click on a
 * hit emits showMember with the hit's branch and member id.
 */
#include "finddialog.h"

#include "data/datamodule.h"
#include "data/recordset.h"
#include "data/services.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace corvexa::client {

namespace {
// The member tables of both populations, their branch tables, and the
// journal of each category in the order of the category numbers.
const char* const kInfoTables[] = {"Stud_DYInfo", "Staff_DYInfo"};
// Indexed by population, 0 for students and 1 for staff, like kInfoTables and kPrefixes. A
// category's journal table is the prefix followed by kCategoryTables[category]: staff with
// category 2 gives "Staff_XinZen".
const char* const kBranchTables[] = {"DZB_XS", "DZB_ZG"};
const char* const kPrefixes[] = {"Stud_", "Staff_"};
const char* const kCategoryTables[] = {"XianYou", "YuSen", "XinZen", "JianSao"};
// The tab captions follow index(staff, category): the students' four categories sit at 0 to 3 and
// the staff's at 4 to 7.
const char* const kPageCaptions[] = {"学生现有", "学生预审", "学生新增", "学生减少",
                                     "职工现有", "职工预审", "职工新增", "职工减少"};
// Each population's check-list lines are a "//" heading, then one line per category in category
// order. Checkable item i of a CategoryCheckList is therefore category i.
const char* const kCheckLines[2][5] = {
    {"//学生党员", "学生现有党员", "学生预审党员", "学生新增党员", "学生减少党员"},
    {"//职工党员", "职工现有党员", "职工预审党员", "职工新增党员", "职工减少党员"}};
} // namespace

// The static descriptor is built on the first call and lives until the program ends, which is why
// FindMemberDialog may hold it by reference.
const FindDescriptor& findByName() {
    // branchColumn 7 is the position of "党支部ID" among the eight columns. Column 0, DY_ID, is the
    // key whose values fill reads into the list's keys and showHit emits as the member id.
    static const FindDescriptor d{
        "DlgFindDY",
        "查找党员",
        "姓名：",
        "全名匹配",
        "请输入要查找党员的姓名。",
        "Select A.DY_ID,A.Name,A.Sex,A.JiGuan,B.DZZ_ID,B.DZB_ID,C.DZZ_Name,D.ZB_Name  from ",
        "A.Name",
        {{"党员ID", "DY_ID"},
         {"姓名", "Name"},
         {"性别", "Sex"},
         {"籍贯", "JiGuan"},
         {"二级党组织", "DZZ_Name"},
         {"党支部", "ZB_Name"},
         {"党组织ID", "DZZ_ID"},
         {"党支部ID", "DZB_ID"}},
        7};
    return d;
}

const FindDescriptor& findByFormNumber() {
    // Same shape as findByName, with ZYS_No inserted at position 4; this pushes the branch id
    // column to position 8.
    static const FindDescriptor d{
        "DlgFindZYS",
        "查找入党志愿书",
        "入党志愿书编号：",
        "完全匹配",
        "请输入要查找入党志愿书编号。",
        "Select A.DY_ID,A.Name,A.Sex,A.ZYS_No,A.JiGuan,B.DZZ_ID,B.DZB_ID,C.DZZ_Name,D.ZB_Name  from ",
        "A.ZYS_No",
        {{"党员ID", "DY_ID"},
         {"姓名", "Name"},
         {"性别", "Sex"},
         {"籍贯", "JiGuan"},
         {"入党志愿书编号", "ZYS_No"},
         {"二级党组织", "DZZ_Name"},
         {"党支部", "ZB_Name"},
         {"党组织ID", "DZZ_ID"},
         {"党支部ID", "DZB_ID"}},
        8};
    return d;
}

CategoryCheckList::CategoryCheckList(const QStringList& lines, QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::NoSelection);
    for (const QString& line : lines) {
        auto* item = new QListWidgetItem(this);
        // A "//" line becomes a bold heading that is enabled but not checkable. It is left out of
        // m_items, so isTicked, setTicked and tickedCount see only the checkable lines.
        if (line.startsWith(QStringLiteral("//"))) {
            item->setText(line.mid(2));
            item->setFlags(Qt::ItemIsEnabled);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            continue;
        }
        item->setText(line);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Every checkable line starts ticked, so a new window searches all allowed categories
        // until the user unticks some.
        item->setCheckState(Qt::Checked);
        m_items.push_back(item);
    }
    // As tall as its lines.
    setFixedHeight(sizeHintForRow(0) * count() + 2 * frameWidth() + 4);
}

bool CategoryCheckList::isTicked(int item) const {
    // item is a position among the checkable lines only. m_items is indexed without a bounds
    // check, so item must lie in 0 to itemCount()-1.
    return m_items[size_t(item)]->checkState() == Qt::Checked;
}

void CategoryCheckList::setTicked(int item, bool ticked) {
    m_items[size_t(item)]->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

int CategoryCheckList::tickedCount() const {
    int count = 0;
    for (int i = 0; i < itemCount(); ++i)
        count += isTicked(i) ? 1 : 0;
    return count;
}

FindMemberDialog::FindMemberDialog(TDM& dm, const FindDescriptor& descriptor, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_descriptor(descriptor) {
    setObjectName(QString::fromLatin1(descriptor.objectName));
    setWindowTitle(QString::fromUtf8(descriptor.caption));
    setModal(false);

    auto* settings = new QGroupBox(QStringLiteral("查找设置"), this);
    auto* settingsLayout = new QGridLayout(settings);
    edtText = new QLineEdit(settings);
    rbExact = new QRadioButton(QString::fromUtf8(descriptor.exactChoice), settings);
    rbPart = new QRadioButton(QStringLiteral("部分匹配"), settings);
    // Exact matching is the default; the choice is read by queryText at each search.
    rbExact->setChecked(true);
    settingsLayout->addWidget(new QLabel(QString::fromUtf8(descriptor.fieldLabel), settings), 0, 0);
    settingsLayout->addWidget(edtText, 0, 1, 1, 3);
    settingsLayout->addWidget(rbExact, 1, 1);
    settingsLayout->addWidget(rbPart, 1, 2);
    settingsLayout->setColumnStretch(3, 1);

    auto* range = new QGroupBox(QStringLiteral("查找范围"), this);
    auto* rangeLayout = new QHBoxLayout(range);
    // p 0 builds the students' list (chkStud) and p 1 the staff's (chkStaff), in the same order as
    // m_checkLists.
    for (int p = 0; p < 2; ++p) {
        QStringList lines;
        for (const char* line : kCheckLines[p])
            lines << QString::fromUtf8(line);
        m_checkLists[size_t(p)] = new CategoryCheckList(lines, range);
        m_checkLists[size_t(p)]->setObjectName(QString::fromLatin1(p ? "chkStaff" : "chkStud"));
        rangeLayout->addWidget(m_checkLists[size_t(p)]);
    }

    auto* results = new QGroupBox(QStringLiteral("查找结果"), this);
    auto* resultsLayout = new QVBoxLayout(results);
    pages = new QTabWidget(results);
    for (int p = 0; p < 2; ++p) {
        for (int category = 0; category < 4; ++category) {
            auto* list = new ListView(pages);
            // The object names ListResult0 to ListResult7 follow index(p, category), as the tab
            // order does.
            list->setObjectName(QStringLiteral("ListResult%1").arg(index(p, category)));
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setSortable(false); // hits stay in the order the server gave them
            QList<ListViewColumn> headers;
            for (const FindColumn& column : descriptor.columns)
                headers.push_back({QString::fromUtf8(column.caption), {}});
            list->setColumns(headers);
            const bool staff = p == 1;
            // Each list captures its own population and category by value, so a double click
            // reports the page it came from.
            connect(list, &QAbstractItemView::doubleClicked, this,
                    [this, staff, category] { showHit(staff, category); });
            pages->addTab(list, QString::fromUtf8(kPageCaptions[index(p, category)]));
            m_results[index(p, category)] = list;
        }
    }
    resultsLayout->addWidget(pages);

    btnFind = new QPushButton(QStringLiteral("查找"), this);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnFind->setDefault(true);
    connect(btnFind, &QPushButton::clicked, this, &FindMemberDialog::find);
    // Close only hides the window. The window is modeless, so when it is shown again it still has
    // its last text, ticks and results.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::hide);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnFind);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(settings);
    layout->addWidget(range);
    layout->addWidget(results, 1);
    layout->addLayout(buttons);
    resize(720, 560);

    // A population the account may not manage cannot be searched: its list is
    // disabled and unticked, its result pages hidden.
    const bool rights[] = {dm.login.GL_XueSheng, dm.login.GL_ZhiGong};
    // For a population without the right, unticking keeps tickedCount from counting categories
    // that cannot be searched. Ticking nothing in the allowed population still gives the range
    // error in find.
    for (int p = 0; p < 2; ++p) {
        CategoryCheckList* list = m_checkLists[size_t(p)];
        list->setEnabled(rights[p]);
        for (int category = 0; category < 4; ++category) {
            if (!rights[p]) list->setTicked(category, false);
            pages->setTabVisible(pageOf(p, category), rights[p]);
        }
    }
    // With neither right, no tab is visible and the current tab stays as it was.
    openFirstVisiblePage();
}

FindMemberDialog::~FindMemberDialog() = default;

// Joins the population's member table A, the category journal B, DZZ_List C and the branch table D
// on member, organization and branch ids. It keeps only rows of the logged-in organization's
// DZZ_ID. Exact matching compares the column with the text quoted by TDM::quoted; partial matching
// wraps the text in % on both sides, so Like finds it anywhere in the value.
QString FindMemberDialog::queryText(bool staff, int category, const QString& text) const {
    const int p = staff ? 1 : 0;
    const QString column = QString::fromLatin1(m_descriptor.conditionColumn);
    const QString condition =
        rbExact->isChecked() ? u' ' + column + u'=' + TDM::quoted(text)
                             : u' ' + column + QStringLiteral(" Like ") + TDM::quoted(u'%' + text + u'%');
    return QString::fromLatin1(m_descriptor.selectHead) + QString::fromLatin1(kInfoTables[p]) +
           QStringLiteral(" A, ") + QString::fromLatin1(kPrefixes[p]) +
           QString::fromLatin1(kCategoryTables[category]) + QStringLiteral(" B, DZZ_List C, ") +
           QString::fromLatin1(kBranchTables[p]) +
           QStringLiteral(" D  where A.DY_ID=B.DY_ID and B.DZZ_ID=C.DZZ_ID and B.DZB_ID=D.ZB_ID and  "
                          "B.DZZ_ID=") +
           TDM::quoted(m_dm.login.DZZ_ID) + QStringLiteral(" and ") + condition;
}

void FindMemberDialog::find() {
    const QString text = edtText->text().trimmed();
    // Text that is empty after trimming gets the descriptor's own message, and no query runs.
    if (text.isEmpty()) {
        ShowError(QString::fromUtf8(m_descriptor.emptyMessage));
        return;
    }
    // A disabled population was unticked in the constructor, so it adds nothing to this sum.
    if (m_checkLists[0]->tickedCount() + m_checkLists[1]->tickedCount() == 0) {
        ShowError(QStringLiteral("请指定查找范围！"));
        return;
    }
    for (int p = 0; p < 2; ++p) {
        const CategoryCheckList* list = m_checkLists[size_t(p)];
        // A population without the right is skipped entirely; its tabs stay hidden from the
        // constructor.
        if (!list->isEnabled()) continue;
        for (int category = 0; category < 4; ++category) {
            const bool ticked = list->isTicked(category);
            // An unticked category's tab is hidden, but its list keeps the rows of an earlier
            // search.
            pages->setTabVisible(pageOf(p, category), ticked);
            if (!ticked) continue;
            // Categories are searched in page order. If one query fails, the pages before it have
            // already been refilled and shown.
            fill(index(p, category), queryText(p, category, text));
        }
    }
    // After the searches, the first visible result page becomes the current tab.
    openFirstVisiblePage();
    ShowInfo(QStringLiteral("查找完成！"));
}

// One row per answer row, in the order the server gave them. The answer is
// kept for the list to show; a failing statement leaves the list as it was.
void FindMemberDialog::fill(size_t list, const QString& statement) {
    // CDS_Temp lends only its provider name. Each answer is a new RecordSet named CDS_Found plus
    // the list's index, on the data module's connection.
    const RecordSet& temp = m_dm.CDS_Temp();
    auto answer = std::make_unique<RecordSet>(QStringLiteral("CDS_Found%1").arg(list), temp.providerName(),
                                              &m_dm.connection());
    // OpenSQL and the field checks below run before the list is touched. Any failure there
    // therefore leaves the list and its stored answer unchanged.
    m_dm.OpenSQL(*answer, statement);
    const QString key = QString::fromLatin1(m_descriptor.columns.front().field);
    QList<ListViewColumn> columns;
    for (const FindColumn& column : m_descriptor.columns) {
        // Each descriptor field is required in the answer before a column is bound to it. Every
        // column is keyed by the first field, DY_ID.
        answer->requireField(QString::fromLatin1(column.field));
        columns << ListViewColumn::ofField(QString::fromUtf8(column.caption), *answer, key,
                                           QString::fromLatin1(column.field));
    }
    const int keyField = answer->requireField(key);
    QStringList ids;
    for (int r = 0; r < answer->rowCount(); ++r)
        ids << answer->displayText(r, keyField);
    m_results[list]->setColumns(columns);
    m_results[list]->setKeys(ids);
    // The list is switched to the new columns before the old answer is released. The old RecordSet
    // therefore outlives the columns that pointed into it.
    m_answers[list] = std::move(answer);
}

// When no tab is visible, the current tab is left unchanged.
void FindMemberDialog::openFirstVisiblePage() {
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->isTabVisible(i)) {
            pages->setCurrentIndex(i);
            return;
        }
    }
}

// The current row may be unselected, for example after a click toggled it off; only a selected row
// emits showMember. The branch id is read from the descriptor's branchColumn and the member id
// from column 0.
void FindMemberDialog::showHit(bool staff, int category) {
    const ListView* list = resultList(staff, category);
    const int row = list->currentRow();
    if (!list->isRowSelected(row)) return;
    emit showMember(staff, list->text(row, m_descriptor.branchColumn), list->text(row, 0), category);
}

} // namespace corvexa::client
