/*
 * Builds and runs the member import window. The constructor lays out the toolbar, the workbook and
 * sheet pickers, a preview of the chosen sheet, a grid that maps each dictionary field to a column
 * letter, and the first and last row boxes. It then fills the grid from the field dictionary and
 * restores the mapping, workbook, sheet and end row that done saved last time. The WorkbookReader
 * kept after choosing a file serves only the preview; runImport reopens the file, checks the rows
 * against the kind's rules, asks about repeated members, confirms the count and hands the rows to
 * MemberStore.
 */
#include "formimport.h"

#include "data/datamodule.h"
#include "data/errors.h"
#include "data/services.h"
#include "data/widgethelpers.h"
#include "frames/appicons.h"
#include "office/fileservice.h"
#include "office/workbookreader.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace corvexa::client {
namespace {

// Column indexes of the mapping grid; FieldColumn holds the dictionary field name and is hidden,
// and LetterColumn is the only column the user fills in.
enum GridColumn { FieldColumn = 0, TitleColumn = 1, TypeColumn = 2, LetterColumn = 3 };

// The letter column offers "A" to "Z" and still takes what is typed.
class ColumnLetterDelegate : public GridCellDelegate {
public:
    using GridCellDelegate::GridCellDelegate;
    // The empty first item lets a cell be cleared; because the box is editable, an entry outside
    // the listed letters can still be typed.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->addItem(QString());
        for (int c = 1; c <= 26; ++c)
            box->addItem(columnLetter(c));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        box->setCurrentText(index.data().toString());
        box->lineEdit()->selectAll(); // a letter typed into a filled cell replaces it
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // The text is stored unchecked; collectMapping in runImport judges the entries and reports
        // a bad one through its error.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }
};

QTableWidgetItem* fixedItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled); // neither selected nor edited
    return item;
}

QSpinBox* rowBox(int value, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(0, 1048576); // a sheet's rows
    box->setValue(value);
    return box;
}

} // namespace

TFormImport::TFormImport(TDM& dm, ImportWindow window, ImportTarget target, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_kind(importKind(window)), m_target(std::move(target)),
      m_remembered(QString::fromLatin1(m_kind.section)) {
    setObjectName(QString::fromLatin1(m_kind.className));
    setWindowTitle(QString::fromUtf8(m_kind.caption));
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actImport = bar->addAction(appIcon("import_excel"), QStringLiteral("数据导入"));
    actImport->setObjectName(QStringLiteral("actImport"));
    actImport->setToolTip(QStringLiteral("从Excel导入数据"));
    actImport->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Z));
    actClose = bar->addAction(appIcon("close"), QStringLiteral("关闭窗口"));
    actClose->setObjectName(QStringLiteral("actClose"));
    actClose->setToolTip(QStringLiteral("关闭本窗口"));
    actClose->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Y));
    // The import runs inside runAction rather than being called directly.
    connect(actImport, &QAction::triggered, this, [this] { runAction([this] { runImport(); }); });
    // reject ends in the overridden done, so closing the window also saves the workbook, sheet and
    // end row.
    connect(actClose, &QAction::triggered, this, &QDialog::reject);
    layout->addWidget(bar);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Excel文件："), this));
    m_file = new QLineEdit(this);
    // Read-only: the path is set only by listSheets after the workbook opened.
    m_file->setReadOnly(true);
    fileRow->addWidget(m_file, 1);
    auto* browse = new QPushButton(QStringLiteral("选择文件..."), this);
    connect(browse, &QPushButton::clicked, this, [this] { chooseWorkbook(); });
    fileRow->addWidget(browse);
    fileRow->addWidget(new QLabel(QStringLiteral("工作表："), this));
    m_sheets = new QComboBox(this);
    m_sheets->setMinimumContentsLength(12);
    fileRow->addWidget(m_sheets);
    layout->addLayout(fileRow);

    auto* preview = new QGroupBox(QStringLiteral("工作表预览"), this);
    auto* previewLayout = new QVBoxLayout(preview);
    m_preview = new QTableWidget(0, 0, preview);
    m_preview->setObjectName(QStringLiteral("previewGrid"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Tall enough for kPreviewRows rows plus one more row height for the header; with 8 preview
    // rows that is 9 row heights and 8 pixels.
    m_preview->setFixedHeight(m_preview->verticalHeader()->defaultSectionSize() * (kPreviewRows + 1) + 8);
    previewLayout->addWidget(m_preview);
    m_rowCount = new QLabel(preview);
    m_rowCount->setObjectName(QStringLiteral("rowCount"));
    previewLayout->addWidget(m_rowCount);
    layout->addWidget(preview);
    // Also fires when listSheets clears and refills the combo, so a newly chosen workbook shows
    // its first sheet.
    connect(m_sheets, &QComboBox::currentIndexChanged, this, [this] { showSheet(); });

    auto* mapping = new QGroupBox(QStringLiteral("字段与Excel数据列的对应（各字段都需要指定列）"), this);
    auto* mappingLayout = new QVBoxLayout(mapping);
    m_grid = new QTableWidget(0, 4, mapping);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("字段"), QStringLiteral("字段名称"),
                                       QStringLiteral("数据类型"), QStringLiteral("Excel列")});
    m_grid->setColumnHidden(FieldColumn, true);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    auto* delegate = new ColumnLetterDelegate(m_grid);
    delegate->setAlignmentCode(LetterColumn, QStringLiteral("1"));
    m_grid->setItemDelegate(delegate);
    mappingLayout->addWidget(m_grid);
    layout->addWidget(mapping, 1);

    auto* rows = new QGroupBox(QStringLiteral("导入数据行"), this);
    auto* rowsLayout = new QHBoxLayout(rows);
    m_first = rowBox(m_kind.firstRow, rows);
    m_last = rowBox(m_kind.lastRow, rows);
    rowsLayout->addWidget(new QLabel(QStringLiteral("数据起始行："), rows));
    rowsLayout->addWidget(m_first);
    rowsLayout->addWidget(new QLabel(QStringLiteral("数据结束行："), rows));
    rowsLayout->addWidget(m_last);
    rowsLayout->addStretch(1);
    layout->addWidget(rows);

    // buildGrid has to run first: showRemembered writes into the letter cells it creates, and
    // opening the remembered workbook fills the sheet combo, whose change runs showSheet.
    buildGrid();
    showRemembered();
    resize(640, 760);
}

TFormImport::~TFormImport() = default;

void TFormImport::buildGrid() {
    RecordSet& fields = m_dm.set(u"CDS_FldList");
    // Closed and reopened so the field dictionary is read for this population's table id.
    fields.close();
    fields.setParam(QStringLiteral("ATabID"), m_kind.students ? m_dm.login.StudTabID : m_dm.login.StaffTabID);
    fields.open();
    for (int r = 0; r < fields.rowCount(); ++r) {
        const QString name = fields.value(r, fields.requireField(u"FldName")).text().trimmed();
        // Each kind leaves out DY_ID, which MemberStore assigns itself; the comparison ignores
        // case.
        if (m_kind.leftOut.contains(name, Qt::CaseInsensitive)) continue;
        const QString title = fields.value(r, fields.requireField(u"FldTitle")).text();
        // Field name to title, later used by the row checks and in MemberStore's error messages.
        m_titles.insert(name, title);
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        m_grid->setItem(row, FieldColumn, fixedItem(name));
        m_grid->setItem(row, TitleColumn, fixedItem(title));
        m_grid->setItem(row, TypeColumn, fixedItem(fields.value(r, fields.requireField(u"FldType")).text()));
        // Every row gets a letter item, so item(row, LetterColumn) is never null for rowOf,
        // columnEntry or mappingRows.
        m_grid->setItem(row, LetterColumn, new QTableWidgetItem);
    }
}

void TFormImport::showRemembered() {
    m_remembered.load();
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const QString field = m_grid->item(row, FieldColumn)->text();
        if (m_remembered.columns.contains(field))
            m_grid->item(row, LetterColumn)->setText(columnLetter(m_remembered.columns.value(field)));
    }
    // Quiet: a remembered workbook that no longer opens is skipped without a message.
    if (!m_remembered.workbook.isEmpty() && listSheets(m_remembered.workbook, true)) {
        const int sheet = m_sheets->findText(m_remembered.sheet);
        if (sheet >= 0) m_sheets->setCurrentIndex(sheet);
        // The end row used last time with this sheet, not the last filled row.
        if (m_remembered.lastRow > 0 && m_sheets->currentText() == m_remembered.sheet)
            m_last->setValue(m_remembered.lastRow);
    }
}

void TFormImport::showSheet() {
    // Cleared first, so a missing reader or a sheet that cannot be selected leaves an empty
    // preview and no row count.
    m_preview->clear();
    m_preview->setRowCount(0);
    m_preview->setColumnCount(0);
    m_rowCount->clear();
    if (!m_reader || !m_reader->selectSheet(m_sheets->currentIndex())) return;
    const int rows = m_reader->rowCount();
    // At most 26 columns, matching the letters A to Z that the letter column offers.
    const int columns = std::min(m_reader->columnCount(), 26);
    m_preview->setRowCount(std::min(rows, kPreviewRows));
    m_preview->setColumnCount(columns);
    QStringList letters;
    for (int c = 1; c <= columns; ++c)
        letters << columnLetter(c);
    m_preview->setHorizontalHeaderLabels(letters);
    // The reader's rows and columns count from 1, the table's from 0.
    for (int r = 1; r <= m_preview->rowCount(); ++r)
        for (int c = 1; c <= columns; ++c)
            if (const QString text = m_reader->cellText(r, c); !text.isEmpty())
                m_preview->setItem(r - 1, c - 1, new QTableWidgetItem(text));
    m_preview->resizeColumnsToContents();
    m_rowCount->setText(QStringLiteral("工作表“%1”共 %2 行").arg(m_sheets->currentText()).arg(rows));
    // Kept unchanged when the sheet has fewer rows than the first data row: with first row 8 and a
    // 5-row sheet, the end row stays as it was.
    if (rows >= m_first->value()) m_last->setValue(rows); // the last filled row
}

bool TFormImport::chooseWorkbook(const QString& path) {
    QString chosen = path;
    if (chosen.isEmpty())
        chosen = office::fileService().openFileName(
            this, QStringLiteral("选择要导入的Excel工作簿"),
            QStringLiteral("Excel 工作簿 (*.xlsx *.xls *.ods *.csv);;所有文件 (*)"));
    // A cancelled file dialog returns false without a message.
    if (chosen.isEmpty()) return false;
    return listSheets(chosen, false);
}

bool TFormImport::listSheets(const QString& path, bool quiet) {
    // Opened into a local reader that is moved into m_reader only on success, so a failed open
    // keeps the previous workbook, its path and its sheets.
    office::WorkbookReader reader;
    const office::OfficeResult opened = reader.open(path);
    if (!opened) {
        if (!quiet) ShowError(opened.text());
        return false;
    }
    m_file->setText(path);
    m_reader = std::make_unique<office::WorkbookReader>(std::move(reader));
    m_sheets->clear(); // shows the first sheet
    m_sheets->addItems(m_reader->sheetNames());
    return true;
}

QString TFormImport::workbookPath() const {
    return m_file->text();
}

int TFormImport::rowOf(const QString& field) const {
    for (int row = 0; row < m_grid->rowCount(); ++row)
        if (m_grid->item(row, FieldColumn)->text().compare(field, Qt::CaseInsensitive) == 0) return row;
    return -1;
}

void TFormImport::setColumnEntry(const QString& field, const QString& entry) {
    const int row = rowOf(field);
    // An unknown field is ignored.
    if (row >= 0) m_grid->item(row, LetterColumn)->setText(entry);
}

QString TFormImport::columnEntry(const QString& field) const {
    const int row = rowOf(field);
    return row < 0 ? QString() : m_grid->item(row, LetterColumn)->text();
}

QList<MappingRow> TFormImport::mappingRows() const {
    QList<MappingRow> rows;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        rows.append({m_grid->item(row, FieldColumn)->text(), m_grid->item(row, TitleColumn)->text(),
                     m_grid->item(row, LetterColumn)->text()});
    return rows;
}

QList<FieldRule> TFormImport::rules() const {
    QList<FieldRule> out;
    for (const QString& field : m_kind.checked)
        out.append(ruleFor(m_dm, field, m_kind.preReview));
    return out;
}

bool TFormImport::openChosenSheet(office::WorkbookReader& reader) {
    if (workbookPath().isEmpty()) {
        ShowError(QStringLiteral("请选择要导入的Excel文件。"));
        return false;
    }
    // Read afresh: the file may have been edited since it was chosen.
    const office::OfficeResult opened = reader.open(workbookPath());
    if (!opened) {
        ShowError(opened.text());
        return false;
    }
    // The sheet is found again by name, not by index, since the reopened file may list its sheets
    // differently.
    const int sheet = reader.sheetNames().indexOf(m_sheets->currentText());
    if (sheet < 0 || !reader.selectSheet(sheet)) {
        ShowError(QStringLiteral("工作簿中没有工作表“%1”。").arg(m_sheets->currentText()));
        return false;
    }
    return true;
}

void TFormImport::runImport() {
    m_grid->setCurrentIndex(QModelIndex()); // a letter still being typed counts
    const int first = m_first->value();
    const int last = m_last->value();
    if (last < first) {
        ShowError(QStringLiteral("数据起始行不能大于数据结束行！"));
        return;
    }
    const CollectedMapping mapping = collectMapping(mappingRows());
    // Merged before the error check, so the entries are remembered even when the mapping is
    // refused.
    m_remembered.merge(mapping.entries);
    if (!mapping.error.isEmpty()) {
        ShowError(mapping.error);
        return;
    }
    if (mapping.entries.isEmpty()) {
        ShowError(QStringLiteral("请指定字段对应的Excel列。"));
        return;
    }
    // One reading of the workbook serves the checks and the records.
    office::WorkbookReader reader;
    if (!openChosenSheet(reader)) return;
    // The same reader serves the checks, the repeat search and the stored records.
    const CellText cell = [&reader](int row, int column) { return reader.cellText(row, column); };
    // Any failure comes back as a message text; an empty text means all rows passed.
    const QString broken = checkRows(rules(), mapping.entries, m_titles, cell, first, last, clock().today());
    if (!broken.isEmpty()) {
        ShowError(broken);
        return;
    }
    QSet<int> skip;
    if (!askAboutRepeats(mapping.entries, cell, first, last, skip)) return;
    // For example rows 8 to 15 with 2 rows skipped give 8 - 2 = 6 members.
    const int count = last - first + 1 - int(skip.size());
    // %1 in the kind's confirm text takes the branch's name; the second line adds the count.
    if (AskConfirm(QString::fromUtf8(m_kind.confirmText).arg(m_target.branchName) +
                   QStringLiteral("\n\n共 %1 名%2将被导入。")
                       .arg(count)
                       .arg(m_kind.preReview ? QStringLiteral("预审党员") : QStringLiteral("党员"))) !=
        MessageAnswer::Yes)
        return;
    storeRows(mapping.entries, cell, first, last, skip);
}

bool TFormImport::askAboutRepeats(const QList<ColumnEntry>& mapping, const CellText& cell, int first,
                                  int last, QSet<int>& skip) {
    const QList<RepeatedRow> repeated =
        repeatedRows(existingMembers(m_dm, m_kind), mapping, cell, first, last);
    if (repeated.isEmpty()) return true;
    QStringList lines;
    for (const RepeatedRow& r : repeated) {
        // Every repeated row is skipped, but only the first kListedRepeats are listed: 25 repeats
        // list 20 lines plus a total line.
        skip.insert(r.row);
        if (lines.size() < kListedRepeats) lines << r.why;
    }
    if (repeated.size() > kListedRepeats) lines << QStringLiteral("……（共 %1 行）").arg(repeated.size());
    // When every row of the range is repeated there is nothing to import, so an error is shown
    // instead of the question.
    if (skip.size() == last - first + 1) {
        ShowError(QStringLiteral("以下各行的党员已经存在，或在表中重复，没有可以导入的党员：\n\n") +
                  lines.join(u'\n'));
        return false;
    }
    return AskConfirm(QStringLiteral("以下各行的党员已经存在，或在表中重复：\n\n") + lines.join(u'\n') +
                      QStringLiteral("\n\n选择“是”跳过这些行，导入其余各行；选择“否”停止导入。")) ==
           MessageAnswer::Yes;
}

void TFormImport::storeRows(const QList<ColumnEntry>& mapping, const CellText& cell, int first, int last,
                            const QSet<int>& skip) {
    std::unique_ptr<QProgressDialog> dialog;
    ImportProgress shown = progress;
    // A dialog is made only when no callback was set and the range has more than kProgressRows
    // rows: 301 rows show one, 300 do not.
    if (!shown && last - first + 1 > kProgressRows) {
        dialog = std::make_unique<QProgressDialog>(QStringLiteral("正在读取Excel数据..."),
                                                   QStringLiteral("取消"), 0, last - first + 1, this);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setMinimumDuration(0);
        // The callback moves the bar and returns false once the user has cancelled, which makes
        // fill give back its numbers and return false.
        shown = [d = dialog.get()](int done, int) {
            d->setValue(done);
            return !d->wasCanceled();
        };
    }
    try {
        MemberStore store(m_dm, m_kind, m_target.branchId);
        if (!store.fill(mapping, m_titles, cell, first, last, shown, skip))
            return; // cancelled: nothing stored
        if (dialog) {
            dialog->setLabelText(QStringLiteral("正在保存到服务器..."));
            dialog->setCancelButton(nullptr); // the transaction is one request
        }
        const bool stored = store.store();
        // Closed before the page refresh and the result message.
        dialog.reset();
        // Runs whether the transaction was stored or rolled back.
        if (m_target.refreshPage) m_target.refreshPage();
        if (stored) ShowInfo(QString::number(store.count()) + QString::fromUtf8(m_kind.successText));
    } catch (const std::exception& e) {
        dialog.reset();
        // A DataError's own message is preferred; any other exception shows its what() text.
        const auto* data = dynamic_cast<const DataError*>(&e);
        ShowError(QStringLiteral("导入数据时出现错误，导入过程中断!\n\n") +
                  (data ? data->message() : QString::fromUtf8(e.what())));
    }
}

void TFormImport::done(int result) {
    // Saved on every close, whether the window was accepted or rejected.
    m_remembered.workbook = workbookPath();
    m_remembered.sheet = m_sheets->currentText();
    m_remembered.lastRow = m_last->value();
    m_remembered.save();
    QDialog::done(result);
}

} // namespace corvexa::client
