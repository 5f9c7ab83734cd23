#pragma once
// Ties edit controls to the fields of a record set's current row: they show
// the row's values, and what the user types starts editing the record.
#include "recordset.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QValidator>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace corvexa::client {

class DateEdit;

// Refuses typing beyond a width counted in GBK bytes. The width may be asked
// for each time (a field whose set is opened after the editor is made); 0 is
// no limit. The refusal is told with the bytes the text would have had and
// whether more than one character came in at once (a paste).
class GbkWidthValidator : public QValidator {
public:
    using Refused = std::function<void(int bytes, bool pasted)>;
    GbkWidthValidator(int width, QObject* parent) : QValidator(parent), m_width([width] { return width; }) {}
    GbkWidthValidator(std::function<int()> width, Refused refused, QObject* parent)
        : QValidator(parent), m_width(std::move(width)), m_refused(std::move(refused)) {}
    State validate(QString& input, int& pos) const override;

private:
    std::function<int()> m_width;
    Refused m_refused;
    mutable qsizetype m_accepted = 0; // the length of the text last taken
};

class RecordSetBinder : public QObject {
    Q_OBJECT
public:
    explicit RecordSetBinder(RecordSet* set, QObject* parent = nullptr);

    void bind(QLineEdit* edit, const QString& field);
    // Drop-down-only lists: the item's text is the value.
    void bind(QComboBox* combo, const QString& field);
    // An empty editor is no value; emptying it stores none.
    void bind(DateEdit* edit, const QString& field);
    void bind(QCheckBox* box, const QString& field);
    void bind(QPlainTextEdit* edit, const QString& field);

    // Shows the current row's values again (a date still being mended stays).
    void refresh();
    // Shows the values of a row made current or read again, or of edits
    // cancelled: typed texts not taken are dropped.
    void reshow();

    // The caption that names the field in messages ("备注"); the field's
    // list caption, else its name, when none is given.
    void setCaption(const QString& field, const QString& caption);
    QString caption(const QString& field) const;
    // The width in GBK bytes of a text field (0: no limit).
    int widthOf(const QString& field) const;
    // A text typed that the record could not take (an unreadable date), with
    // the reason and the field's caption; empty when there is none.
    QString untakenText() const;
    // The bound editor of a field (its first).
    QWidget* editorOf(const QString& field) const;
    // Keeps the field's controls read-only whatever the field allows (a
    // screen that shows a field without letting it be typed in).
    void setReadOnly(const QString& field, bool readOnly);
    // Called with the text of a value the record set refused (default: a warning box).
    void setErrorHandler(std::function<void(const QString&)> handler) { m_onError = std::move(handler); }

private:
    enum class Kind { Line, Combo, Date, Check, Memo };
    struct Binding {
        QPointer<QWidget> widget;
        QString field;
        Kind kind;
        bool forcedReadOnly = false;
    };
    void add(QWidget* widget, const QString& field, Kind kind);
    void show(const Binding& binding);
    // Starts editing when needed and stores the value; false when refused.
    bool store(const QString& field, const std::function<void()>& write);
    // Width refusals and the full mark.
    void refuseWidth(const QString& field, QWidget* editor, int bytes, bool pasted);
    void markFull(QWidget* editor, const QString& field, const QString& text);
    void limitMemo(QPlainTextEdit* edit, const QString& field);

    QPointer<RecordSet> m_set;
    QList<Binding> m_bindings;
    bool m_showing = false;
    QHash<QString, QString> m_captions;          // by case-folded field
    QHash<QPlainTextEdit*, QString> m_memoTexts; // last text taken
    std::function<void(const QString&)> m_onError;
};

} // namespace corvexa::client
