/*
 * Puts the file dialogs and desktop opening behind one interface. The desktop implementation calls
 * Qt dialogs and QDesktopServices. The recording implementation answers from queues that a test
 * fills. Callers reach whichever one is installed through fileService().
 */
#include "fileservice.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace corvexa::office {

QString DesktopFileService::openFileName(QWidget* parent, const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, {}, filter);
}

QString DesktopFileService::saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                         const QString& filter, const QString& defaultSuffix) {
    // A dialog object is used instead of the static helper so that the default suffix can be set;
    // an empty result means the user cancelled.
    QFileDialog dialog(parent, caption, suggested, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

bool DesktopFileService::openForUser(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString DesktopFileService::folderName(QWidget* parent, const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

bool DesktopFileService::openFolderOf(const QString& path) {
    // Opens the file's absolute folder, so "/out/list.xlsx" shows "/out".
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

QString RecordingFileService::openFileName(QWidget*, const QString& caption, const QString&) {
    asked << caption;
    // Each dialog takes the next queued answer; once a queue is empty, every further dialog reads
    // as cancelled.
    return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
}

QString RecordingFileService::saveFileName(QWidget*, const QString& caption, const QString&, const QString&,
                                           const QString& defaultSuffix) {
    asked << caption;
    QString answer = saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    // Mirrors the real dialog: "list" with suffix "xlsx" becomes "list.xlsx", while "list.csv" or
    // an empty (cancelled) answer stays as it is.
    if (!answer.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(answer).suffix().isEmpty())
        answer += u'.' + defaultSuffix;
    return answer;
}

bool RecordingFileService::openForUser(const QString& path) {
    opened << path;
    return canOpen;
}

QString RecordingFileService::folderName(QWidget*, const QString& caption, const QString&) {
    asked << caption;
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

bool RecordingFileService::openFolderOf(const QString& path) {
    foldersShown << QFileInfo(path).absolutePath();
    return true;
}

namespace {
FileService* g_files = nullptr;
}

FileService& fileService() {
    static DesktopFileService desktop;
    // The installed service is not owned here; installing null falls back to the static desktop
    // service.
    return g_files ? *g_files : desktop;
}

FileService* installFileService(FileService* service) {
    // Returning the previous service lets a test put it back when it ends.
    FileService* previous = g_files;
    g_files = service;
    return previous;
}

} // namespace corvexa::office
