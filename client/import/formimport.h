#pragma once
// TFormXSImportEXL, TFormXSImportYS, TFormZGImportEXL, TFormZGImportYS: one
// window that imports members of a branch from a sheet of a workbook the user
// picks, driven by its ImportKind.
#include "columnmapping.h"
#include "importkinds.h"
#include "memberstore.h"

#include <QDialog>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace corvexa::office {
class WorkbookReader;
}

namespace corvexa::client {

class TDM;

// Where the imported rows go and what to refresh afterwards.
struct ImportTarget {
    QString branchId;
    QString branchName;
    // Runs after every import that reached the server, stored or rolled back:
    // the member frame marks its list stale and reloads it when it is open.
    std::function<void()> refreshPage;
};

class TFormImport : public QDialog {
    Q_OBJECT
public:
    // Imports of more rows than this show a progress dialog with a cancel.
    static constexpr int kProgressRows = 300;
    // The preview shows the first rows of the chosen sheet.
    static constexpr int kPreviewRows = 8;
    // The repeated rows the question lists by name.
    static constexpr int kListedRepeats = 20;

    TFormImport(TDM& dm, ImportWindow window, ImportTarget target, QWidget* parent = nullptr);
    ~TFormImport() override;

    const ImportKind& kind() const { return m_kind; }
    QTableWidget* grid() const { return m_grid; }
    QSpinBox* firstRow() const { return m_first; }
    QSpinBox* lastRow() const { return m_last; }
    QComboBox* sheets() const { return m_sheets; }
    QTableWidget* preview() const { return m_preview; }
    QLabel* rowCountLabel() const { return m_rowCount; }
    QAction* actImport = nullptr;
    QAction* actClose = nullptr;

    // Opens a workbook and lists its sheets; a failure is shown. Empty: asks
    // the user through the file service.
    bool chooseWorkbook(const QString& path = {});
    QString workbookPath() const;
    // The grid's column entry of a field (tests type into it).
    void setColumnEntry(const QString& field, const QString& entry);
    QString columnEntry(const QString& field) const;

    // Tests watch or cancel the filling here; unset, long imports show a
    // progress dialog.
    ImportProgress progress;

    void done(int result) override;

private:
    void buildGrid();
    void showRemembered();
    bool listSheets(const QString& path, bool quiet);
    QList<MappingRow> mappingRows() const;
    QList<FieldRule> rules() const;
    bool openChosenSheet(office::WorkbookReader& reader);
    void showSheet();
    void runImport();
    // Lists the rows of people already there or repeated; true to import the
    // others (their rows in `skip`), false to stop.
    bool askAboutRepeats(const QList<ColumnEntry>& mapping, const CellText& cell, int first, int last,
                         QSet<int>& skip);
    void storeRows(const QList<ColumnEntry>& mapping, const CellText& cell, int first, int last,
                   const QSet<int>& skip);
    int rowOf(const QString& field) const;

    TDM& m_dm;
    const ImportKind& m_kind;
    ImportTarget m_target;
    RememberedImport m_remembered;
    QHash<QString, QString> m_titles; // FldName → FldTitle
    QTableWidget* m_grid;
    QLineEdit* m_file;
    QComboBox* m_sheets;
    QSpinBox* m_first;
    QSpinBox* m_last;
    QTableWidget* m_preview;
    QLabel* m_rowCount;
    std::unique_ptr<office::WorkbookReader> m_reader; // the chosen workbook, for the preview
};

} // namespace corvexa::client
