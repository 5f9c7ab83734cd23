#pragma once
// "变更记录": a member's changes as the server's audit trail holds them, newest
// first, one line per changed field with its caption and its old and new
// value, and their export to a workbook.
#include <QDialog>

namespace corvexa::client {

class ListView;
class TDM;

class TDlgHistory : public QDialog {
    Q_OBJECT
public:
    // Reads the history at once; a refusal of the server is thrown.
    TDlgHistory(TDM& dm, const QString& memberId, const QString& name, QWidget* parent = nullptr);

    ListView* list() const { return m_list; }
    // The list into a new workbook, under the member's name and number.
    void exportList();

    // A field's caption in the list ("姓名" for Name, "党支部" for DZB_ID).
    static QString fieldCaption(const QString& field);
    // What a table's rows are to the member ("学生党员基本信息", "现有党员", …).
    static QString tableCaption(const QString& table);

private:
    void load();
    // A value as the list shows it: branches and the organization by name,
    // yes/no fields as 是/否, dates without a midnight time.
    QString shown(const QString& field, const QString& value) const;

    struct Line {
        QString time, login, kind, table, field, oldValue, newValue;
    };
    TDM& m_dm;
    QString m_memberId, m_name;
    QList<Line> m_lines;
    ListView* m_list = nullptr;
};

} // namespace corvexa::client
