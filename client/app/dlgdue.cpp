/*
 * Builds the due-items window from one server record set. reload fills a two-level tree in which
 * each header row of the answer starts a kind and the rows after it become that kind's entries. A
 * double click on an entry passes its target, id and branch to the opener given at construction.
 * The show-after-login checkbox reads and writes one settings key directly, so its state persists
 * without any save step. showsAfterLogin and note are static, so callers can use them without a
 * window.
 */
#include "dlgdue.h"

#include "data/datamodule.h"
#include "data/services.h"
#include "data/settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace corvexa::client {

namespace {
// Read by showsAfterLogin and written by the checkbox's toggled handler; both must use this same
// key.
const char* const kSetting = "ShowDueAfterLogin";
enum Column { NameColumn, IdColumn, BranchColumn, DateColumn, NoteColumn };
// Custom roles on the name column of each entry carry the three DueEntry fields. They start at
// Qt::UserRole so they cannot collide with the display or decoration data of the item.
enum Role { OpensRole = Qt::UserRole, IdRole, BranchRole };
} // namespace

bool TDlgDue::showsAfterLogin(TDM& dm) {
    const QVariant value = dm.settings().value(QString::fromLatin1(kSetting));
    // An absent value counts as on, so the window shows after the first login until the user
    // unticks the box.
    return !value.isValid() || value.toBool();
}

QString TDlgDue::note(const QString& kind, const QDate& since, const QDate& today) {
    // Without a start date, only an election kind gets text, a warning that its date is missing;
    // every other kind gets an empty note.
    if (!since.isValid()) return kind.endsWith(u"_Election") ? QStringLiteral("没有换届日期") : QString();
    const qint64 days = since.daysTo(today);
    // A probation year is taken as 366 days. With since 100 days before today the note says 266
    // days remain, and from day 366 on it gives the days elapsed instead.
    if (kind.endsWith(u"_Probation"))
        return days >= 366 ? QStringLiteral("预备期已满一年（%1天）").arg(days)
                           : QStringLiteral("%1天后满一年").arg(366 - days);
    return QStringLiteral("已过%1天").arg(days);
}

TDlgDue::TDlgDue(TDM& dm, Opener opener, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_open(std::move(opener)) {
    setObjectName(QStringLiteral("DlgDue"));
    setWindowTitle(QStringLiteral("待办提醒"));
    auto* layout = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("DueTree"));
    m_tree->setHeaderLabels({QStringLiteral("事项 / 姓名"), QStringLiteral("编号"), QStringLiteral("党支部"),
                             QStringLiteral("日期"), QStringLiteral("说明")});
    m_tree->setColumnWidth(NameColumn, 300);
    m_tree->setColumnWidth(IdColumn, 100);
    m_tree->setColumnWidth(BranchColumn, 170);
    m_tree->setColumnWidth(DateColumn, 95);
    m_tree->setToolTip(QStringLiteral("双击一项，打开处理它的窗口"));
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { runAction([this, item] { open(item); }); });
    layout->addWidget(m_tree);
    auto* row = new QHBoxLayout;
    m_showAfterLogin = new QCheckBox(QStringLiteral("登录后有待办事项时自动显示"), this);
    m_showAfterLogin->setObjectName(QStringLiteral("ShowAfterLogin"));
    m_showAfterLogin->setChecked(showsAfterLogin(dm));
    connect(m_showAfterLogin, &QCheckBox::toggled, this,
            [this](bool on) { m_dm.settings().setValue(QString::fromLatin1(kSetting), on); });
    row->addWidget(m_showAfterLogin);
    row->addStretch();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* refresh = buttons->addButton(QStringLiteral("刷新"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    connect(refresh, &QPushButton::clicked, this, [this] { runAction([this] { reload(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    row->addWidget(buttons);
    layout->addLayout(row);
    resize(860, 520);
}

int TDlgDue::reload() {
    RecordSet& set = m_dm.set(u"CDS_DueItems");
    // Closing before setting the year parameter makes the following open query again with the
    // login's work year.
    set.close();
    set.setParam(QStringLiteral("AYear"), m_dm.login.WorkYear);
    set.open();
    m_tree->clear();
    m_total = 0;
    const int kind = set.fieldIndex(u"Kind"), caption = set.fieldIndex(u"Caption"),
              opens = set.fieldIndex(u"Opens"), count = set.fieldIndex(u"ItemCount"),
              id = set.fieldIndex(u"ItemID"), name = set.fieldIndex(u"ItemName"),
              branch = set.fieldIndex(u"BranchID"), branchName = set.fieldIndex(u"BranchName"),
              since = set.fieldIndex(u"Since");
    const QDate today = clock().today();
    QTreeWidgetItem* group = nullptr;
    for (int r = 0; r < set.rowCount(); ++r) {
        // A row without an item id is a kind's header. Its ItemCount, not the number of entry rows
        // that follow it, is what goes into the total returned.
        if (set.value(r, id).isNull()) {
            const qint64 n = set.value(r, count).toInt();
            m_total += int(n);
            group = new QTreeWidgetItem(
                m_tree, {QStringLiteral("%1（%2）").arg(set.value(r, caption).text()).arg(n)});
            QFont bold = group->font(NameColumn);
            bold.setBold(true);
            group->setFont(NameColumn, bold);
            group->setFirstColumnSpanned(true); // the caption and count read whole
            // A kind with nothing due stays listed but greyed out.
            group->setDisabled(n == 0);
            continue;
        }
        // Entry rows that come before the first header have no kind to sit under and are dropped.
        if (!group) continue;
        const QDate date = set.value(r, since).dateTime().date();
        auto* item = new QTreeWidgetItem(group, {set.value(r, name).text(), set.value(r, id).text(),
                                                 set.value(r, branchName).text(),
                                                 date.isValid() ? date.toString(Qt::ISODate) : QString(),
                                                 note(set.value(r, kind).text(), date, today)});
        item->setData(NameColumn, OpensRole, set.value(r, opens).text());
        item->setData(NameColumn, IdRole, set.value(r, id).text());
        item->setData(NameColumn, BranchRole, set.value(r, branch).text());
    }
    set.close();
    // Short kinds open; a long one stays closed until it is asked for.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setExpanded(m_tree->topLevelItem(i)->childCount() <= 20);
    return m_total;
}

void TDlgDue::open(QTreeWidgetItem* item) {
    // Only entries reach the opener, never headers, which have no parent. With an empty opener,
    // double clicks do nothing.
    if (!item || !item->parent() || !m_open) return;
    m_open({item->data(NameColumn, OpensRole).toString(), item->data(NameColumn, IdRole).toString(),
            item->data(NameColumn, BranchRole).toString()});
}

} // namespace corvexa::client
