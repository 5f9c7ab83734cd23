/*
 * Presents a record set as a flat Qt table model, turning the set's reset, insert, remove and
 * change signals into the model's notifications. Columns are field indices chosen by name at
 * construction, or all fields when none are named. They are resolved again on every reset, so a
 * set reopened with another layout is followed. The row count is kept in m_rows and moved only in
 * the set's after-signals, so views keep the old count between the set's about-to and done
 * signals. setData moves the set to the row, starts editing and writes the value there.
 */
#include "recordsetmodel.h"

#include "errors.h"
#include "services.h"

namespace corvexa::client {

RecordSetModel::RecordSetModel(RecordSet* set, QStringList fields, QObject* parent)
    : QAbstractTableModel(parent), m_set(set), m_fieldNames(std::move(fields)) {
    // Built at once, since the set may already be open when the model is made.
    rebuildColumns();
    connect(set, &RecordSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(set, &RecordSet::resetDone, this, [this] {
        rebuildColumns();
        endResetModel();
    });
    connect(set, &RecordSet::rowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(set, &RecordSet::rowInserted, this, [this] {
        ++m_rows;
        endInsertRows();
    });
    connect(set, &RecordSet::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(set, &RecordSet::rowRemoved, this, [this] {
        --m_rows;
        endRemoveRows();
    });
    // A negative row means every row: with m_rows 5 and 3 columns it reports (0,0) to (4,2). With
    // no rows or columns, or a row past the count announced, nothing is emitted.
    connect(set, &RecordSet::rowChanged, this, [this](int row) {
        if (m_rows == 0 || m_columns.isEmpty()) return;
        const int first = row < 0 ? 0 : row;
        const int last = row < 0 ? m_rows - 1 : row;
        if (last >= m_rows) return;
        emit dataChanged(index(first, 0), index(last, int(m_columns.size()) - 1));
    });
}

void RecordSetModel::rebuildColumns() {
    m_columns.clear();
    m_rows = m_set ? m_set->rowCount() : 0;
    if (!m_set) return;
    // Names the set doesn't know are dropped, so there may be fewer columns than names; the order
    // follows the list given.
    if (m_fieldNames.isEmpty()) {
        for (int i = 0; i < m_set->fieldCount(); ++i)
            m_columns << i;
    } else {
        for (const QString& name : m_fieldNames) {
            const int i = m_set->fieldIndex(name);
            if (i >= 0) m_columns << i;
        }
    }
}

int RecordSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int RecordSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordSetModel::data(const QModelIndex& index, int role) const {
    // The set's own row count is checked as well, so a row it no longer has gives an empty value.
    if (!m_set || !index.isValid() || index.row() >= m_set->rowCount()) return {};
    const int field = m_columns.value(index.column(), -1);
    if (field < 0) return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_set->displayText(index.row(), field);
    case Qt::EditRole:
        return m_set->value(index.row(), field).toVariant();
    case Qt::TextAlignmentRole: {
        const FieldType t = m_set->field(field).type;
        // Integer, Float and Decimal fields are right-aligned, the rest left-aligned, all centred
        // vertically.
        const bool number = t == FieldType::Integer || t == FieldType::Float || t == FieldType::Decimal;
        return QVariant::fromValue(Qt::Alignment(number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Row headers are numbered from 1.
    if (orientation == Qt::Vertical) return section + 1;
    const int field = m_columns.value(section, -1);
    return field < 0 || !m_set ? QVariant() : QVariant(m_set->field(field).label());
}

Qt::ItemFlags RecordSetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !m_set) return f;
    const int field = m_columns.value(index.column(), -1);
    if (field >= 0 && m_set->field(field).isEditable()) f |= Qt::ItemIsEditable;
    return f;
}

// Only EditRole on an editable field is taken. A string goes through setText by field name, so the
// set reads it as it reads typed text; other values go through setValue. moveTo comes first so the
// edit is on that row. Success clears lastError; a refusal keeps the message there and shows it.
bool RecordSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !m_set || !index.isValid()) return false;
    const int field = m_columns.value(index.column(), -1);
    if (field < 0 || !m_set->field(field).isEditable()) return false;
    try {
        m_set->moveTo(index.row());
        m_set->edit();
        if (value.typeId() == QMetaType::QString)
            m_set->setText(m_set->field(field).name, value.toString());
        else
            m_set->setValue(field, Value::fromVariant(value));
        m_lastError.clear();
        return true;
    } catch (const DataError& e) {
        // A typed value the record refuses (too wide, say) is said, not dropped.
        m_lastError = e.message();
        ShowError(m_lastError);
        return false;
    }
}

} // namespace corvexa::client
