/*
 * Provides the program's message boxes and clock as services that can be swapped. messages() and
 * clock() use an installed service when one is set, else a default built on first use (dialog
 * boxes, the system clock). The install functions return the previous pointer so a caller can put
 * it back, and passing nullptr returns to the default. DialogMessageService turns each MessageKind
 * into a title, icon and buttons, and the button pressed into a MessageAnswer.
 * ScriptedMessageService records each message and answers from a queue without showing anything.
 * The Show and Ask helpers and runAction all go through messages().
 */
#include "services.h"

#include "errors.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

namespace corvexa::client {

// A value outside the listed kinds gets an empty title.
QString MessageService::titleOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error:
        return QStringLiteral("系统错误");
    case MessageKind::TransError:
        return QStringLiteral("事务处理错误");
    case MessageKind::Info:
        return QStringLiteral("系统提示");
    case MessageKind::Warning:
        return QStringLiteral("系统警告");
    case MessageKind::Confirm:
        return QStringLiteral("请确认选择");
    case MessageKind::Delete:
        return QStringLiteral("确认删除");
    case MessageKind::Quit:
        return QStringLiteral("退出系统");
    case MessageKind::Failure:
        return QStringLiteral("Corvexa（党组织用户版）");
    }
    return {};
}

MessageAnswer DialogMessageService::show(MessageKind kind, const QString& text) {
    // Parented to the active window, which is null when none of the program's windows is active.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(titleOf(kind));
    box.setText(text);
    box.setWindowModality(Qt::ApplicationModal);
    const bool question = kind == MessageKind::Confirm || kind == MessageKind::Delete;
    switch (kind) {
    case MessageKind::Error:
    case MessageKind::TransError:
    case MessageKind::Failure:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageKind::Info:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageKind::Confirm:
    case MessageKind::Delete:
    case MessageKind::Quit:
        box.setIcon(QMessageBox::Question);
        break;
    }
    // Quit gets Yes and No with Yes as default. Confirm and Delete add Cancel as the Escape
    // button, defaulting to Yes for Confirm and to No for Delete, so Enter never deletes. Every
    // other kind shows only OK.
    if (kind == MessageKind::Quit) {
        box.setWindowModality(Qt::ApplicationModal);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else if (question) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(kind == MessageKind::Confirm ? QMessageBox::Yes : QMessageBox::No);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Any other result, such as OK or closing the box, counts as Cancel for a question, No for
    // Quit and Ok for the rest.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    default:
        return question                    ? MessageAnswer::Cancel
               : kind == MessageKind::Quit ? MessageAnswer::No
                                           : MessageAnswer::Ok;
    }
}

// The path is shown with the platform's separators; when no program opened the file, a hint to
// look in the folder is added.
QString MessageService::writtenDetail(const QString& path, bool opened) {
    QString detail = QStringLiteral("文件保存在：\n") + QDir::toNativeSeparators(path);
    if (!opened) detail += QStringLiteral("\n\n系统中没有能打开此文件的程序，请到文件夹中查看。");
    return detail;
}

bool DialogMessageService::showWritten(const QString& text, const QString& path, bool opened) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(titleOf(MessageKind::Info));
    box.setIcon(QMessageBox::Information);
    box.setText(text);
    box.setInformativeText(writtenDetail(path, opened));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* folder = box.addButton(QStringLiteral("打开文件夹"), QMessageBox::ActionRole);
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    // When the file was opened, OK is the default; otherwise the default is the button that opens
    // the folder. Escape counts as OK.
    box.setDefaultButton(opened ? ok : folder);
    box.setEscapeButton(ok);
    box.exec();
    // True only when the folder button was pressed.
    return box.clickedButton() == folder;
}

// Consumes one queued answer; only Yes counts as opening the folder, and an empty queue answers
// false.
bool ScriptedMessageService::showWritten(const QString& text, const QString& path, bool opened) {
    m_shown.append({MessageKind::Info, titleOf(MessageKind::Info), text, writtenDetail(path, opened)});
    return !m_answers.isEmpty() && m_answers.takeFirst() == MessageAnswer::Yes;
}

// With no answers queued it falls back as the dialog does: Cancel for questions, No for Quit and
// Ok otherwise.
MessageAnswer ScriptedMessageService::show(MessageKind kind, const QString& text) {
    m_shown.append({kind, titleOf(kind), text, {}});
    if (!m_answers.isEmpty()) return m_answers.takeFirst();
    if (kind == MessageKind::Quit) return MessageAnswer::No;
    return kind == MessageKind::Confirm || kind == MessageKind::Delete ? MessageAnswer::Cancel
                                                                       : MessageAnswer::Ok;
}

namespace {
MessageService* g_messages = nullptr;
ClockService* g_clock = nullptr;
} // namespace

MessageService& messages() {
    static DialogMessageService dialogs;
    return g_messages ? *g_messages : dialogs;
}

MessageService* installMessageService(MessageService* service) {
    return std::exchange(g_messages, service);
}

ClockService& clock() {
    static SystemClock system;
    return g_clock ? *g_clock : system;
}

ClockService* installClock(ClockService* clock) {
    return std::exchange(g_clock, clock);
}

// EAbort ends an action without a message; any other exception text is read as UTF-8 and shown as
// a failure.
void ShowFailure(const std::exception& failure) {
    if (dynamic_cast<const EAbort*>(&failure)) return;
    messages().show(MessageKind::Failure, QString::fromUtf8(failure.what()));
}

// Only exceptions derived from std::exception are caught and shown; any other exception goes on to
// the caller.
bool runAction(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        ShowFailure(e);
        return false;
    }
}

MessageAnswer ShowError(const QString& text) {
    return messages().show(MessageKind::Error, text);
}
MessageAnswer ShowTransError(const QString& text) {
    return messages().show(MessageKind::TransError, text);
}
MessageAnswer ShowInfo(const QString& text) {
    return messages().show(MessageKind::Info, text);
}
MessageAnswer ShowWarning(const QString& text) {
    return messages().show(MessageKind::Warning, text);
}
MessageAnswer AskConfirm(const QString& text) {
    return messages().show(MessageKind::Confirm, text);
}
MessageAnswer AskDelete(const QString& text) {
    return messages().show(MessageKind::Delete, text);
}

} // namespace corvexa::client
