#pragma once
// The organization's mobile members of one population: their list, a
// decrease that takes one of them off the current members, and the export.
// One class serves students (tag 61) and staff (tag 62), driven by a
// MobilePopulation.
#include "frames/framebasic.h"

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDialog;
class QTableView;

namespace corvexa::client {

class RecordSet;
class RecordSetModel;
class EditController;
class TDM;
class TDlgJianSaoDY;

struct MobileColumn {
    const char* field;
    int width; // characters
    const char* caption;
};

struct MobilePopulation {
    int tag;
    const char* set;           // CDS_XSLD_Info / CDS_ZGLD_Info
    const char* title;         // with %1 for the count
    const char* tablePrefix;   // Stud / Staff
    const char* deleteCurrent; // the statement that takes him off the current members
    const char* exportType;
    std::vector<MobileColumn> columns; // the grid's and the export's, in order
};
const MobilePopulation& studentMobiles();
const MobilePopulation& staffMobiles();

class TFrameLD : public TFrameBasic {
    Q_OBJECT
public:
    TFrameLD(TDM& dm, const MobilePopulation& population, QWidget* parent = nullptr);
    ~TFrameLD() override;

    int tag() const override { return m_population.tag; }
    void FrameInit() override;
    bool FrameCanLeave() override { return true; }
    void FrameLeave() override {}
    // The title with the count of rows read; the rows are not read again.
    void FrameShow() override;
    // Makes the member with that identifier the grid's current, selected row.
    void showCategoryItem(int category, const QString& memberId) override;

    RecordSet& members() const;
    QTableView* grid() const { return m_grid; }
    QAction* actRefresh;
    QAction* actDelete;
    QAction* actExport;

    // Reads the rows again.
    void refresh();
    // Takes the grid's current member, named in the dialog, off the current
    // members: one journal row, his current row gone, no longer mobile; all
    // or nothing. Nothing without a current member.
    void decrease();
    void exportList();

    // How the decrease dialog is run and a statement sent (tests step in).
    std::function<int(QDialog&)> execDialog;
    std::function<void(const QString&)> execStatement;

private:
    TDM& m_dm;
    const MobilePopulation& m_population;
    QTableView* m_grid;
    RecordSetModel* m_model = nullptr;
    EditController* m_edit = nullptr;
    std::unique_ptr<TDlgJianSaoDY> m_decreaseDialog; // kept, so the last choice is offered again
};

} // namespace corvexa::client
