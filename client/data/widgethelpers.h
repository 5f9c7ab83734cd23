#pragma once
// Helpers for the screens' controls: the numeric key filter, the combo filler
// and the grid-cell painter (lists: listview.h).
#include <QColor>
#include <QObject>
#include <QStyledItemDelegate>

class QComboBox;

namespace corvexa::client {

class RecordSet;

// Installed on numeric fields: Tab, Enter, Backspace, "." and the digits pass;
// any other typed character is swallowed with a beep. Text committed by an
// input method is held to the same rule. With a letter place (identity-card
// numbers: 18), an X, or an x taken as X, may also end a line edit's text in
// that place.
class NumKeyFilter : public QObject {
public:
    explicit NumKeyFilter(QObject* parent = nullptr, int letterPlace = 0)
        : QObject(parent), m_letterPlace(letterPlace) {}
    static bool passes(QChar c);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The text to put in for what was typed; null when it is refused.
    QString accepted(QObject* watched, const QString& typed) const;

    int m_letterPlace;
};

// How a field shows the state of what is typed in it: full (its text takes
// all the bytes its field holds) or unreadable (kept, not taken). The tip says
// why; None gives the field its own colours back.
enum class FieldMark { None, Full, Unreadable };
void markField(QWidget* field, FieldMark mark, const QString& tip = {});
FieldMark fieldMark(const QWidget* field);

// Clears the combo and adds the field's text of every row, opening the set
// when closed; the set is left after its last row.
void FillComboFromSet(QComboBox* combo, RecordSet& set, const QString& field);
// The pale "money" green of striped grid rows.
inline const QColor kStripeGreen{192, 220, 192};

// Paints the data cells of grids: striped rows in money green, the first
// (read-only) column in yellow, text inset by 4 pixels and aligned by the
// column's alignment code ("0" left, "1" centre, else right), selection and
// focus drawn over it.
class GridCellDelegate : public QStyledItemDelegate {
public:
    explicit GridCellDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    void setStriped(bool striped) { m_striped = striped; }
    void setAlignmentCode(int column, const QString& code) { m_alignment.insert(column, code); }
    void setEditableFlag(int column, bool editable) { m_editable.insert(column, editable); }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // One cell; the grid's row decides the stripe.
    static void DrawGridCell(QPainter* painter, int row, const QRect& rect, bool editable,
                             const QString& alignmentCode, QStyle::State state, bool striped,
                             const QString& text, const QPalette& palette);

private:
    bool m_striped = true;
    QHash<int, QString> m_alignment;
    QHash<int, bool> m_editable;
};

} // namespace corvexa::client
